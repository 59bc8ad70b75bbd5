// The engine's block: process and its paths (the lean one-sample pass,
// the chunk, the pieces) and the kept block gains.

#include "space/reverb/OrvelVerb.h"

#include "dsp/math/VectorOps.h"
#include "space/reverb/EngineMix.h"
#include "space/reverb/OrvelVerbInternal.h"

#include <algorithm>
#include <cstring>

namespace Vort
{
namespace
{
using orvelverb::maximumCount;
} // namespace

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline)) // process reaches it by a jump, without a frame of its own
#endif
void OrvelVerb::processSample (float** outputs, float** inputs) noexcept
{
    // processChunk for n = 1 with the kept gains and the shelves skipped: the
    // same operations on each sample in the same order, without the tables
    // and the block loops. (The counts are the configured ones, at most 64.)
    using namespace enginemix;
    const unsigned numSources = numInputs;
    float** sources = work.sources;
    float** room = work.room;
    if (ORVEL_ENGINEMIX_USUAL (numSources == 1))
    {
        const float x = inputs[0][0];
        const float a = 0.0f;
        room[0][0] = a + x * kept.sends[0];
        sources[0][0] = x * kept.directs[0];
    }
    else
    {
        float a = 0.0f;
        for (unsigned s = 0; s < numSources; ++s)
        {
            const float x = inputs[s][0];
            a = a + x * kept.sends[s];
            sources[s][0] = x * kept.directs[s];
        }
        room[0][0] = a;
    }

    const float** taps = tapViews.data();
    float** clustered = work.clustered;
    float** lateChannels = work.late;
    early.processInPlace (taps, work.taps, room, 1);
    cluster.process (clustered, const_cast<float**> (taps), 1);
    reverb.process (lateChannels, clustered, 1);

    const unsigned numSpeakers = numOutputs; // read here: nothing to keep across the stages
    if (ORVEL_ENGINEMIX_USUAL (numSpeakers == 2))
    {
        outputs[0][0] = 0.0f;
        outputs[1][0] = 0.0f;
    }
    else
        for (unsigned j = 0; j < numSpeakers; ++j)
            outputs[j][0] = 0.0f;
    directPanner->processAccumulate (outputs, sources, 1);

    // Eight internal channels (the usual count) fold and mix unrolled.
    const bool eight = ORVEL_ENGINEMIX_USUAL (numInternals == 8);
    float** pair = work.pair;
    if (eight)
        weightAndFoldOneSample<8> (pair[0], pair[1], taps, audioTapGains.data(), kept.early);
    else
        weightAndFoldTaps (pair, taps, audioTapGains.data(), numInternals, kept.early, 1);
    earlyPanner->processAccumulate (outputs, pair, 1);

    float** mixed = work.mixed;
    if (ORVEL_ENGINEMIX_USUAL (work.samples == 1 && eight))
        mixScaledPairFixedAligned<8> (mixed[0], clustered[0], kept.mixLanes, lateChannels[0], kept.mixLanes + 4);
    else if (work.samples == 1)
        mixScaledPair (mixed[0], clustered[0], kept.cluster, lateChannels[0], kept.late, numInternals);
    else
        for (unsigned c = 0; c < numInternals; ++c)
            mixed[c][0] = clustered[c][0] * kept.cluster + lateChannels[c][0] * kept.late;
    diffusePanner->processAccumulate (outputs, mixed, 1);
}

ORVEL_ENGINEMIX_INLINE bool OrvelVerb::keepLeanShelves() noexcept
{
    // The count first: a change after this read adds to it, so the next
    // block asks again.
    const std::uint32_t count = shelfChanges.load (std::memory_order_acquire);
    const bool lean = kept.valid && leanPathsEnabled && directFilter.hasKeptSteadyUnitGain()
                      && roomFilter.hasKeptSteadyUnitGain() && earlyFilter.hasKeptSteadyUnitGain()
                      && clusterFilter.hasKeptSteadyUnitGain();
    leanShelves = lean ? count : 1u;
    // The lanes of the mix from the kept gains, which stay while the key does.
    for (unsigned i = 0; i < 4; ++i)
    {
        kept.mixLanes[i] = kept.cluster;
        kept.mixLanes[4 + i] = kept.late;
    }
    return lean;
}

