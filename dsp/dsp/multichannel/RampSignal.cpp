/*
 * Multiplies one channel by a gain that glides linearly across each block. The setters and the
 * sample-rate callback act on the ramp alone. process checks the connection, then processChannel
 * takes the ramp's values at both ends of the block and applies the line between them.
 */
#include "dsp/dsp/multichannel/RampSignal.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"

#include <cmath>

namespace olv
{
RampSignal::RampSignal()
    : AudioProcessorWithOscInAudioInterrupt (1, 1)
{
    gain.setSampleRate (sampleRate);
    gain.setTarget (1.0f, true);
}

void RampSignal::setRampTime (float ms)
{
    if (! std::isfinite (ms))
        OLV_THROW ("ramp signal: the ramp time is not a finite number");
    gain.setRampTime (ms > 0.0f ? ms : 0.0f);
}

void RampSignal::setTarget (float value, bool immediate)
{
    if (! std::isfinite (value))
        OLV_THROW ("ramp signal: the gain is not a finite number");
    gain.setTarget (value, immediate);
}

void RampSignal::processChannel (float* output, const float* input, unsigned n) noexcept
{
    // Must be read before advance, which moves the ramp on by the block.
    const float g0 = gain.getCurrentValue();
    gain.advance (n);
    const float g1 = gain.getValueAt (0);
    VectorOps::multiplyByRamp (output, input, g0, g1, n);
}

void RampSignal::process (float** outputs, float** inputs, unsigned n)
{
    // While disconnected the ramp is not advanced, so a glide resumes where it stopped.
    if (isInletAndOutletConnected (0))
        processChannel (outputs[0], inputs[0], n);
    else
        clearOutputs (outputs, n);
}

void RampSignal::sampleRateChanged (float newRate)
{
    gain.setSampleRate (newRate);
}

} // namespace olv
