/*
 * Sets up the crossfaded filters with their change lengths and turns shelf parameters or a new tap
 * count into what the shared crossfade base expects. A shelf change is checked, designed as one
 * section at the current rate, then published as six floats.
 */
#include "dsp/dsp/filters/FadedBiquad.h"

namespace olv
{
namespace
{
// The base constructor takes the law by address, so it needs a named object.
const Crossfade::Type kLinear = Crossfade::linear;
const Fir::Mode kTimeDomain = Fir::timeDomain;
} // namespace

FadedBiquad::FadedBiquad() : FadedFilters<BiquadIPP> (&kLinear, 6)
{
}

FadedHLShelf::FadedHLShelf() = default;

void FadedHLShelf::setParameters (const HLShelfParameters& p, bool immediate)
{
    const char* name = nullptr;
    float value = 0.0f;
    if (! p.findNonFinite (name, value))
        throwInvalidFilterParameter (name, value);
    BiquadCoefficients section;
    p.computeBiquad (section, sampleRate);
    const float c[6] = { static_cast<float> (section.b0), static_cast<float> (section.b1),
                         static_cast<float> (section.b2), static_cast<float> (section.a0),
                         static_cast<float> (section.a1), static_cast<float> (section.a2) };
    // This can throw when the designed section is not finite; storing the parameters afterwards
    // keeps the previous ones in that case.
    setCoefficients (c, immediate);
    parameters = p;
}

void FadedHLShelf::setParameterValues (float G0, float Gl, float Gm, float Gh, float fl, float fh, bool immediate)
{
    setParameters (HLShelfParameters (G0, Gl, Gm, Gh, fl, fh), immediate);
}

FadedFirstOrder::FadedFirstOrder() : FadedFilters<FirstOrder> (&kLinear, 3)
{
}

FadedFirFilter::FadedFirFilter (unsigned order_)
    : FadedFilters<Fir> (&kLinear, static_cast<size_t> (order_) + 1, order_, &kTimeDomain), order (order_)
{
}

void FadedFirFilter::setNumCoefficients (unsigned n)
{
    ScopedEngineLock lock (*this);
    filterA.setNumCoefficients (n);
    filterB.setNumCoefficients (n);
    // Resizing the list drops a pending change, so it is done only when the length differs. The
    // length comes from the filter itself, so both agree.
    if (filterA.getNumCoefficients() != getPendingLength())
        setPendingLength (filterA.getNumCoefficients());
}

void FadedFirFilter::setMode (const Fir::Mode* mode) noexcept
{
    filterA.setMode (mode);
    filterB.setMode (mode);
}

} // namespace olv
