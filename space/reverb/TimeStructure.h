#pragma once

namespace Vort
{

/** A proposed time structure of the reverberator: nine single-precision
    values, times in ms, distributions as centroids in 0..1.

    The constructor stores the values unchanged (no clamping); bounds and
    order are enforced by Vort::constrainTimeStructure. */
struct TimeStructure
{
    float earlyStartMs = 0.0f;
    float earlyEndMs = 0.0f;
    float earlyDistribution = 0.0f;
    /** A fourth early value, carried through untouched by the room-size rule. */
    float earlyFourth = 0.0f;
    float clusterStartMs = 0.0f;
    float clusterEndMs = 0.0f;
    float clusterDistribution = 0.0f;
    float reverbStartMs = 0.0f;
    float modalDensity = 0.0f;

    TimeStructure() = default;

    /** Stores the nine values in field order. */
    TimeStructure (float earlyStart, float earlyEnd, float earlyDistr, float fourth,
                   float clusterStart, float clusterEnd, float clusterDistr,
                   float reverbStart, float density) noexcept
        : earlyStartMs (earlyStart), earlyEndMs (earlyEnd), earlyDistribution (earlyDistr),
          earlyFourth (fourth), clusterStartMs (clusterStart), clusterEndMs (clusterEnd),
          clusterDistribution (clusterDistr), reverbStartMs (reverbStart), modalDensity (density)
    {
    }
};

} // namespace Vort
