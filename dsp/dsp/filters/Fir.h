#pragma once

#include "dsp/dsp/filters/Filter.h"

#include <cstdint>
#include <memory>

namespace olv
{
/** A direct-form FIR filter over a circular delay line: y[n] = sum h[k] x[n-k]
    for k = 0 .. N-1, N = the number of coefficients (the order + 1). Latency 0.
    A new filter has zero coefficients and outputs silence. */
class FirTimeDomain : public Filter
{
public:
    /** order + 1 zero coefficients, cleared delay line. Allocates. */
    explicit FirTimeDomain (unsigned order);

    using Filter::process;

    /** The convolution, in two contiguous runs over the delay line per
        sample; output may be input. Thread: audio. */
    void process (float* output, const float* input, unsigned n) noexcept override;

    /** Copies N floats; the history is kept. */
    void setCoefficients (const float* c) noexcept override;

    /** Takes the delay line and write position of another time-domain FIR of
        the same length; of another length (or another kind) clears instead. */
    void copyStateFrom (const Filter& other) noexcept override;

    /** N. */
    unsigned getNumCoefficients() const noexcept override { return static_cast<unsigned> (coefficients.size()); }

    /** Write position 0, delay line zero. */
    void clearState() override;

    /** Resizes to n coefficients (at least 1; kept values kept, new ones 0)
        and clears the state. Thread: main, between blocks; allocates. */
    void setNumCoefficients (unsigned n);

    /** The impulse response. */
    const Vector<float>& getCoefficients() const noexcept { return coefficients; }

private:
    uint32_t writeIndex = 0;
    Vector<float> coefficients;
    Vector<float> delayLine;
};

/** The FIR filter front: owns an implementation chosen by a mode and forwards
    every operation to it. The one implementation is the time-domain filter,
    which every mode builds. */
class Fir : public Filter
{
public:
    /** The implementations. */
    enum Mode : int32_t
    {
        timeDomain = 0
    };

    /** A time-domain filter of order + 1 coefficients (any mode, null too). Allocates. */
    Fir (unsigned order, const Mode* mode);

    ~Fir() override;

    using Filter::process;

    /** The implementation's block entry (its own connection flags). */
    void process (float** outputs, float** inputs, unsigned n) override;
    void process (float* output, const float* input, unsigned n) noexcept override;
    void setCoefficients (const float* c) noexcept override;
    /** The implementation's copyStateFrom with the other front's implementation. */
    void copyStateFrom (const Filter& other) noexcept override;
    unsigned getNumCoefficients() const noexcept override;
    void clearState() override;
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned size) override;

    /** Resizes the implementation to n coefficients and clears its state.
        Thread: main, between blocks; allocates. */
    void setNumCoefficients (unsigned n);

    /** Changes nothing: the time-domain filter serves every mode. */
    void setMode (const Mode* mode) noexcept;

    /** The mode given at construction. */
    Mode getMode() const noexcept { return mode; }

    /** The implementation. */
    const FirTimeDomain& getImplementation() const noexcept { return *implementation; }

private:
    std::unique_ptr<FirTimeDomain> implementation;
    Mode mode;
};

} // namespace olv
