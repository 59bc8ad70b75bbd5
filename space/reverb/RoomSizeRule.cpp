/*
 * Derives the times of a reverb's early, cluster and late sections, two distributions and a modal
 * density from room volume, decay time and delay count. computeTimeStructureFromRoomSize makes a
 * first set of times, takes density bounds from the gap between cluster start and reverb start,
 * then hands the result to constrainTimeStructure. That function also works on a TimeStructure
 * from elsewhere, and goes from the earliest time to the latest because later limits rest on
 * values already settled. Nothing is kept between calls.
 */
#include "space/reverb/RoomSizeRule.h"

#include <cmath>

namespace Vort
{
namespace
{
constexpr float minVolumeM3 = 10.0f;
constexpr float maxVolumeM3 = 15000.0f;
constexpr float earlyLimitMs = 120.0f;
constexpr float clusterLimitMs = 300.0f;
constexpr float reverbLimitMs = 500.0f;
constexpr float minDistribution = 0.1f;
constexpr float maxDistribution = 0.9f;
constexpr float modalDensityFloor = 0.2f;
constexpr float delaySpread = 3.0f;
// The ramps of the distributions, as single-precision differences
// (0.20000002 and 0.29999998).
constexpr float earlyRamp = 0.6f - 0.4f;
constexpr float clusterRamp = 0.7f - 0.4f;

float clampDistribution (float v) noexcept
{
    if (v > maxDistribution)
        return maxDistribution;
    if (v < minDistribution)
        return minDistribution;
    return v;
}

/** The bounds used for n late delays: from 9 on, those of 8 delays with lo and
    hi (not m) times floor (n / 8). */
ModalDensityBounds boundsForDelays (float decayTimeS, float minimumDelayMs, std::uint32_t n) noexcept
{
    if (n <= 8)
        return computeModalDensityBounds (decayTimeS, minimumDelayMs, n, delaySpread);
    auto b = computeModalDensityBounds (decayTimeS, minimumDelayMs, 8, delaySpread);
    // Integer division: 12 delays give 1 and keep the bounds of 8, while 16 give 2. Since m stays
    // unscaled, it can fall below lo, and the caller has to clamp it.
    const float k = static_cast<float> (n / 8);
    b.lo = b.lo * k;
    b.hi = b.hi * k;
    return b;
}

float clampModalDensity (float md, const ModalDensityBounds& b) noexcept
{
    if (md > b.hi)
        md = b.hi;
    else if (md < b.lo)
        md = b.lo;
    // Tested last, so the floor wins even where hi is lower, as with a zero delay gap that makes
    // both bounds 0.
    if (md < modalDensityFloor)
        md = modalDensityFloor;
    return md;
}
} // namespace

ModalDensityBounds computeModalDensityBounds (float decayTimeS, float minimumDelayMs,
                                              std::uint32_t n, float c) noexcept
{
    const float d = minimumDelayMs * 0.001f;
    const float nf = static_cast<float> (n);
    ModalDensityBounds b;
    b.lo = (nf * 1.5f) * d;
    const std::uint32_t pairs = (n + 1u) * n;
    b.hi = (static_cast<float> (pairs) * d) * 0.5f;
    // For n = 0 the subtraction wraps, but the product is still 0. boundsForDelays passes at most
    // 8, which keeps the unsigned products small.
    const std::uint32_t cube = (n - 1u) * n * n;
    const float mid = (static_cast<float> (cube) / (2.0f * (c * 1000.0f)) + d) * nf;
    const float limited = std::fmin (std::fmin (decayTimeS, b.hi), mid);
    // With n = 8, 20 ms, c = 3 and a 2 s decay, lo is 0.24, hi 0.72 and mid about 0.757, so m is
    // 0.72. A 4 s decay lifts m to 1.0, above hi, because the quarter of the decay time is applied
    // last.
    b.m = std::fmax (std::fmax (limited, b.lo), decayTimeS * 0.25f);
    return b;
}

void constrainTimeStructure (TimeStructure& ts, float decayTimeS, std::uint32_t n) noexcept
{
    if (ts.earlyStartMs > earlyLimitMs)
        ts.earlyStartMs = earlyLimitMs;
    else if (ts.earlyStartMs < 1.0f)
        ts.earlyStartMs = 1.0f;

    if (ts.earlyEndMs > earlyLimitMs)
        ts.earlyEndMs = earlyLimitMs;
    else if (ts.earlyEndMs < ts.earlyStartMs + 1.0f)
        ts.earlyEndMs = ts.earlyStartMs + 1.0f;

    ts.earlyDistribution = clampDistribution (ts.earlyDistribution);

    if (ts.clusterStartMs > clusterLimitMs)
        ts.clusterStartMs = clusterLimitMs;
    else if (ts.clusterStartMs < ts.earlyStartMs + 1.0f)
        ts.clusterStartMs = ts.earlyStartMs + 1.0f;

    // Lengthen the cluster section in whole 1 ms steps until it is at least
    // as long as the early section. A cluster end so far below that 1 ms no
    // longer moves it (or -inf) would never get there: it jumps instead, and
    // the limit below takes over.
    const float startGap = ts.clusterStartMs - ts.earlyStartMs;
    // Early 10 to 40 with cluster 30 to 45 steps the cluster end to 60. Whole steps keep its
    // fraction: 45.5 ends at 60.5.
    while (startGap > ts.clusterEndMs - ts.earlyEndMs)
    {
        const float next = ts.clusterEndMs + 1.0f;
        if (next == ts.clusterEndMs)
        {
            ts.clusterEndMs = ts.earlyEndMs + startGap;
            break;
        }
        ts.clusterEndMs = next;
    }

    const float clusterEndFloor = std::fmax (ts.clusterStartMs + 1.0f, ts.earlyEndMs);
    if (ts.clusterEndMs > clusterLimitMs)
        ts.clusterEndMs = clusterLimitMs;
    else if (ts.clusterEndMs < clusterEndFloor)
        ts.clusterEndMs = clusterEndFloor;

    ts.clusterDistribution = clampDistribution (ts.clusterDistribution);

    if (ts.reverbStartMs > reverbLimitMs)
        ts.reverbStartMs = reverbLimitMs;
    else if (ts.reverbStartMs < ts.clusterStartMs)
        ts.reverbStartMs = ts.clusterStartMs;

    // Needs the settled cluster and reverb starts, since their gap is the minimum delay behind the
    // bounds.
    const auto b = boundsForDelays (decayTimeS, ts.reverbStartMs - ts.clusterStartMs, n);
    ts.modalDensity = clampModalDensity (ts.modalDensity, b);
}

void computeTimeStructureFromRoomSize (std::uint32_t n, float volumeM3, float decayTimeS,
                                       float& earlyStartMs, float& earlyEndMs,
                                       float& earlyDistribution, float& clusterStartMs,
                                       float& clusterEndMs, float& clusterDistribution,
                                       float& reverbStartMs, float& modalDensity) noexcept
{
    // fmax drops a NaN, so such a volume counts as 10 m3.
    const float v = std::fmin (std::fmax (volumeM3, minVolumeM3), maxVolumeM3);
    const float s = std::sqrt (v);

    float ee = s * 0.8f;
    float cs = (s * 0.8f) * 0.9f;
    if (ee > earlyLimitMs)
        ee = earlyLimitMs;
    else if (ee < 1.0f)
        ee = 1.0f;
    if (cs > clusterLimitMs)
        cs = clusterLimitMs;
    else if (cs < 1.0f)
        cs = 1.0f;

    // Runs from 0 at 10 m3 to 1 at 15000 m3, which makes the early section 1 to 90 ms long before
    // limiting.
    const float u = (v - minVolumeM3) / (maxVolumeM3 - minVolumeM3);

    float es = ee - ((u * 89.0f) + 1.0f);
    if (es > ee)
        es = ee;
    else if (es < 1.0f)
        es = 1.0f;

    if (ee > earlyLimitMs)
        ee = earlyLimitMs;
    else if (es > ee)
        ee = es;

    float ce = ((u * 295.0f) + 5.0f) + cs;
    // Taken before ce is limited: at 15000 m3 ce is about 388 ms, so rs becomes about 349 even
    // though ce is then cut to 300.
    float rs = ce * 0.9f;

    if (ce > clusterLimitMs)
        ce = clusterLimitMs;
    else if (ce < ee)
        ce = ee;

    if (cs > clusterLimitMs)
        cs = clusterLimitMs;
    else if (cs < es)
        cs = es;

    if (rs > reverbLimitMs)
        rs = reverbLimitMs;
    else if (rs < cs)
        rs = cs;

    const auto b = boundsForDelays (decayTimeS, rs - cs, n);
    const float md = clampModalDensity (b.m, b);

    // Where the range ends at the floor (or below it) the density sits at
    // the floor: the distributions take their lowest ramp value.
    const float r = b.hi > modalDensityFloor ? (md - modalDensityFloor) / (b.hi - modalDensityFloor)
                                              : 0.0f;
    // At r = 1 the distributions reach 0.6 and 0.7; at r = 0 both are 0.4.
    const float ed = clampDistribution (r * earlyRamp + 0.4f);
    const float cd = clampDistribution (r * clusterRamp + 0.4f);

    TimeStructure ts (es, ee, ed, 0.0f, cs, ce, cd, rs, md);
    // Adds the 1 ms spacing not yet enforced and bounds the density again for the final gap. At 10
    // m3 cs moves from about 2.28 to 2.53 ms, which narrows the gap to the reverb start.
    constrainTimeStructure (ts, decayTimeS, n);

    earlyStartMs = ts.earlyStartMs;
    earlyEndMs = ts.earlyEndMs;
    earlyDistribution = ts.earlyDistribution;
    clusterStartMs = ts.clusterStartMs;
    clusterEndMs = ts.clusterEndMs;
    clusterDistribution = ts.clusterDistribution;
    reverbStartMs = ts.reverbStartMs;
    modalDensity = ts.modalDensity;
}

} // namespace Vort
