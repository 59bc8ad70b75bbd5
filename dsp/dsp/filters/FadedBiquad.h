#pragma once

#include "dsp/dsp/filters/FadedFilters.h"
#include "dsp/dsp/filters/HLShelfParameters.h"

namespace olv
{
/** A crossfaded second-order section; changes are six floats b0 b1 b2 a0 a1 a2. Linear law. */
class FadedBiquad : public FadedFilters<BiquadIPP>
{
public:
    FadedBiquad();
};

/** The crossfaded three-band shelving filter driven by HLShelfParameters.
    The section is designed at the processor's rate when the parameters are
    set; after a change of rate the owner sets them again. */
class FadedHLShelf : public FadedBiquad
{
public:
    /** Identity filters and the default parameters 0, 0, 0, 0, 250, 4000. */
    FadedHLShelf();

    /** Stores p (not clipped) and publishes its section, crossfaded unless
        immediate. Throws olv::Exception "invalid filter parameter" for a value
        that is not finite, changing nothing. */
    void setParameters (const HLShelfParameters& p, bool immediate);

    /** The same from six values (dB, dB, dB, dB, Hz, Hz). */
    void setParameterValues (float G0, float Gl, float Gm, float Gh, float fl, float fh, bool immediate);

    /** The parameters last set. Thread: the setters' thread. */
    const HLShelfParameters& getParameters() const noexcept { return parameters; }

private:
    HLShelfParameters parameters;
};

/** A crossfaded first-order filter; changes are b0, b1, a1. Linear law. */
class FadedFirstOrder : public FadedFilters<FirstOrder>
{
public:
    FadedFirstOrder();
};

/** A crossfaded FIR filter of order + 1 taps. Linear law. */
class FadedFirFilter : public FadedFilters<Fir>
{
public:
    explicit FadedFirFilter (unsigned order);

    /** Both filters get n taps (state cleared) and changes n floats.
        Thread: main, takes the engine lock; allocates. */
    void setNumCoefficients (unsigned n);

    /** Changes nothing: both filters are time-domain in every mode. */
    void setMode (const Fir::Mode* mode) noexcept;

    /** The order given at construction. */
    unsigned getOrder() const noexcept { return order; }

private:
    unsigned order;
};

} // namespace olv
