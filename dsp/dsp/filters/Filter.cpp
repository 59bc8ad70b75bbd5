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

namespace
{
#if defined(__GNUC__) || defined(__clang__)
// Four channels side by side; the operations are the element-wise IEEE ones
// of the scalar kernel (no contraction: -ffp-contract=off).
typedef float Lanes __attribute__ ((vector_size (16)));
constexpr unsigned laneCount = 4;

/** The section of four channels, lane l holding channel first + l. */
struct LaneSection
{
    Lanes b0, b1, b2, a1, a2, s1, s2;

    void load (const float* const* taps, float* const* states, unsigned first) noexcept
    {
        const float* t0 = taps[first];
        const float* t1 = taps[first + 1];
        const float* t2 = taps[first + 2];
        const float* t3 = taps[first + 3];
        b0 = Lanes { t0[0], t1[0], t2[0], t3[0] };
        b1 = Lanes { t0[1], t1[1], t2[1], t3[1] };
        b2 = Lanes { t0[2], t1[2], t2[2], t3[2] };
        a1 = Lanes { t0[4], t1[4], t2[4], t3[4] };
        a2 = Lanes { t0[5], t1[5], t2[5], t3[5] };
        s1 = Lanes { states[first][0], states[first + 1][0], states[first + 2][0], states[first + 3][0] };
        s2 = Lanes { states[first][1], states[first + 1][1], states[first + 2][1], states[first + 3][1] };
    }

    void store (float* const* states, unsigned first) const noexcept
    {
        for (unsigned l = 0; l < laneCount; ++l)
        {
            states[first + l][0] = s1[l];
            states[first + l][1] = s2[l];
        }
    }

    /** One sample: runCascade's three lines, lane by lane. */
    Lanes step (Lanes x) noexcept
    {
        const Lanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

inline Lanes gather (const float* const* in, unsigned i) noexcept
{
    return Lanes { in[0][i], in[1][i], in[2][i], in[3][i] };
}

inline void scatter (float* const* out, unsigned i, Lanes y) noexcept
{
    out[0][i] = y[0];
    out[1][i] = y[1];
    out[2][i] = y[2];
    out[3][i] = y[3];
}

/** Eight channels from `first`, as two groups whose recursions overlap. */
void runEightChannels (float* const* outputs, const float* const* inputs, const float* const* taps,
                       float* const* states, unsigned first, unsigned n) noexcept
{
    LaneSection a, b;
    a.load (taps, states, first);
    b.load (taps, states, first + 4);
    const float* const* inA = inputs + first;
    const float* const* inB = inputs + first + 4;
    float* const* outA = outputs + first;
    float* const* outB = outputs + first + 4;
    for (unsigned i = 0; i < n; ++i)
    {
        const Lanes xa = gather (inA, i);
        const Lanes xb = gather (inB, i);
        const Lanes ya = a.step (xa);
        const Lanes yb = b.step (xb);
        scatter (outA, i, ya);
        scatter (outB, i, yb);
    }
    a.store (states, first);
    b.store (states, first + 4);
}

/** Four channels from `first`. */
void runFourChannels (float* const* outputs, const float* const* inputs, const float* const* taps,
                      float* const* states, unsigned first, unsigned n) noexcept
{
    LaneSection a;
    a.load (taps, states, first);
    const float* const* in = inputs + first;
    float* const* out = outputs + first;
    for (unsigned i = 0; i < n; ++i)
        scatter (out, i, a.step (gather (in, i)));
    a.store (states, first);
}

/** Eight channels from `first`, two sections each in series. */
void runEightChannelPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                           float* const* states1, const float* const* taps2, float* const* states2,
                           unsigned first, unsigned n) noexcept
{
    LaneSection a1, b1, a2, b2;
    a1.load (taps1, states1, first);
    b1.load (taps1, states1, first + 4);
    a2.load (taps2, states2, first);
    b2.load (taps2, states2, first + 4);
    const float* const* inA = inputs + first;
    const float* const* inB = inputs + first + 4;
    float* const* outA = outputs + first;
    float* const* outB = outputs + first + 4;
    for (unsigned i = 0; i < n; ++i)
    {
        const Lanes xa = gather (inA, i);
        const Lanes xb = gather (inB, i);
        const Lanes ya = a1.step (xa);
        const Lanes yb = b1.step (xb);
        const Lanes za = a2.step (ya);
        const Lanes zb = b2.step (yb);
        scatter (outA, i, za);
        scatter (outB, i, zb);
    }
    a1.store (states1, first);
    b1.store (states1, first + 4);
    a2.store (states2, first);
    b2.store (states2, first + 4);
}

/** Four channels from `first`, two sections each in series. */
void runFourChannelPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                          float* const* states1, const float* const* taps2, float* const* states2,
                          unsigned first, unsigned n) noexcept
{
    LaneSection a1, a2;
    a1.load (taps1, states1, first);
    a2.load (taps2, states2, first);
    const float* const* in = inputs + first;
    float* const* out = outputs + first;
    for (unsigned i = 0; i < n; ++i)
        scatter (out, i, a2.step (a1.step (gather (in, i))));
    a1.store (states1, first);
    a2.store (states2, first);
}
#endif
} // namespace

void runSectionPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                      float* const* states1, const float* const* taps2, float* const* states2,
                      unsigned numChannels, unsigned n) noexcept
{
    unsigned c = 0;
#if defined(__GNUC__) || defined(__clang__)
    for (; c + 2 * laneCount <= numChannels; c += 2 * laneCount)
        runEightChannelPairs (outputs, inputs, taps1, states1, taps2, states2, c, n);
    for (; c + laneCount <= numChannels; c += laneCount)
        runFourChannelPairs (outputs, inputs, taps1, states1, taps2, states2, c, n);
#endif
    for (; c < numChannels; ++c)
    {
        runCascade (outputs[c], inputs[c], n, taps1[c], states1[c], 1);
        runCascade (outputs[c], outputs[c], n, taps2[c], states2[c], 1);
    }
}

void runSections (float* const* outputs, const float* const* inputs, const float* const* taps,
                  float* const* states, unsigned numChannels, unsigned n) noexcept
{
    unsigned c = 0;
#if defined(__GNUC__) || defined(__clang__)
    for (; c + 2 * laneCount <= numChannels; c += 2 * laneCount)
        runEightChannels (outputs, inputs, taps, states, c, n);
    for (; c + laneCount <= numChannels; c += laneCount)
        runFourChannels (outputs, inputs, taps, states, c, n);
#endif
    for (; c < numChannels; ++c)
        runCascade (outputs[c], inputs[c], n, taps[c], states[c], 1);
}
} // namespace filterkernels

} // namespace olv
