// Windows, the decimation filter and the windowed collection of a frame.

#include "externals/vano/analysis/VanoAnalysis.h"

#include <cmath>
#include <cstring>

namespace
{
// Builds analysis windows and gathers incoming blocks into a windowed frame, either directly or as
// every D-th output of an eighth-order recursive filter. The position in this name table is the
// type number that windowValue switches on, so both must change together. A decimator is
// initialised once, then keeps its history between blocks; the collectors return the new write
// position, which the caller passes back with the next block.
const char* const kWindowNames[kVanoWindowCount] = { "Hanning", "Hamming", "Blackman", "Cosine", "Triangle", "Rectangle" };

double windowValue (int type, int k, int N) noexcept
{
    const double pi = 3.14159265358979323846;
    const double phase = 2.0 * pi * k / N;
    switch (type)
    {
        case 0: return 0.5 - 0.5 * std::cos (phase);
        case 1: return 0.54 - 0.46 * std::cos (phase);
        case 2: return 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
        case 3: return std::sin (pi * k / N);
        case 4: return 2.0 * k / N; // k <= N / 2 here
        default: return 1.0;
    }
}
} // namespace

// In both sets a[0] is 1, so the filter does not divide by it and starts its feedback at a[1].
const float kVanoDecimA2[9] = { 1.0f, -1.4811f, 3.3448f, -3.4836f, 3.757f, -2.63f, 1.5845f, -0.6243f, 0.1692f };
const float kVanoDecimB2[9] = { 0.0261f, 0.0869f, 0.1943f, 0.2948f, 0.3406f, 0.2948f, 0.1943f, 0.0869f, 0.0261f };
const float kVanoDecimA4[9] = { 1.0f, -5.7605f, 15.6903f, -26.0063f, 28.5124f, -21.1018f, 10.2835f, -3.0188f, 0.4099f };
const float kVanoDecimB4[9] = { 0.0038f, -0.0085f, 0.0161f, -0.0174f, 0.0203f, -0.0174f, 0.0161f, -0.0085f, 0.0038f };

const char* vano_window_name (int type) noexcept
{
    return type >= 0 && type < kVanoWindowCount ? kWindowNames[type] : "";
}

int vano_window_index (const char* name) noexcept
{
    for (int i = 0; name != nullptr && i < kVanoWindowCount; ++i)
        if (std::strcmp (name, kWindowNames[i]) == 0)
            return i;
    return -1;
}

void vano_make_window (float* w, int type, int N) noexcept
{
    if (type < 0 || type >= kVanoWindowCount || N <= 0)
        return;
    // Periodic of period N: w[k] and w[N - k] are one value.
    w[0] = static_cast<float> (windowValue (type, 0, N));
    // Starts at 1 because k = 0 would write w[N], past the end. For even N the middle value is
    // written twice, with the same result.
    for (int k = 1; k <= N / 2; ++k)
    {
        const float v = static_cast<float> (windowValue (type, k, N));
        w[k] = v;
        w[N - k] = v;
    }
}

void vano_decim_init (VanoDecimator& d, const float* a, const float* b) noexcept
{
    d.a = a;
    d.b = b;
    std::memset (d.x, 0, kVanoHistory * sizeof (float));
    std::memset (d.y, 0, kVanoHistory * sizeof (float));
}

void vano_decim_filter (VanoDecimator& d, const double* in, int vs) noexcept
{
    // The block sits behind the history, so x[n - k] and y[n - j] reach the previous block's
    // samples when n is below 8.
    float* x = d.x + kVanoHistory;
    float* y = d.y + kVanoHistory;
    for (int n = 0; n < vs; ++n)
        x[n] = static_cast<float> (in[n]);
    for (int n = 0; n < vs; ++n)
    {
        float acc = 0.0f;
        for (int k = 0; k <= 8; ++k)
            acc += d.b[k] * x[n - k];
        for (int j = 1; j <= 8; ++j)
            acc -= d.a[j] * y[n - j];
        y[n] = acc;
    }
}

void vano_decim_carry (VanoDecimator& d, int vs) noexcept
{
    // The last kVanoHistory samples become the next block's history. Source and target overlap
    // when vs is smaller than that, hence memmove.
    std::memmove (d.x, d.x + vs, kVanoHistory * sizeof (float));
    std::memmove (d.y, d.y + vs, kVanoHistory * sizeof (float));
}

int vano_collect_input (float* frame, const float* w, int pos, int N, const double* in, int vs) noexcept
{
    // Samples beyond the frame's end are not taken; a returned position of N means the frame is
    // full.
    const int count = vs < N - pos ? vs : N - pos;
    for (int j = 0; j < count; ++j, ++pos)
        frame[pos] = w[pos] * static_cast<float> (in[j]);
    return pos;
}

int vano_collect_decimated (VanoDecimator& d, int D, float* frame, const float* w, int pos, int N,
                            const double* in, int vs) noexcept
{
    vano_decim_filter (d, in, vs);
    const float* y = d.y + kVanoHistory;
    // With vs = 64 and D = 4 this takes y[0], y[4] up to y[60]. Spacing stays even across blocks
    // when vs is a multiple of D.
    int count = vs / D;
    if (count > N - pos)
        count = N - pos;
    for (int j = 0; j < count; ++j, ++pos)
        frame[pos] = w[pos] * y[j * D];
    // Must follow the copy, since it moves y. It runs even when the frame is full, so the filter
    // history stays continuous.
    vano_decim_carry (d, vs);
    return pos;
}
