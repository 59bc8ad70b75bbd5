/*
 * Convolves a channel with a coefficient vector by keeping the last N inputs in a ring, and puts a
 * forwarding front before that convolver. Coefficients and delay line share one length, and the
 * write index carries over from block to block, so block boundaries leave no seam in the output.
 * The front keeps no audio history itself; its calls reach the one implementation it owns.
 */
#include "dsp/dsp/filters/Fir.h"

#include "dsp/math/VectorOps.h"

#include <algorithm>

namespace olv
{
FirTimeDomain::FirTimeDomain (unsigned order)
{
    coefficients.resize (static_cast<size_t> (order) + 1, 0.0f);
    delayLine.resize (static_cast<size_t> (order) + 1, 0.0f);
    clearState();
}

void FirTimeDomain::process (float* output, const float* input, unsigned n) noexcept
{
    const uint32_t N = static_cast<uint32_t> (coefficients.size());
    const float* h = coefficients.data();
    float* d = delayLine.data();
    for (unsigned s = 0; s < n; ++s)
    {
        const uint32_t i = writeIndex;
        // Stored before output[s] is written, which is what lets input and output be the same
        // buffer.
        d[i] = input[s];
        writeIndex = (i + 1) % N;
        // The newest samples: h[0 .. i] against d[i] down to d[0].
        float y = VectorOps::dotProductStrided (h, 1, d + i, -1, static_cast<uint64_t> (i) + 1) + 0.0f;
        // The older ones wrap around to the end of the line: h[k] against d[N + i - k].
        uint32_t k = i + 1;
        // With N = 4 and i = 1 the first run gave h[0] d[1] + h[1] d[0]; from k = 2 the rest is
        // h[2] d[3] + h[3] d[2], here added by the single-step loop because fewer than four taps
        // remain.
        for (; k + 4 <= N; k += 4)
        {
            y += h[k] * d[N + i - k];
            y += h[k + 1] * d[N + i - k - 1];
            y += h[k + 2] * d[N + i - k - 2];
            y += h[k + 3] * d[N + i - k - 3];
        }
        for (; k < N; ++k)
            y += h[k] * d[N + i - k];
        output[s] = y;
    }
}

void FirTimeDomain::setCoefficients (const float* c) noexcept
{
    VectorOps::copy (coefficients.data(), c, coefficients.size());
}

void FirTimeDomain::copyStateFrom (const Filter& other) noexcept
{
    const auto* fir = dynamic_cast<const FirTimeDomain*> (&other);
    // A write position and its wrap point only make sense for the same N, so a history of another
    // length cannot be taken over.
    if (fir == nullptr || fir->delayLine.size() != delayLine.size())
    {
        clearState();
        return;
    }
    VectorOps::copy (delayLine.data(), fir->delayLine.data(), delayLine.size());
    writeIndex = fir->writeIndex;
}

void FirTimeDomain::clearState()
{
    writeIndex = 0;
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
}

void FirTimeDomain::setNumCoefficients (unsigned n)
{
    n = std::max (n, 1u);
    ScopedEngineLock lock (*this);
    Vector<float> h (coefficients);
    h.resize (n, 0.0f);
    Vector<float> line (n, 0.0f);
    // Both vectors must change length together, since process takes N from the coefficients and
    // indexes the delay line with it. The clear that follows also brings back a write index that
    // could lie past a shortened line.
    coefficients.swap (h);
    delayLine.swap (line);
    clearState();
}

Fir::Fir (unsigned order, const Mode* m)
    : implementation (new FirTimeDomain (order)), mode (m != nullptr ? *m : timeDomain)
{
}

Fir::~Fir() = default;

void Fir::process (float** outputs, float** inputs, unsigned n)
{
    implementation->process (outputs, inputs, n);
}

void Fir::process (float* output, const float* input, unsigned n) noexcept
{
    implementation->process (output, input, n);
}

void Fir::setCoefficients (const float* c) noexcept
{
    implementation->setCoefficients (c);
}

void Fir::copyStateFrom (const Filter& other) noexcept
{
    const auto* front = dynamic_cast<const Fir*> (&other);
    // Another front has to be unwrapped first: the implementation's cast accepts only a
    // FirTimeDomain and would clear the state if handed a Fir.
    if (front != nullptr)
        implementation->copyStateFrom (*front->implementation);
    else
        implementation->copyStateFrom (other);
}

unsigned Fir::getNumCoefficients() const noexcept
{
    return implementation->getNumCoefficients();
}

void Fir::clearState()
{
    implementation->clearState();
}

void Fir::sampleRateChanged (float rate)
{
    implementation->setSampleRate (rate);
}

void Fir::bufferSizeChanged (unsigned size)
{
    implementation->setBufferSize (size);
}

void Fir::setNumCoefficients (unsigned n)
{
    implementation->setNumCoefficients (n);
}

void Fir::setMode (const Mode*) noexcept
{
}

} // namespace olv
