/*
 * Runs one channel through an optional delay and then an FIR or a biquad cascade, or copies it.
 * The active type decides which filter receives coefficients, crossfade settings, rate, block size
 * and clearing, so the other one keeps its old state until setFilterType selects it. Both block
 * calls end in run, which delays into the scratch buffer and filters from there. Coefficients for
 * an ear should arrive after the filter has been sized with setNumCoefficients, because that size
 * decides how many floats are read.
 */
#include "space/pan/HrtfFiltering.h"

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
constexpr float kDelayInterpolationMs = 10.0f;
constexpr float kCrossfadeMs = 5.0f;
} // namespace

HrtfFiltering::Type HrtfFiltering::fromHrtfFilterType (Hrtfs::FilterType t) noexcept
{
    // The mapping is spelled out because the numbering differs: a cast would turn Hrtfs::FIR,
    // which is 1, into biquadCascade, also 1.
    switch (t)
    {
        case Hrtfs::BiquadCells: return biquadCascade;
        case Hrtfs::FIR: return fir;
        default: return copy;
    }
}

HrtfFiltering::HrtfFiltering (const Type& initialType)
    : olv::AudioProcessorWithOscInAudioInterrupt (1, 1),
      type (initialType),
      delay (maxDelayMs, olv::Delay::linear),
      cascade (defaultSections),
      firFilter (firOrder),
      useDelay (initialType == biquadCascade),
      scratch (getBufferSize(), 0.0f)
{
    delay.setInterpolationMode (olv::Delay::allpass);
    delay.setInterpolationTime (kDelayInterpolationMs);
    if (type == biquadCascade)
    {
        cascade.type = olv::Crossfade::fromString ("linear");
        cascade.setNumSections (defaultSections);
        cascade.crossfadeTime = kCrossfadeMs;
    }
    else if (type == fir)
    {
        firFilter.type = olv::Crossfade::fromString ("linear");
        firFilter.setNumCoefficients (order + 1);
        firFilter.crossfadeTime = kCrossfadeMs;
    }
    setSampleRateAndBufferSize (getSampleRate(), getBufferSize(), true);
}

HrtfFiltering::~HrtfFiltering() = default;

void HrtfFiltering::setFilterType (const Type& newType)
{
    if (newType == type)
        return;
    type = newType;
    delay.setInterpolationMode (olv::Delay::allpass);
    delay.setInterpolationTime (kDelayInterpolationMs);
    // Selecting the cascade switches the delay on; going to fir or copy leaves useDelay as it was.
    if (type == biquadCascade)
        useDelay = true;
    else if (type == fir)
        firFilter.setNumCoefficients (order + 1);
    // The newly selected filter got no rate or block size while inactive, so both are sent again
    // after the type has changed.
    setSampleRateAndBufferSize (getSampleRate(), getBufferSize(), true);
}

void HrtfFiltering::setNumCoefficients (unsigned n)
{
    // Resizing must not overlap a running audio block, hence the engine lock.
    ScopedEngineLock lock (*this);
    if (type == biquadCascade)
    {
        // A section takes 6 floats, so 36 coefficients give 6 sections and 40 also give 6. Fewer
        // than 6 would give none, so the default is used instead; an FIR length of 0 is ignored.
        const unsigned sections = n / 6;
        cascade.setNumSections (sections == 0 ? defaultSections : sections);
    }
    else if (type == fir && n > 0)
        firFilter.setNumCoefficients (n);
}

unsigned HrtfFiltering::getNumCoefficients() const noexcept
{
    if (type == biquadCascade)
        return 6 * cascade.getNumSections();
    if (type == fir)
        return (unsigned) firFilter.getPendingLength();
    return 0;
}

void HrtfFiltering::setCoefficients (const float* coefficients, bool immediate)
{
    if (type == biquadCascade)
        cascade.setCoefficients (coefficients, immediate);
    else if (type == fir)
        firFilter.setCoefficients (coefficients, immediate);
}

void HrtfFiltering::setCoefficients (const HrtfPoint& point, unsigned row, bool immediate)
{
    const auto& m = point.coefficients;
    // The row must hold at least as many floats as the active filter reads, 36 for 6 sections;
    // with 30 the call returns and the previous coefficients stay. Longer rows are accepted. The
    // test for zero columns keeps the address of element 0 below valid.
    if (type == copy || m.rows <= row || m.columns < getNumCoefficients() || m.columns == 0)
        return;
    setCoefficients (&m (row, 0), immediate);
}