ORVEL_ENGINEMIX_INLINE void OrvelVerb::processChunkOrPieces (float** outputs, float** inputs, unsigned n)
{
    // The host's block in one chunk, without the frame of the pieces.
    if (n <= work.chunk && configured && numInputs == directDistanceGains.size()
        && numOutputs == directPanner->getNumOutputs())
        processChunk (outputs, inputs, 0, n);
    else
        processPieces (outputs, inputs, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline))
#endif
void OrvelVerb::processSampleAskingShelves (float** outputs, float** inputs)
{
    // The lean chunk when the gains are kept and each shelf still keeps its
    // answer (a shelf whose kept answer is gone is asked again by
    // processChunk, the gains are taken again there).
    if (keepLeanShelves())
        processSample (outputs, inputs);
    else
        processChunkOrPieces (outputs, inputs, 1);
}

ORVEL_ENGINEMIX_INLINE void OrvelVerb::processTaken (float** outputs, float** inputs, unsigned n)
{
    // One sample with the gains kept (so the counts are the configured ones)
    // and every shelf a copy: the lean chunk. All of it is one compare while
    // no shelf changed and the gains stay kept (dropKeptGains clears the
    // key), and asked again otherwise.
    if (n == 1)
    {
        if (shelfChanges.load (std::memory_order_acquire) == leanShelves)
            processSample (outputs, inputs);
        else
            processSampleAskingShelves (outputs, inputs);
    }
    else
        processChunkOrPieces (outputs, inputs, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline))
#endif
void OrvelVerb::processAfterPending (float** outputs, float** inputs, unsigned n)
{
    applyPendingChanges (false);
    processTaken (outputs, inputs, n);
}

void OrvelVerb::process (float** outputs, float** inputs, unsigned n)
{
    // applyPending (false) as a tail call: no frame before the path is known.
    if (pendingDirty.load (std::memory_order_acquire))
        processAfterPending (outputs, inputs, n);
    else
        processTaken (outputs, inputs, n);
}

void OrvelVerb::processPieces (float** outputs, float** inputs, unsigned n)
{
    // Counts changed behind configure's back (the base's setNumInputs and
    // setNumOutputs are public) would send the panners past the host's
    // vectors: such blocks are silent.
    const bool countsAsConfigured = configured && numInputs == directDistanceGains.size()
                                    && numOutputs == directPanner->getNumOutputs();
    if (! countsAsConfigured)
    {
        for (unsigned c = 0; c < numOutputs; ++c)
            olv::VectorOps::zero (outputs[c], n);
        return;
    }
    const unsigned chunk = work.chunk;
    for (unsigned offset = 0; offset < n;)
    {
        const unsigned m = std::min (chunk, n - offset);
        processChunk (outputs, inputs, offset, m);
        offset += m;
    }
}


bool OrvelVerb::gainRampsAtRest() const noexcept
{
    const auto atRest = [] (const olv::Ramp& r)
    {
        const float value = r.getCurrentValue();
        const float target = r.getTargetValue();
        uint32_t a, b;
        std::memcpy (&a, &value, sizeof (a));
        std::memcpy (&b, &target, sizeof (b));
        return ! r.isRamping() && a == b;
    };
    for (const olv::Ramp* r : { &directGain, &earlyGain, &clusterGain, &reverbGain })
        if (! atRest (*r))
            return false;
    for (std::size_t i = 0; i < directDistanceGains.size(); ++i)
        if (! atRest (directDistanceGains[i]) || ! atRest (roomDistanceGains[i]))
            return false;
    return true;
}

