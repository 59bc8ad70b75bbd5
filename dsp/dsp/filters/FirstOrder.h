#pragma once

#include "dsp/dsp/filters/Filter.h"

namespace olv
{
/** A first-order recursive filter y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1],
    computed directly in single precision with a 1e-20 offset that keeps the
    recursion away from denormal values. Coefficient order b0, b1, a1; the
    state is kept when coefficients are loaded. New: b0 = 1 (identity). */
class FirstOrder : public Filter
{
public:
    FirstOrder() = default;

    using Filter::process;

    /** Filters one channel; output may be input. Thread: audio. */
    void process (float* output, const float* input, unsigned n) noexcept override;

    /** b0 = c[0], b1 = c[1], a1 = c[2]; the state is kept. */
    void setCoefficients (const float* c) noexcept override;

    /** Clears the state; `other` is ignored. */
    void copyStateFrom (const Filter& other) noexcept override;

    /** 3. */
    unsigned getNumCoefficients() const noexcept override { return 3; }

    /** x1 = y1 = 0; the coefficients are kept. */
    void clearState() override;

    float b0 = 1.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

} // namespace olv
