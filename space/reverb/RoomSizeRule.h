#pragma once

#include "space/reverb/TimeStructure.h"

#include <cstdint>

namespace Vort
{

/** The admissible range of the late reverb's modal density for a number of
    late delays, and the value preferred for a decay time. */
struct ModalDensityBounds
{
    float lo = 0.0f; ///< lower bound
    float hi = 0.0f; ///< upper bound
    float m = 0.0f;  ///< preferred value (may lie outside lo..hi)
};

/** Modal-density bounds for a decay time T (s), a minimum late delay D (ms),
    n delays and a delay-spread constant c, in single precision:
    d = D / 1000; lo = 1.5 n d; hi = (n + 1) n d / 2; mid = ((n - 1) n^2 /
    (2000 c) + d) n (integer products in uint32); m = T limited above by hi
    and mid, then raised to lo and to T / 4. Thread: any. */
ModalDensityBounds computeModalDensityBounds (float decayTimeS, float minimumDelayMs,
                                              std::uint32_t n, float c) noexcept;

/** Forces a time structure into its bounds and order, in place: early start
    1..120, early end up to 120 and at least start + 1, cluster start up to
    300 and at least early start + 1, the cluster section lengthened in 1 ms
    steps to at least the early section's length, cluster end up to 300 and
    at least max (cluster start + 1, early end), reverb start cluster start..500,
    distributions 0.1..0.9, the modal density within the bounds of
    computeModalDensityBounds (T, reverb start - cluster start, n, 3) (from 9
    delays: those of 8 times floor (n / 8)) and at least 0.2. The fourth early
    value is left alone. Thread: any. */
void constrainTimeStructure (TimeStructure& ts, float decayTimeS, std::uint32_t n) noexcept;

/** The room-size rule: proposes a complete time structure for a room of
    volumeM3 cubic metres (limited to 10..15000), n late channels and the
    global decay time decayTimeS, then constrains it. The early end grows as
    0.8 sqrt (V), the early and cluster offsets linearly with the volume; the
    distributions follow the modal density's place within its range. All
    arithmetic is single precision. Thread: any; never fails. */
void computeTimeStructureFromRoomSize (std::uint32_t n, float volumeM3, float decayTimeS,
                                       float& earlyStartMs, float& earlyEndMs,
                                       float& earlyDistribution, float& clusterStartMs,
                                       float& clusterEndMs, float& clusterDistribution,
                                       float& reverbStartMs, float& modalDensity) noexcept;

} // namespace Vort
