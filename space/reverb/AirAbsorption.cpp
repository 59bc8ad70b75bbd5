/*
 * Filters one channel with a high shelf whose gains follow from a distance and a cutoff. The
 * setters store their value and call update, which derives a full parameter set and passes it to
 * the shelf; the audio calls then only run that shelf. The second class wraps the first and
 * forwards rate, size, clearing and audio to it.
 */
#include "space/reverb/AirAbsorption.h"

#include "dsp/math/VectorOps.h"
#include "space/reverb/ReverbLaws.h"

#include <cmath>

namespace Vort
{

AirAbsorptionSecondOrder::AirAbsorptionSecondOrder()
    : olv::AudioProcessorWithOscInAudioInterrupt (1, 1),
      parameters (0.0f, 0.0f, 0.0f, 0.0f, airAbsorptionDefaultCutoff / std::sqrt (1000.0f), airAbsorptionDefaultCutoff)
{
    shelf.setSampleRate (sampleRate);
    // update derives the whole set from distance and fh, so fh is the one initial parameter that
    // counts. Immediate, so the filter starts without a crossfade.
    update (true);
}

AirAbsorptionSecondOrder::~AirAbsorptionSecondOrder() = default;

void AirAbsorptionSecondOrder::setDistance (float metres, bool immediate)
{
    // A NaN or infinite value is ignored and the last distance stays in force.
    if (! std::isfinite (metres))
        return;
    distance = std::fabs (metres);
    update (immediate);
}

void AirAbsorptionSecondOrder::setCutoff (float hz, bool immediate)
{
    if (! std::isfinite (hz))
        return;
    // Stored in parameters because update reads fh from there. At 44100 Hz the upper limit is
    // 44100 / sqrt (10), about 13946 Hz.
    parameters.fh = airAbsorptionCutoff (hz, sampleRate);
    update (immediate);
}

void AirAbsorptionSecondOrder::update (bool immediate)
{
    parameters = airAbsorptionShelf (distance, parameters.fh);
    shelf.setParameters (parameters, immediate);
}

void AirAbsorptionSecondOrder::processChannel (float* out, const float* in, unsigned n) noexcept
{
    shelf.processChannel (out, in, n, false);
}

void AirAbsorptionSecondOrder::process (float** outputs, float** inputs, unsigned n)
{
    // Without a connection the output is silent and the shelf does not run, so its state stays as
    // it was.
    if (isInletAndOutletConnected (0))
        processChannel (outputs[0], inputs[0], n);
    else
        olv::VectorOps::zero (outputs[0], n);
}

void AirAbsorptionSecondOrder::sampleRateChanged (float newRate)
{
    shelf.setSampleRate (newRate);
    // The cutoff limit depends on the rate, so the current cutoff passes through it again and the
    // gains are recomputed, with a crossfade.
    setCutoff (parameters.fh, false);
}

void AirAbsorptionSecondOrder::bufferSizeChanged (unsigned newSize)
{
    shelf.setBufferSize (newSize);
}

void AirAbsorptionSecondOrder::clearState()
{
    shelf.clear();
}

//==============================================================================
AirAbsorption::AirAbsorption (int32_t kindValue)
    : olv::AudioProcessorWithOscInAudioInterrupt (1, 1), kind (kindValue)
{
    // Set in the body, when filter already exists, because the rate and size callbacks of this
    // class forward to it.
    setSampleRateAndBufferSize (44100.0f, 512, true);
}

AirAbsorption::~AirAbsorption() = default;

void AirAbsorption::process (float** outputs, float** inputs, unsigned n)
{
    if (isInletAndOutletConnected (0))
        processChannel (outputs[0], inputs[0], n);
    else
        olv::VectorOps::zero (outputs[0], n);
}

void AirAbsorption::sampleRateChanged (float newRate)
{
    filter.setSampleRate (newRate);
}

void AirAbsorption::bufferSizeChanged (unsigned newSize)
{
    filter.setBufferSize (newSize);
}

void AirAbsorption::clearState()
{
    filter.clear();
}

} // namespace Vort
