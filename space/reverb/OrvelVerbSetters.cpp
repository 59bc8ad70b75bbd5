// The engine's setters: each checks its values, writes the parameter record,
// does its heavy work (delay sets, tap gains) on the calling thread and hands
// the results to the audio thread (OrvelVerbInternal.h).

#include "space/reverb/OrvelVerb.h"

#include "dsp/common/Exception.h"
#include "space/reverb/OrvelVerbInternal.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vort
{
namespace
{
bool finite (float v) noexcept
{
    return std::isfinite (v);
}

bool finite (const olv::HLShelfParameters& p) noexcept
{
    const char* name = nullptr;
    float value = 0.0f;
    return p.findNonFinite (name, value);
}

// NaN passes through unchanged, because both comparisons with it are false; callers therefore test
// with finite() first. If low were above high, high would win.
float limit (float v, float low, float high) noexcept
{
    return std::min (std::max (v, low), high);
}

/** 10^(dB/20), as the square root of 10^(0.1 dB), in single precision. */
float amplitudeOf (float dB) noexcept
{
    // For example -20 dB gives 10^-2 = 0.01, whose root is 0.1; 0 dB gives exactly 1.
    return std::sqrt (std::pow (10.0f, 0.1f * dB));
}

/** p turned about the vertical axis by a radians (counter-clockwise seen from above). */
olv::Point3 turned (const olv::Point3& p, float a) noexcept
{
    if (a == 0.0f)
        return p;
    // With a = pi/2 the point (0, 1, 0) goes to about (-1, 0, 0): y is carried to negative x, and
    // the height z is kept.
    const float c = std::cos (a), s = std::sin (a);
    return olv::Point3 (p.x * c - p.y * s, p.y * c + p.x * s, p.z);
}

/** The spread of a delay set as the early stage reports it: each delay goes
    through the taps' conversion to samples and back at the rate. */
float spreadAsTapsHoldIt (const olv::Vector<float>& delaysMs, float rate) noexcept
{
    if (delaysMs.empty())
        return 0.0f;
    float low = 0.0f, high = 0.0f;
    for (size_t i = 0; i < delaysMs.size(); ++i)
    {
        // At 48000 Hz a delay of 20 ms becomes 960 samples and then 20 ms again, apart from
        // single-precision rounding, and that rounding is what this reproduces. The rate must be
        // above zero, or the way back divides by zero.
        const float samples = delaysMs[i] * 0.001f * rate;
        const float ms = samples * 1000.0f / rate;
        // The first delay seeds both ends. Starting from the zeros above would hold low at 0, and
        // delays from 20 to 80 ms would give a spread of 80 instead of 60.
        low = i == 0 ? ms : std::min (low, ms);
        high = i == 0 ? ms : std::max (high, ms);
    }
    return std::fabs (high - low);
}
} // namespace

//==============================================================================
bool OrvelVerb::applyingDirectly() const noexcept
{
    // On the audio thread at block start (OSC delivery) the block already
    // holds the engine lock and nothing else touches the stages.
    return isInsideBlock();
}

// Runs exactly one of the two callables: apply on the stages when inside the block, otherwise
// write on the pending record. Both have to describe the same change, so a setter that gains a
// value needs it in both. The record has one slot per value and no queue: of two calls made before
// the audio thread looks, the later one counts. The mutex is not recursive, so write must not call
// handOver() again.
template <typename Write, typename Apply>
void OrvelVerb::handOver (Write&& write, Apply&& apply)
{
    if (applyingDirectly())
    {
        apply();
        return;
    }
    std::lock_guard<std::mutex> guard (pendingMutex);
    write (*pending);
    // Set while the mutex is still held. applyPendingChanges() stores its own result under the
    // same mutex, so it cannot wipe out the mark of a change it has not seen.
    pendingDirty.store (true, std::memory_order_release);
}

// The default stands for lateIndex, the gain set by setReverbGain(). applyPendingChanges() casts 0
// to 3 to GainIndex, so the enumeration has to cover just those values.
olv::Ramp& OrvelVerb::gainRamp (GainIndex index) noexcept
{
    switch (index)
    {
        case directIndex: return directGain;
        case earlyIndex: return earlyGain;
        case clusterIndex: return clusterGain;
        default: return reverbGain;
    }
}

// Index 0 is direct, 1 room, 2 early and 3 cluster, as in the record's filters and in
// appliedFilters. These are not GainIndex values: the room block has a filter but no ramp of its
// own, and the late gain has no filter here.
olv::MultiFadedHLShelf& OrvelVerb::filterOf (unsigned index) noexcept
{
    switch (index)
    {
        case 0: return directFilter;
        case 1: return roomFilter;
        case 2: return earlyFilter;
        default: return clusterFilter;
    }
}

//==============================================================================
// audio side

void OrvelVerb::applyGain (GainIndex index, float linear) noexcept
{
    dropKeptGains(); // the ramp moves
    gainRamp (index).rampTo (linear, orvelverb::gainRampMs);
}

void OrvelVerb::applyFilter (unsigned index, const olv::HLShelfParameters& p)
{
    // Kept so that completeTransitions() can set the same parameters once more with the flag true,
    // which ends the glide started here.
    appliedFilters[index] = p;
    filterOf (index).setParameters (p, false);
}

void OrvelVerb::applyDecay (DecayIndex index, float value)
{
    // Each value goes to the reverb alone, leaving the other five as they are. There is no
    // default, so an index outside the six changes nothing.
    switch (index)
    {
        case tr0Index: reverb.setTr0 (value, false); break;
        case trlIndex: reverb.setTrl (value, false); break;
        case trmIndex: reverb.setTrm (value, false); break;
        case trhIndex: reverb.setTrh (value, false); break;
        case flIndex: reverb.setFl (value, false); break;
        case fhIndex: reverb.setFh (value, false); break;
    }
}

// Stage 0 is early, 1 cluster, anything else the reverb. copyInto() fills buffers that already
// have their size, so nothing is allocated here; a set longer than the buffer is cut to fit, and a
// shorter one leaves the old tail.
void OrvelVerb::applyDelays (unsigned stage, const olv::Vector<float>& delaysMs)
{
    // The values are kept as given, so that completing the glides later sets
    // the very same targets again.
    switch (stage)
    {
        case 0:
            Pending::copyInto (appliedEarlyDelays, delaysMs);
            early.setDelays (appliedEarlyDelays, false);
            break;
        case 1:
            Pending::copyInto (appliedClusterDelays, delaysMs);
            cluster.setDelays (appliedClusterDelays, false);
            break;
        default:
            Pending::copyInto (appliedReverbDelays, delaysMs);
            reverb.setDelays (appliedReverbDelays, false);
            break;
    }
}

void OrvelVerb::applyAirCutoff (float hz)
{
    // The frequency is read back because the reverb may hold another value than the one asked for;
    // getState() reports what is stored here.
    reverb.setAirFrequency (hz);
    reportedAirCutoff.store (reverb.getAirFrequency());
}

// Returns false when the panner's lock was busy. That is decided before the ramps are touched, so
// the caller can keep the source's slot and repeat the change later, with position and distance
// gains moving together.
bool OrvelVerb::applySource (unsigned index, const olv::Point3& p, float directTarget, float roomTarget)
{
    dropKeptGains(); // the distance ramps move
    if (directPanner != nullptr && index < directPanner->getNumInputs())
    {
        // Only engine-locked code takes a panner's lock, so this never fails
        // while the block holds the engine lock; the audio thread still only tries.
        std::unique_lock<EngineMutex> lock (directPanner->getEngineMutex(), std::try_to_lock);
        if (! lock.owns_lock())
            return false;
        directPanner->setSourcePosition (index, p, false, false);
    }
    // The size of the direct gains guards both arrays, so roomDistanceGains must be at least as
    // long.
    if (index < directDistanceGains.size())
    {
        directDistanceGains[index].rampTo (directTarget, orvelverb::distanceRampMs);
        roomDistanceGains[index].rampTo (roomTarget, orvelverb::distanceRampMs);
    }
    return true;
}

// Panner input 0 takes the left point and input 1 the right. On a busy lock neither moves and
// appliedPair keeps its old value, so completeTransitions() sends again only a pair that was
// really applied. Without a panner the pair is still recorded.
bool OrvelVerb::applyEarlyPair (const olv::Point3& left, const olv::Point3& right)
{
    if (earlyPanner != nullptr)
    {
        std::unique_lock<EngineMutex> lock (earlyPanner->getEngineMutex(), std::try_to_lock);
        if (! lock.owns_lock())
            return false;
        earlyPanner->setSourcePosition (0, left, false, false);
        earlyPanner->setSourcePosition (1, right, false, false);
    }
    appliedPair[0] = left;
    appliedPair[1] = right;
    return true;
}

// Empties the pending record into the stages. With waitForRecord it waits for a setter that is
// writing; without it a busy mutex means returning at once, and the flags and pendingDirty stay
// set for a later call. The mutex is held for the whole pass, so a setter in handOver() waits
// until the pass is over.
void OrvelVerb::applyPendingChanges (bool waitForRecord)
{
    std::unique_lock<std::mutex> lock (pendingMutex, std::defer_lock);
    if (waitForRecord)
        lock.lock();
    else if (! lock.try_lock())
        return;

    Pending& p = *pending;
    // Becomes true when a panner was busy, and then keeps pendingDirty set so that the rest is
    // tried again.
    bool left = false;
    try
    {
        for (unsigned g = 0; g < 4; ++g)
            if (p.gainSet[g])
            {
                // Cleared before the change is applied, here and in the slots up to the tap gains,
                // so a change that throws does not come back.
                p.gainSet[g] = false;
                applyGain (static_cast<GainIndex> (g), p.gains[g]);
            }
        for (unsigned f = 0; f < 4; ++f)
            if (p.filterSet[f])
            {
                p.filterSet[f] = false;
                applyFilter (f, p.filters[f]);
            }
        if (p.earlyDelaysSet)
        {
            p.earlyDelaysSet = false;
            applyDelays (0, p.earlyDelays);
        }
        if (p.clusterDelaysSet)
        {
            p.clusterDelaysSet = false;
            applyDelays (1, p.clusterDelays);
        }
        if (p.reverbDelaysSet)
        {
            p.reverbDelaysSet = false;
            applyDelays (2, p.reverbDelays);
        }
        for (unsigned d = 0; d < 6; ++d)
            if (p.decaySet[d])
            {
                p.decaySet[d] = false;
                applyDecay (static_cast<DecayIndex> (d), p.decay[d]);
            }
        if (p.airSet)
        {
            p.airSet = false;
            reverb.setAirEnabled (p.air);
        }
        if (p.airCutoffSet)
        {
            p.airCutoffSet = false;
            applyAirCutoff (p.airCutoff);
        }
        if (p.infiniteSet)
        {
            p.infiniteSet = false;
            reverb.setInfinite (p.infinite);
        }
        if (p.tapGainsSet)
        {
            p.tapGainsSet = false;
            Pending::copyInto (audioTapGains, p.tapGains);
        }
        for (unsigned i = 0; i < p.sourceSet.size(); ++i)
            if (p.sourceSet[i] != 0)
            {
                // Unlike the flags above, this one is cleared after success. If sources 0 and 3
                // are waiting and the panner is busy for 3, source 0 is done, 3 keeps its flag,
                // and a newer position for 3 may still replace the waiting one.
                if (applySource (i, p.sources[i], p.directTargets[i], p.roomTargets[i]))
                    p.sourceSet[i] = 0;
                else
                    left = true;
            }
        if (p.pairSet)
        {
            if (applyEarlyPair (p.pair[0], p.pair[1]))
                p.pairSet = false;
            else
                left = true;
        }
    }
    catch (...)
    {
        // Every value was checked on the calling thread; a change that still
        // fails is dropped rather than retried in every block.
    }
    pendingDirty.store (left, std::memory_order_release);
}

//==============================================================================
// main thread: filter blocks and gains

void OrvelVerb::applyDirectFilter()
{
    const olv::HLShelfParameters& b = parameters.direct;
    // G0 is taken out of the shelf and sent to the block's gain ramp; left in both places it would
    // count twice. With G0 = -6 dB the filter gets 0 dB and the ramp about 0.501.
    const olv::HLShelfParameters shelf (0.0f, b.Gl, b.Gm, b.Gh, b.fl, b.fh);
    const float gain = amplitudeOf (b.G0);
    // Gain and filter go over in one call, so the audio thread cannot pick up one without the
    // other.
    handOver ([&] (Pending& p) { p.gainSet[directIndex] = true; p.gains[directIndex] = gain;
                                 p.filterSet[0] = true; p.filters[0] = shelf; },
              [&] { applyGain (directIndex, gain); applyFilter (0, shelf); });
}

void OrvelVerb::applyRoomFilter()
{
    // The room block has no gain ramp, so its G0 stays inside the filter.
    const olv::HLShelfParameters shelf = parameters.room;
    handOver ([&] (Pending& p) { p.filterSet[1] = true; p.filters[1] = shelf; },
              [&] { applyFilter (1, shelf); });
}

void OrvelVerb::applyEarlyFilter()
{
    const olv::HLShelfParameters& b = parameters.early.filter;
    // Split as in applyDirectFilter(), with the level on the early ramp and the remaining shelf in
    // filter slot 2.
    const olv::HLShelfParameters shelf (0.0f, b.Gl, b.Gm, b.Gh, b.fl, b.fh);
    const float gain = amplitudeOf (b.G0);
    handOver ([&] (Pending& p) { p.gainSet[earlyIndex] = true; p.gains[earlyIndex] = gain;
                                 p.filterSet[2] = true; p.filters[2] = shelf; },
              [&] { applyGain (earlyIndex, gain); applyFilter (2, shelf); });
}

void OrvelVerb::applyClusterFilter()
{
    const olv::HLShelfParameters& b = parameters.cluster.filter;
    // The same split once more: the level goes to the cluster ramp, the shelf to filter slot 3.
    const olv::HLShelfParameters shelf (0.0f, b.Gl, b.Gm, b.Gh, b.fl, b.fh);
    const float gain = amplitudeOf (b.G0);
    handOver ([&] (Pending& p) { p.gainSet[clusterIndex] = true; p.gains[clusterIndex] = gain;
                                 p.filterSet[3] = true; p.filters[3] = shelf; },
              [&] { applyGain (clusterIndex, gain); applyFilter (3, shelf); });
}

void OrvelVerb::setDirectFilterParameters (const olv::HLShelfParameters& p)
{
    if (! finite (p))
        return;
    // The record comes first, because applyDirectFilter() reads its values from there; the other
    // three filter setters work the same way.
    parameters.direct = p;
    applyDirectFilter();
}

void OrvelVerb::setRoomFilterParameters (const olv::HLShelfParameters& p)
{
    if (! finite (p))
        return;
    parameters.room = p;
    applyRoomFilter();
}

void OrvelVerb::setEarlyFilterParameters (const olv::HLShelfParameters& p)
{
    if (! finite (p))
        return;
    parameters.early.filter = p;
    applyEarlyFilter();
}

void OrvelVerb::setClusterFilterParameters (const olv::HLShelfParameters& p)
{
    if (! finite (p))
        return;
    parameters.cluster.filter = p;
    applyClusterFilter();
}

void OrvelVerb::setReverbGain (float dB)
{
    if (! finite (dB))
        return;
    // The record keeps decibels, which getState() reports; the ramp gets the linear factor, for
    // example 0.01 for -40 dB.
    parameters.reverbGain = dB;
    const float gain = amplitudeOf (dB);
    handOver ([&] (Pending& p) { p.gainSet[lateIndex] = true; p.gains[lateIndex] = gain; },
              [&] { applyGain (lateIndex, gain); });
}

//==============================================================================
// main thread: time structure

void OrvelVerb::updateEarlyDelays()
{
    const EarlyParameters& e = parameters.early;
    // The limits shape only the delays; the record keeps the values as set. A start of 20 with an
    // end of 10 gives the range 20 to 20, and a start of 150 gives 120 to 120, so high is never
    // below low.
    const float low = limit (e.start, 1.0f, orvelverb::earlyLimitMs);
    const float high = std::min (std::max (e.end, low), orvelverb::earlyLimitMs);
    const float distribution = limit (e.distribution, delgenMinDistribution, delgenMaxDistribution);
    const olv::Vector<float> delays = earlyDelgen.setMinMax (low, high, distribution);
    // The calling thread's own copy, from which updateTapGains() measures the spread; it has to be
    // in place before that call.
    earlyDelaysMs = delays;
    handOver ([&] (Pending& p) { Pending::copyInto (p.earlyDelays, delays); p.earlyDelaysSet = true; },
              [&] { applyDelays (0, delays); });
    // The gains depend on the spread of the new delays, so they are computed again after each
    // change of the set.
    updateTapGains();
}

void OrvelVerb::updateClusterDelays()
{
    const Parameters& r = parameters;
    // The cluster delays are the distance from the early times: with early 20 to 40 ms and cluster
    // 40 to 100 ms the range is 20 to 60, and adding the early times gives 40 and 100 back. A
    // cluster start before the early start gives a negative difference, which is raised to 1 ms.
    const float low = limit (r.cluster.start - r.early.start, 1.0f, orvelverb::clusterLimitMs);
    const float high = std::min (std::max (r.cluster.end - r.early.end, low), orvelverb::clusterLimitMs);
    const float distribution = limit (r.cluster.distribution, delgenMinDistribution, delgenMaxDistribution);
    const olv::Vector<float> delays = clusterDelgen.setMinMax (low, high, distribution);
    handOver ([&] (Pending& p) { Pending::copyInto (p.clusterDelays, delays); p.clusterDelaysSet = true; },
              [&] { applyDelays (1, delays); });
}

void OrvelVerb::updateReverbDelays()
{
    const Parameters& r = parameters;
    // Measured from the cluster start: a reverb start of 100 ms and a cluster start of 40 ms leave
    // a minimum of 60. A reverb start before the cluster start gives 0.
    const float minimum = limit (r.reverbStart - r.cluster.start, 0.0f, orvelverb::reverbMinimumLimitMs);
    // The density is the sum of the delays in seconds, held between 0.2 and 4: a density of 3 asks
    // for 3000 ms over the whole set.
    const float sum = limit (r.modalDensity, 0.2f, 4.0f) * 1000.0f;
    const float distribution = numInternals <= 8 ? 0.5f : 0.3f;
    // Computed here, on the calling thread, so that the audio thread only
    // copies the delays.
    const olv::Vector<float> delays = Reverb::delaysFromMinSum (reverbDelgen, minimum, sum, distribution, sampleRate);
    handOver ([&] (Pending& p) { Pending::copyInto (p.reverbDelays, delays); p.reverbDelaysSet = true; },
              [&] { applyDelays (2, delays); });
}

// Needs earlyDelaysMs to be current, since the spread comes from it. The shape alone can change
// too, and then the delays stay as they are.
void OrvelVerb::updateTapGains()
{
    const float spread = spreadAsTapsHoldIt (earlyDelaysMs, sampleRate);
    Early::computeTapGains (tapGains, numInternals, parameters.early.shape, spread, true, random);
    handOver ([&] (Pending& p) { Pending::copyInto (p.tapGains, tapGains); p.tapGainsSet = true; },
              [&] { Pending::copyInto (audioTapGains, tapGains); });
}

void OrvelVerb::setEarlyStart (float ms)
{
    if (! finite (ms))
        return;
    parameters.early.start = ms;
    updateEarlyDelays();
    // Cluster delays are taken relative to the early start, so moving that start changes them even
    // though no cluster value was set.
    updateClusterDelays();
}

void OrvelVerb::setEarlyEnd (float ms)
{
    if (! finite (ms))
        return;
    parameters.early.end = ms;
    updateEarlyDelays();
    updateClusterDelays();
}

void OrvelVerb::setEarlyDistribution (float value)
{
    if (! finite (value))
        return;
    parameters.early.distribution = value;
    updateEarlyDelays();
    updateClusterDelays();
}

void OrvelVerb::setEarlyWidth (float degrees)
{
    if (! finite (degrees))
        return;
    parameters.early.width = degrees;
    // The width enters where the left and right points are built, so every known position is sent
    // again. There is one early pair for all sources, and after this loop it lies around the last
    // source.
    for (unsigned i = 0; i < sourcePositions.size(); ++i)
        setSourcePosition (i, sourcePositions[i]);
}

void OrvelVerb::setEarlyShape (float value)
{
    if (! finite (value))
        return;
    parameters.early.shape = value;
    updateTapGains();
}

void OrvelVerb::setClusterStart (float ms)
{
    if (! finite (ms))
        return;
    parameters.cluster.start = ms;
    updateClusterDelays();
    // The cluster start is also the point from which the reverb's minimum delay is measured.
    updateReverbDelays();
}

void OrvelVerb::setClusterEnd (float ms)
{
    if (! finite (ms))
        return;
    parameters.cluster.end = ms;
    updateClusterDelays();
    updateReverbDelays();
}

void OrvelVerb::setClusterDistribution (float value)
{
    if (! finite (value))
        return;
    parameters.cluster.distribution = value;
    updateClusterDelays();
    updateReverbDelays();
}

void OrvelVerb::setReverbStart (float ms)
{
    if (! finite (ms))
        return;
    parameters.reverbStart = ms;
    updateReverbDelays();
}

void OrvelVerb::setModalDensity (float value)
{
    if (! finite (value))
        return;
    parameters.modalDensity = value;
    updateReverbDelays();
}

//==============================================================================
// main thread: decay and air

void OrvelVerb::setDecayValue (DecayIndex index, float value)
{
    // The order has to match DecayIndex, as in the values array of setReverbParameters(). Neither
    // the index nor the value is tested here; that function and processOscMessage() test the value
    // before calling.
    float* fields[6] = { &parameters.tr0, &parameters.trl, &parameters.trm,
                         &parameters.trh, &parameters.fl, &parameters.fh };
    *fields[index] = value;
    handOver ([&] (Pending& p) { p.decaySet[index] = true; p.decay[index] = value; },
              [&] { applyDecay (index, value); });
}

void OrvelVerb::setReverbParameters (const Reverb::DecayParameters& d, float gainDb)
{
    const float values[6] = { d.tr0, d.trl, d.trm, d.trh, d.fl, d.fh };
    // All seven numbers are tested before the first is set, so one NaN leaves the gain and the
    // whole decay unchanged.
    if (! finite (gainDb) || ! std::all_of (values, values + 6, [] (float v) { return finite (v); }))
        return;
    setReverbGain (gainDb);
    for (unsigned i = 0; i < 6; ++i)
        setDecayValue (static_cast<DecayIndex> (i), values[i]);
}

void OrvelVerb::setAirAbsorption (bool on)
{
    parameters.airAbsorption = on;
    handOver ([&] (Pending& p) { p.airSet = true; p.air = on; }, [&] { reverb.setAirEnabled (on); });
}

void OrvelVerb::setAirCutoff (float hz)
{
    if (! finite (hz))
        return;
    // Nothing goes into the parameter record: the cutoff in the state comes from
    // reportedAirCutoff, stored once the reverb has taken the value.
    handOver ([&] (Pending& p) { p.airCutoffSet = true; p.airCutoff = hz; }, [&] { applyAirCutoff (hz); });
}

void OrvelVerb::setInfinite (bool on)
{
    handOver ([&] (Pending& p) { p.infiniteSet = true; p.infinite = on; }, [&] { reverb.setInfinite (on); });
}

//==============================================================================
// main thread: positions

void OrvelVerb::setSourcePosition (unsigned index, const olv::Point3& position)
{
    // An index past the sources would write outside the tables, and a point
    // whose squared length overflows would give NaN gains: both ignored.
    if (! position.hasFiniteLength() || index >= sourcePositions.size())
        return;
    sourcePositions[index] = position;

    // Half the width, converted from degrees by pi/180. A width of 180 turns by 90 degrees each
    // way, so a source at (0, 1, 0) gets its left point near (-1, 0, 0) and its right point near
    // (1, 0, 0).
    const float a = parameters.early.width * 0.5f * 0.017453292f;
    const olv::Point3 left = turned (position, a);
    const olv::Point3 right = turned (position, -a);
    // The lower limit keeps the divisions below away from zero: a source at the origin counts as
    // 0.3 m away, which gives a room gain of about 3.33.
    const float d = limit (position.getDistance(), orvelverb::nearestDistance, orvelverb::farthestDistance);
    const float directTarget = 1.0f / (d * d);
    const float roomTarget = 1.0f / d;

    handOver (
        [&] (Pending& p)
        {
            // The record's slots are sized apart from sourcePositions, so the index is tested
            // against them as well.
            if (index < p.sourceSet.size())
            {
                p.sourceSet[index] = 1;
                p.sources[index] = position;
                p.directTargets[index] = directTarget;
                p.roomTargets[index] = roomTarget;
            }
            // Every source has its own slot, but the pair has just one: when several sources move
            // before the next block, the pair of the last call is used.
            p.pairSet = true;
            p.pair[0] = left;
            p.pair[1] = right;
        },
        [&]
        {
            applySource (index, position, directTarget, roomTarget);
            applyEarlyPair (left, right);
        });
}

void OrvelVerb::setSpeakersPositions (const olv::Point3Array& points)
{
    // One point that is not finite makes the whole set ignored, and this comes before the count is
    // looked at. A wrong number of finite points throws instead. Either way the old positions
    // stay.
    for (const olv::Point3& p : points)
        if (! p.isFinite())
            return;
    // The panners are changed directly, not through the pending record, so the engine lock has to
    // be held from the count test to the last call.
    ScopedEngineLock lock (*this);
    if (points.size() != speakerPositions.size())
        OLV_THROW ("cannot set the loudspeaker positions: " + std::to_string (points.size()) + " points for "
                   + std::to_string (speakerPositions.size()) + " outputs");
    std::copy (points.begin(), points.end(), speakerPositions.begin());
    if (directPanner != nullptr)
        directPanner->setSpeakersPositions (speakerPositions);
    if (earlyPanner != nullptr)
        earlyPanner->setSpeakersPositions (speakerPositions);
}

//==============================================================================
void OrvelVerb::completeTransitions()
{
    ScopedEngineLock lock (*this);
    // Waiting changes are taken first, so that they become the targets that everything below jumps
    // to.
    applyPending (true);
    dropKeptGains();
    // Each ramp gets its own target again, this time with the flag that makes it arrive at once.
    for (olv::Ramp* r : { &directGain, &earlyGain, &clusterGain, &reverbGain })
        r->setTarget (r->getTargetValue(), true);
    for (size_t i = 0; i < directDistanceGains.size(); ++i)
    {
        directDistanceGains[i].setTarget (directDistanceGains[i].getTargetValue(), true);
        roomDistanceGains[i].setTarget (roomDistanceGains[i].getTargetValue(), true);
    }
    for (unsigned f = 0; f < 4; ++f)
        filterOf (f).setParameters (appliedFilters[f], true);
    // The sets last given to the stages are repeated, so the targets stay the same and only the
    // glide ends.
    early.setDelays (appliedEarlyDelays, true);
    cluster.setDelays (appliedClusterDelays, true);
    reverb.setDelays (appliedReverbDelays, true);
    reverb.updateDecay (true);
    // The smaller of the two counts bounds the loop, since the panner's inputs and the source
    // table may differ in size.
    if (directPanner != nullptr)
        for (unsigned i = 0; i < directPanner->getNumInputs() && i < sourcePositions.size(); ++i)
            directPanner->setSourcePosition (i, sourcePositions[i], true, true);
    if (earlyPanner != nullptr)
    {
        earlyPanner->setSourcePosition (0, appliedPair[0], true, true);
        earlyPanner->setSourcePosition (1, appliedPair[1], true, true);
    }
}

} // namespace Vort
