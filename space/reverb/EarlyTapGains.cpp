/*
 * Computes signed gains for a row of taps from a shape value that moves the weight from the first
 * tap, through flat, to the last. The weights are scaled to a fixed sum and given signs from a
 * table; larger sets also get a random spread and an attenuation that depends on the span in ms.
 */
#include "space/reverb/EarlyTapGains.h"

#include <algorithm>
#include <cmath>

namespace Vort
{

const int earlyTapSigns[64] = {
    -1, +1, +1, -1, -1, -1, +1, +1, -1, -1, +1, +1, +1, -1, -1, +1,
    -1, -1, -1, +1, +1, +1, -1, -1, -1, -1, -1, +1, +1, +1, +1, +1,
    +1, +1, +1, -1, -1, -1, -1, -1, +1, +1, -1, -1, +1, -1, -1, -1,
    -1, +1, +1, -1, +1, +1, -1, +1, -1, -1, -1, +1, +1, +1, +1, +1
};

namespace
{
float clampf (float x, float lo, float hi) noexcept
{
    return std::min (std::max (x, lo), hi);
}
} // namespace

float earlyTapSpanFactor (float spreadMs) noexcept
{
    // Written as a negated test so that a NaN span also takes the smallest factor.
    if (! (spreadMs >= 20.0f))
        return 0.1f;
    // A span of 40 ms gives 0.1 + 0.9 * 20 / 40 = 0.55; from 60 ms the factor stays at 1.
    const float f = 0.1f + 0.9f * (std::min (spreadMs, 60.0f) - 20.0f) / 40.0f;
    return clampf (f, 0.1f, 1.0f);
}

void computeEarlyTapGains (olv::Vector<float>& gains, unsigned n, float shape, float spreadMs,
                           bool normalise, olv::CRandom& random)
{
    gains.resize (n);
    if (n == 0)
        return;

    // A NaN shape becomes 0.5, where the exponent is 0 and all weights are equal.
    const float s = std::isnan (shape) ? 0.5f : clampf (shape, 0.0f, 1.0f);
    const float nf = static_cast<float> (n);
    olv::Vector<float> w (n, 1.0f);

    for (unsigned i = 0; i < n; ++i)
    {
        const float falling = (nf - static_cast<float> (i)) / nf;
        const float rising = (static_cast<float> (i) + 1.0f) / nf;
        if (s <= 0.25f)
            w[i] = ::powf (falling, 1.0f / clampf (4.0f * s, 0.000001f, 1.0f));
        else if (s <= 0.5f)
            w[i] = ::powf (falling, 1.0f - 4.0f * (s - 0.25f));
        else if (s <= 0.75f)
            w[i] = ::powf (rising, 4.0f * (s - 0.5f));
        else
            w[i] = ::powf (rising, 1.0f / (1.0f - clampf (4.0f * (s - 0.75f), 0.0f, 0.999999f)));
    }

    double total = 0.0;
    for (unsigned i = 0; i < n; ++i)
        total += w[i];
    // The total cannot be zero: the first falling weight and the last rising weight are both 1.
    const float scale = nf / static_cast<float> (total);
    for (unsigned i = 0; i < n; ++i)
        gains[i] = static_cast<float> (earlyTapSigns[i % 64]) * (w[i] * scale);

    if (n <= 8)
        return;

    for (unsigned i = 0; i < n; ++i)
    {
        // One number is drawn per tap, in tap order, so the generator advances by n; sets of 8 or
        // fewer leave it untouched.
        const double factor = 0.95 + (1.05 - 0.95) * static_cast<double> (random.next()) / 32768.0;
        gains[i] *= static_cast<float> (factor);
    }

    const float f = earlyTapSpanFactor (spreadMs);
    // At least 2 here, since n is above 8, so the modulo below is valid. For n = 16, M is 4, and
    // taps 1 and 2 of each group of four are attenuated.
    const unsigned M = static_cast<unsigned> (2.0f * nf * 0.125f);
    float S = 0.0f;
    for (unsigned i = 0; i < n; ++i)
    {
        const unsigned r = i % M;
        if (r != 0 && r != M - 1)
        {
            gains[i] *= f;
            S += f;
        }
        else
            S += 1.0f;
    }
    if (normalise)
    {
        const float k = std::sqrt (nf) / std::sqrt (S);
        for (unsigned i = 0; i < n; ++i)
            gains[i] *= k;
    }
}

} // namespace Vort