void HrtfFiltering::setDelay (float ms, bool immediate)
{
    // The test has to come before std::min, which would return a NaN unchanged. Infinity is
    // dropped too rather than clamped, while a finite 12 ms becomes 10 ms.
    if (! std::isfinite (ms))
        return;
    delay.setDelay (std::min (ms, maxDelayMs), immediate);
}

void HrtfFiltering::setCrossfadeDuration (float ms) noexcept
{
    ms = std::max (ms, 0.0f);
    if (type == biquadCascade)
        cascade.crossfadeTime = ms;
    else if (type == fir)
        firFilter.crossfadeTime = ms;
}

float HrtfFiltering::getCrossfadeDuration() const noexcept
{
    if (type == biquadCascade)
        return cascade.crossfadeTime;
    if (type == fir)
        return firFilter.crossfadeTime;
    return 0.0f;
}

void HrtfFiltering::setCrossfadeType (const olv::Crossfade::Type& t) noexcept
{
    if (type == biquadCascade)
        cascade.type = t;
    else if (type == fir)
        firFilter.type = t;
}

olv::Crossfade::Type HrtfFiltering::getCrossfadeType() const noexcept
{
    if (type == biquadCascade)
        return cascade.type;
    if (type == fir)
        return firFilter.type;
    return olv::Crossfade::linear;
}

void HrtfFiltering::setFirMode (const olv::Fir::Mode& mode) noexcept
{
    if (type == fir)
        firFilter.setMode (&mode);
}

//==============================================================================
void HrtfFiltering::run (float* out, const float* in, unsigned n, bool accumulate) noexcept
{
    // A copy bypasses the delay even when useDelay is set. In-place replacement needs no work
    // because the samples are already there.
    if (type == copy)
    {
        if (accumulate)
            olv::VectorOps::addInPlace (out, in, n);
        else if (out != in)
            olv::VectorOps::copy (out, in, n);
        return;
    }
    if (! useDelay)
    {
        if (type == biquadCascade)
            cascade.processChannel (out, in, n, accumulate);
        else
            firFilter.processChannel (out, in, n, accumulate);
        return;
    }
    // Blocks longer than the scratch run in pieces.
    const unsigned piece = std::max (1u, (unsigned) scratch.size());
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        // The delay writes to scratch so that the input stays unchanged; accumulation happens in
        // the filter stage alone.
        delay.processChannel (scratch.data(), in + done, m);
        if (type == biquadCascade)
            cascade.processChannel (out + done, scratch.data(), m, accumulate);
        else
            firFilter.processChannel (out + done, scratch.data(), m, accumulate);
        done += m;
    }
}

void HrtfFiltering::processReplace (float* out, const float* in, unsigned n) noexcept
{
    run (out, in, n, false);
}

void HrtfFiltering::processAccumulate (float* out, const float* in, unsigned n) noexcept
{
    run (out, in, n, true);
}

void HrtfFiltering::process (float** outputs, float** inputs, unsigned n)
{
    if (isInletActive (0))
        processReplace (outputs[0], inputs[0], n);
    else
        olv::VectorOps::zero (outputs[0], n);
}

void HrtfFiltering::sampleRateChanged (float rate)
{
    // The delay is kept up to date even while unused, because setUseDelay can switch it on from
    // the next block without any setup.
    delay.setSampleRate (rate);
    if (type == biquadCascade)
        cascade.setSampleRate (rate);
    else if (type == fir)
        firFilter.setSampleRate (rate);
}

void HrtfFiltering::bufferSizeChanged (unsigned n)
{
    // Never empty, and sized here so that run need not allocate on the audio thread.
    scratch.resize (std::max (1u, n), 0.0f);
    delay.setBufferSize (n);
    if (type == biquadCascade)
        cascade.setBufferSize (n);
    else if (type == fir)
        firFilter.setBufferSize (n);
}

void HrtfFiltering::clearState()
{
    delay.clear();
    if (type == biquadCascade)
        cascade.clear();
    else if (type == fir)
        firFilter.clear();
}
} // namespace Vort
