// Power and level spectra, the cubic maximum and the resumable peak search.

#include "externals/vano/analysis/VanoAnalysis.h"

#include <cmath>

// Turns one frame's packed spectrum into power, then dB levels, finds the local maxima and rates
// how far each rises above its neighbours' masking. The peak steps build on each other: the search
// fills f, L and TQ, the Bark step z and s, masking the two sums, the excess LX, and the weights
// WS. Masking reads neighbours outside its own range, so the Bark step must have covered them
// first. Ranges and in-out counters let a step be done in slices. Frequencies in the peak formulas
// are in kHz.
void vano_power_spectrum (float* H, int N, int start, int end) noexcept
{
    for (int k = start; k < end; ++k)
    {
        // Bin 0 has no partner, as H[N] lies past the array. Doubling its square matches bin N /
        // 2, where H[k] and H[N - k] are one element. The added 1e-15 keeps the later logarithm
        // finite, at -150 dB.
        if (k == 0)
            H[0] = 2.0f * H[0] * H[0] + 1e-15f;
        else
            H[k] = H[k] * H[k] + H[N - k] * H[N - k] + 1e-15f;
    }
}

void vano_spl_spectrum (const float* P, float* S, int N, int start, int end, float reference,
                        float* maxLevel) noexcept
{
    // Removes the transform's gain of N / 2: for N = 2048 and reference 100 the offset is 100 -
    // 60.2 = 39.8 dB.
    const float offset = reference - 20.0f * std::log10 (static_cast<float> (N / 2));
    // The caller's value seeds the maximum, so it carries over from slice to slice.
    float maximum = *maxLevel;
    for (int k = start; k < end; ++k)
    {
        S[k] = 10.0f * std::log10 (P[k]) + offset;
        if (S[k] > maximum)
            maximum = S[k];
    }
    *maxLevel = maximum;
}

bool vano_lagrange_max (double y0, double y1, double y2, double y3, double* t, double* level) noexcept
{
    const double c0 = y0;
    // Coefficients of the cubic through (0, y0), (1, y1), (2, y2) and (3, y3).
    const double c1 = (18.0 * y1 - 11.0 * y0 - 9.0 * y2 + 2.0 * y3) / 6.0;
    const double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    const double c3 = (3.0 * (y1 - y2) - y0 + y3) / 6.0;
    const auto p = [&] (double x) { return c0 + x * (c1 + x * (c2 + x * c3)); };
    double best;
    if (std::fabs (c3) <= kVanoCubicEpsilon * (std::fabs (c1) + std::fabs (c2)))
    {
        // (Nearly) a parabola: its vertex, a maximum only when c2 < 0.
        if (!(c2 < 0.0))
            return false;
        // Samples 0, 1, 0, -3 give c1 = 2, c2 = -1, c3 = 0, so the vertex is at 1 with level 1.
        best = -c1 / (2.0 * c2);
    }
    else
    {
        // Discriminant of the derivative c1 + 2 c2 x + 3 c3 x²; when negative, the cubic has no
        // turning point.
        const double delta = 4.0 * c2 * c2 - 12.0 * c1 * c3;
        if (delta < 0.0)
            return false;
        const double root = static_cast<float> (std::sqrt (delta));
        const double t1 = (root - 2.0 * c2) / (6.0 * c3);
        const double t2 = (-2.0 * c2 - root) / (6.0 * c3);
        // One root is the minimum and the other the maximum, so the higher value decides.
        best = p (t1) > p (t2) ? t1 : t2;
    }
    // Outside 0 to 3 the cubic would extrapolate; the negated form also refuses NaN.
    if (!(best >= 0.0 && best <= 3.0))
        return false;
    *t = best;
    *level = p (best);
    return true;
}

double vano_threshold_in_quiet (double f) noexcept
{
    // Needs f > 0, since the first term grows without bound towards 0. At 1 kHz the result is
    // about 3.37 dB.
    return 3.64 * std::pow (f, -0.8) - 6.5 * std::exp (-0.6 * (f - 3.3) * (f - 3.3)) + 0.001 * f * f * f * f;
}

double vano_bark (double f) noexcept
{
    return 13.0 * std::atan (0.76 * f) + 3.5 * std::atan ((f / 7.5) * (f / 7.5));
}

double vano_slope (double L, double f) noexcept
{
    // In dB per Bark: L = 60 at 1 kHz gives 12 - 24 - 0.23 = -12.23, so louder peaks fall off more
    // slowly.
    return 0.2 * L - 24.0 - 0.23 / f;
}

double vano_weight (double f, double LX) noexcept
{
    const double r = f / 0.7 - 0.7 / f;
    return (1.0 - std::exp (-LX / 15.0)) / std::sqrt (1.0 + 0.07 * r * r);
}

