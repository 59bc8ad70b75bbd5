#pragma once

#include "dsp/common/Random.h"
#include "dsp/containers/Vector.h"

namespace Vort
{

/** The 64 signs of the early tap gains (tap i takes sign i). */
extern const int earlyTapSigns[64];

/** The gain law of the early reflections (also Vort::Early::computeTapGains).

    Fills gains with n tap gains, all in 32-bit floats:
    1. s = shape clamped to 0..1 picks one of four laws over w[i], i = 0..n-1:
       s <= 0.25: ((n-i)/n)^(1/clamp (4s, 1e-6, 1))  (first tap only .. linear fall)
       s <= 0.5:  ((n-i)/n)^(1 - 4(s-0.25))           (linear fall .. flat)
       s <= 0.75: ((i+1)/n)^(4(s-0.5))                (flat .. linear rise)
       s <= 1:    ((i+1)/n)^(1/(1 - clamp (4(s-0.75), 0, 0.999999)))  (.. last tap only)
    2. w is scaled so that it sums to n (sum accumulated in double).
    3. gains[i] = sign[i] * w[i] (earlyTapSigns; n above 64 reuses them cyclically).
    4. From 9 taps: each gain times 0.95 + 0.1 * r / 32768 (r from random, in
       double, rounded to float); a span factor f = 0.1 + 0.9 (min (spreadMs, 60)
       - 20) / 40, limited to 0.1..1 (0.1 below 20 ms), on every tap with
       i mod M outside {0, M-1}, M = n/4; with normalise, every gain times
       sqrt (n) / sqrt (S), S the sum of the factors applied.

    random is the caller's own generator (the engine seeds one with 0), so
    that two calls differ as the runtime's rand would, yet the same on every
    platform. spreadMs is the early section's span ("width") in ms. Thread:
    any; allocates when gains grows. */
void computeEarlyTapGains (olv::Vector<float>& gains, unsigned n, float shape, float spreadMs,
                           bool normalise, olv::CRandom& random);

/** The span factor f of step 4 for a span in ms. */
float earlyTapSpanFactor (float spreadMs) noexcept;

} // namespace Vort
