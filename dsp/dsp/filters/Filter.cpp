#include "dsp/dsp/filters/Filter.h"

namespace olv
{
void Filter::process (float** outputs, float** inputs, unsigned n)
{
    if (isInletAndOutletConnected (0))
        process (outputs[0], inputs[0], n);
    else
        clearOutputs (outputs, n);
}

namespace filterkernels
{
void runCascade (float* output, const float* input, unsigned n, const float* taps, float* state,
                 unsigned numSections) noexcept
{
    const float* in = input;
    for (unsigned s = 0; s < numSections; ++s)
    {
        const float* t = taps + 6 * s;
        const float b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[4], a2 = t[5];
        float s1 = state[2 * s], s2 = state[2 * s + 1];
        for (unsigned i = 0; i < n; ++i)
        {
            const float x = in[i];
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            output[i] = y;
        }
        state[2 * s] = s1;
        state[2 * s + 1] = s2;
        in = output;
    }
    if (numSections == 0 && output != input)
        for (unsigned i = 0; i < n; ++i)
            output[i] = input[i];
}
} // namespace filterkernels

} // namespace olv
