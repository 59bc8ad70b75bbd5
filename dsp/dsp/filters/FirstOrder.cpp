#include "dsp/dsp/filters/FirstOrder.h"

namespace olv
{
void FirstOrder::process (float* output, const float* input, unsigned n) noexcept
{
    const float offset = 1e-20f;
    float px = x1, py = y1;
    for (unsigned i = 0; i < n; ++i)
    {
        const float x = input[i];
        // Left to right in single precision: ((x + offset) b0 + x1 b1 - y1 a1) - offset.
        const float y = (x + offset) * b0 + px * b1 - py * a1 - offset;
        px = x;
        py = y;
        output[i] = y;
    }
    x1 = px;
    y1 = py;
}

void FirstOrder::setCoefficients (const float* c) noexcept
{
    b0 = c[0];
    b1 = c[1];
    a1 = c[2];
}

void FirstOrder::copyStateFrom (const Filter&) noexcept
{
    clearState();
}

void FirstOrder::clearState()
{
    x1 = y1 = 0.0f;
}

} // namespace olv