void OrvelVerb::takeGains (unsigned numSources, unsigned n) noexcept
{
    using namespace enginemix;
    static_assert (maximumCount <= KeptGains::capacity, "a send for every source");
    // Ramps resting on their targets give their targets and stay there (a
    // block steps none of them): the next blocks take the same products
    // until a ramp is touched. (A ramp that ends in this block gives its
    // value before the step: the products hold for this block only.)
    const bool atRest = gainRampsAtRest();
    const float k = internalScale;
    const float s = sourceScale;
    // Each gain is read, then stepped by the block: the block uses the value before the step.
    const float direct = takeBlockGain (directGain, n);
    const float earlyValue = takeBlockGain (earlyGain, n);
    const float clusterValue = takeBlockGain (clusterGain, n);
    const float late = takeBlockGain (reverbGain, n);
    const float Gd = direct * s * k;
    kept.early = earlyValue * k;
    kept.cluster = clusterValue * k;
    kept.late = late * k;
    for (unsigned i = 0; i < numSources; ++i)
        kept.sends[i] = takeBlockGain (roomDistanceGains[i], n);
    for (unsigned i = 0; i < numSources; ++i)
        kept.directs[i] = takeBlockGain (directDistanceGains[i], n) * Gd;
    kept.valid = atRest;
}

void OrvelVerb::processChunk (float** outputs, float** inputs, unsigned offset, unsigned n)
{
    using namespace enginemix;
    const unsigned numSources = std::min (numInputs, maximumCount);
    const unsigned numSpeakers = std::min (numOutputs, maximumCount);
    float** in = inputs;
    float** out = outputs;
    if (offset != 0)
    {
        in = inputTable.data();
        out = outputTable.data();
        for (unsigned i = 0; i < numSources; ++i)
            in[i] = inputs[i] + offset;
        for (unsigned j = 0; j < numSpeakers; ++j)
            out[j] = outputs[j] + offset;
    }

    if (! kept.valid)
        takeGains (numSources, n);
    const float Ge = kept.early;
    const float Gc = kept.cluster;
    const float Gr = kept.late;

    // A shelf that is a copy (flat at unit gain, nothing due) is skipped:
    // the direct path reads the inputs where it would read its copy, the
    // shelves in place have nothing to do.
    const bool skip = leanPathsEnabled;
    float** sources = work.sources;
    const float* const* direct = in;
    if (! (skip && directFilter.isSteadyUnitGainKept()))
    {
        directFilter.process (sources, in, n);
        direct = sources;
    }

    float** room = work.room;
    sumSends (room[0], direct, kept.sends, numSources, n);
    if (! (skip && roomFilter.isSteadyUnitGainKept()))
        roomFilter.process (room, room, n);
    // The direct gains before the outputs are cleared (they may be the inputs).
    for (unsigned i = 0; i < numSources; ++i)
    {
        if (n == 1)
            sources[i][0] = direct[i][0] * kept.directs[i];
        else
            scale (sources[i], direct[i], kept.directs[i], n);
    }

    // The taps are read in place where they lie in one piece of the early
    // lines; the cluster and the pair only read them.
    const float** taps = tapViews.data();
    float** clustered = work.clustered;
    float** lateChannels = work.late;
    early.processInPlace (taps, work.taps, room, n);
    cluster.process (clustered, const_cast<float**> (taps), n);
    reverb.process (lateChannels, clustered, n);

    zeroChannels (out, numSpeakers, n);
    directPanner->processAccumulate (out, sources, n);

    // numInternals is 2..16 once configured.
    float** pair = work.pair;
    weightAndFoldTaps (pair, taps, audioTapGains.data(), numInternals, Ge, n);
    if (! (skip && earlyFilter.isSteadyUnitGainKept()))
        earlyFilter.process (pair, pair, n);
    earlyPanner->processAccumulate (out, pair, n);

    // A chunk that fills the buffers takes each mix as one run over the
    // channels, which lie one after another in an AudioBuffer.
    float** mixed = work.mixed;
    const bool whole = n == work.samples;
    if (whole)
        scale (mixed[0], clustered[0], Gc, numInternals * n);
    else
        scaleChannels (mixed, clustered, Gc, numInternals, n);
    if (! (skip && clusterFilter.isSteadyUnitGainKept()))
        clusterFilter.process (mixed, mixed, n);
    if (whole)
        addScaled (mixed[0], lateChannels[0], Gr, numInternals * n);
    else
        addScaledChannels (mixed, lateChannels, Gr, numInternals, n);
    diffusePanner->processAccumulate (out, mixed, n);
}

} // namespace Vort