void vano_find_peaks (VanoSearch& s, int end) noexcept
{
    const float* S = s.S;
    const int w = s.width;
    int k = s.bin;
    // Resumes at s.bin. S must be readable w bins, and at least two, to either side of a tested
    // bin.
    while (k < end && s.count < s.maxPeaks)
    {
        // Strict on both sides, so two equal top bins yield no peak.
        if (!(S[k - 1] < S[k] && S[k + 1] < S[k]))
        {
            ++k;
            continue;
        }
        bool isPeak = true;
        for (int m = 2; m <= w && isPeak; ++m)
            if (S[k - m] > S[k] - s.threshold || S[k + m] > S[k] - s.threshold)
                isPeak = false;
        if (!isPeak)
        {
            ++k;
            continue;
        }
        double position = k;
        double level = S[k];
        double t = 0.0, pt = 0.0;
        // The four points are chosen so that the maximum falls between the middle two: for k = 10,
        // t = 1.3 gives 10.3 here, and t = 1.7 gives 9.7 in the mirrored case. Equal neighbours
        // leave it on the bin.
        if (S[k + 1] > S[k - 1])
        {
            if (vano_lagrange_max (S[k - 1], S[k], S[k + 1], S[k + 2], &t, &pt))
                position = k - 1 + t, level = pt;
            else
            {
                if (s.onFailure != nullptr)
                    s.onFailure (s.failureContext, s.count);
                position = k + 0.25;
            }
        }
        else if (S[k + 1] < S[k - 1])
        {
            if (vano_lagrange_max (S[k - 2], S[k - 1], S[k], S[k + 1], &t, &pt))
                position = k - 2 + t, level = pt;
            else
            {
                if (s.onFailure != nullptr)
                    s.onFailure (s.failureContext, s.count);
                position = k - 0.25;
            }
        }
        // A position at or below 0 Hz has no threshold in quiet: dropped.
        if (position > 0.0)
        {
            // The slot is claimed only when count advances; a rejected peak is overwritten by the
            // next one.
            VanoPeak& p = s.peaks[s.count];
            p.f = position * s.resolution;
            p.L = level;
            p.linear = std::pow (10.0, (level - s.reference) / 20.0);
            p.TQ = vano_threshold_in_quiet (p.f);
            if (p.TQ <= p.L || s.keepUnderThreshold)
                ++s.count;
        }
        // With a threshold of 0 or more, none of the w bins skipped could pass the test against
        // S[k]. The cursor may end beyond end, and the next call starts there.
        k += w + 1;
    }
    s.bin = k;
}

void vano_bark_and_slope (VanoPeak* const* table, int first, int last) noexcept
{
    for (int i = first; i < last; ++i)
    {
        VanoPeak& p = *table[i];
        p.z = vano_bark (p.f);
        p.s = vano_slope (p.L, p.f);
        // Peaks that never reach the sp list keep this 0 and so sort behind the weighted ones.
        p.WS = 0.0;
    }
}

void vano_masking (VanoPeak* const* table, int n, int first, int last) noexcept
{
    for (int i = first; i < last; ++i)
    {
        VanoPeak& p = *table[i];
        double lower = 0.0;
        // The table must be in ascending frequency here. Up to 15 lower peaks mask upwards along
        // their own slope s; up to four higher ones mask downwards at 27 dB per Bark.
        for (int j = i - 15 < 0 ? 0 : i - 15; j < i; ++j)
            lower += std::pow (10.0, (table[j]->L + table[j]->s * (p.z - table[j]->z)) / 20.0);
        double upper = 0.0;
        for (int j = i + 1; j < n && j <= i + 4; ++j)
            upper += std::pow (10.0, (table[j]->L - 27.0 * (table[j]->z - p.z)) / 20.0);
        p.lowerSum = lower;
        p.upperSum = upper;
    }
}

void vano_spl_excess (VanoPeak* const* table, int first, int last, VanoPeak** sp, int* spCount) noexcept
{
    for (int i = first; i < last; ++i)
    {
        VanoPeak& p = *table[i];
        const double sum = p.lowerSum + p.upperSum;
        // The sum is an amplitude, hence squared beside the threshold's power: L = 60, sum = 100
        // and TQ = 20 leave about 19.96 dB.
        p.LX = p.L - 10.0 * std::log10 (sum * sum + std::pow (10.0, p.TQ / 10.0));
        if (p.LX > 0.0 && *spCount < kVanoMaxPeaks)
            sp[(*spCount)++] = &p;
    }
}

void vano_peak_weights (VanoPeak* const* sp, int first, int last) noexcept
{
    for (int i = first; i < last; ++i)
        sp[i]->WS = vano_weight (sp[i]->f, sp[i]->LX);
}

namespace
{
/** Whether a is strictly better than b under the key. */
bool better (int key, const VanoPeak* a, const VanoPeak* b) noexcept
{
    switch (key)
    {
        case kVanoSortF: return a->f < b->f;
        case kVanoSortL: return a->L > b->L;
        case kVanoSortLX: return a->LX > b->LX;
        default: return a->WS > b->WS;
    }
}

/** Fills positions [from, to) with the best of the entries [pos, end). */
void selectionSort (VanoPeak** table, int from, int to, int end, int key) noexcept
{
    for (int pos = from; pos < to; ++pos)
    {
        int best = pos;
        for (int j = pos + 1; j < end; ++j)
            if (better (key, table[j], table[best]))
                best = j;
        VanoPeak* const chosen = table[best];
        // Shifting instead of swapping keeps the passed-over entries in their order, so ties stay
        // stable.
        for (int j = best; j > pos; --j)
            table[j] = table[j - 1];
        table[pos] = chosen;
    }
}
} // namespace

void vano_sort_peaks (VanoPeak** table, int n, int key, int spCount) noexcept
{
    if (key == kVanoSortWSL || key == kVanoSortWSLX)
    {
        const int m = spCount < n ? spCount : n;
        // The first m positions by WS, taken among all entries; then the rest.
        selectionSort (table, 0, m, n, kVanoSortWSL);
        selectionSort (table, m, n, n, key == kVanoSortWSL ? kVanoSortL : kVanoSortLX);
        return;
    }
    if (key >= kVanoSortF && key <= kVanoSortLX)
        selectionSort (table, 0, n, n, key);
}
