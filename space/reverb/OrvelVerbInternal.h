#pragma once

// What the engine's setters hand to the audio thread: one slot per kind of
// change, filled on the calling thread under the engine's pending mutex and
// taken at the start of a block with a try-lock. Only for OrvelVerb's sources.

#include "space/reverb/OrvelVerb.h"

#include <algorithm>

namespace Vort
{
struct OrvelVerb::Pending
{
    Pending (unsigned numInternals, unsigned numSources)
        : earlyDelays (numInternals, 0.0f), clusterDelays (numInternals, 0.0f), reverbDelays (numInternals, 0.0f),
          tapGains (numInternals, 1.0f)
    {
        resizeSources (numSources);
    }

    /** Sizes the per-source slots (allocates; under the engine lock). */
    void resizeSources (unsigned n)
    {
        sourceSet.assign (n, 0);
        sources.resize (n);
        directTargets.assign (n, 0.0f);
        roomTargets.assign (n, 0.0f);
    }

    /** Copies values into a slot sized at construction, never allocating. */
    static void copyInto (olv::Vector<float>& slot, const olv::Vector<float>& values) noexcept
    {
        std::copy_n (values.begin(), std::min (slot.size(), values.size()), slot.begin());
    }

    bool gainSet[4] {};
    float gains[4] {};
    bool filterSet[4] {};
    olv::HLShelfParameters filters[4];
    bool earlyDelaysSet = false, clusterDelaysSet = false, reverbDelaysSet = false, tapGainsSet = false;
    olv::Vector<float> earlyDelays, clusterDelays, reverbDelays, tapGains;
    bool decaySet[6] {};
    float decay[6] {};
    bool airSet = false, air = true;
    bool airCutoffSet = false;
    float airCutoff = 0.0f;
    bool infiniteSet = false, infinite = false;
    olv::Vector<unsigned char> sourceSet;
    olv::Point3Array sources;
    olv::Vector<float> directTargets, roomTargets;
    bool pairSet = false;
    olv::Point3 pair[2];
};

namespace orvelverb
{
/** The most sources and the most loudspeakers. */
constexpr unsigned maximumCount = 64;
/** Ramp times of the four block gains and of the distance gains, ms. */
constexpr float gainRampMs = 100.0f;
constexpr float distanceRampMs = 30.0f;
/** Limits of the derived delays, ms. */
constexpr float earlyLimitMs = 120.0f;
constexpr float clusterLimitMs = 300.0f;
constexpr float reverbMinimumLimitMs = 500.0f;
/** Distance limits of the distance gains, metres. */
constexpr float nearestDistance = 0.3f;
constexpr float farthestDistance = 100.0f;
} // namespace orvelverb
} // namespace Vort
