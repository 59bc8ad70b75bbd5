// The late stage's steady blocks through the lane kernel (ReverbLanes).
#include "space/reverb/Reverb.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
bool Reverb::processSteady (float** out, float** in, unsigned n) noexcept
{
    const unsigned numLines = static_cast<unsigned> (lines.size());
    if (n > steadyBlockLimit || ! reverblanes::isAvailable() || numLines < 2
        || numLines > reverblanes::maximumLines || inputGain.isRamping()
        || inputGain.getCurrentValue() != inputGain.getTargetValue()
        || (mixer.getMode() == Shuffle::hadamard
            && mixer.getHadamardOrdering() != olv::FastHadamardTransform::natural))
        return false;
    // Read before the checks: a change made while they run is seen next block.
    const uint32_t seen = changes.load (std::memory_order_acquire);
    const unsigned maxSub = getSubBlockLength();
    bool keepable = reverblanes::canKeep (steadyFrame);
    reverblanes::Frame& f = steadyFrame;
    const bool air = airEnabled;
    f.air = air;
    // The samples from the first positions before the first line wraps.
    uint64_t room = ~uint64_t { 0 };
    // The tables once (the frame's stores could alias them).
    olv::FadedFilters<olv::BiquadIPP>* const* decayTable = decayShelves.data();
    olv::FadedFilters<olv::BiquadIPP>* const* airTable = airShelves.data();
    const std::unique_ptr<olv::TapOutEconomy>* tapTable = taps.data();
    const std::unique_ptr<olv::Delay>* lineTable = lines.data();
    for (unsigned c = 0; c < numLines; ++c)
    {
        olv::BiquadIPP* shelf = decayTable[c]->getIdleSteadyFilter();
        olv::BiquadIPP* airShelf = air ? airTable[c]->getIdleSteadyFilter() : nullptr;
        float d = 0.0f;
        if (shelf == nullptr || shelf->isGainOnly() || (air && (airShelf == nullptr || airShelf->isGainOnly()))
            || ! tapTable[c]->getSteadyNearestDelay (d) || ! (d >= 4.0f))
            return false;
        f.decayTaps[c] = shelf->getTaps();
        f.decayStates[c] = shelf->getStates();
        if (air)
        {
            f.airTaps[c] = airShelf->getTaps();
            f.airStates[c] = airShelf->getStates();
        }
        // As the block path does before it reads: the window, then the read.
        olv::Delay& line = *lineTable[c];
        line.widenWindowIfAsked();
        const uint64_t w = line.getWriteIndex(), mask = line.getMask();
        ReadPosition& cached = readPositions[c];
        f.lines[c] = &line;
        f.ring[c] = line.getRing();
        f.mask[c] = mask;
        f.writePosition[c] = w;
        // The read position follows from (write index, delay, window): the
        // last block's end is this one's start unless one of them moved.
        uint64_t r = cached.read;
        if (d != cached.delay || w != cached.write || mask != cached.mask)
        {
            r = line.getNearestReadPosition (d);
            cached.delay = d;
            // A delay of a whole sample and a half rounds to the even
            // position once per sub-block: a block read in one piece differs
            // when the sub-blocks are odd, and the next block may not reuse
            // this one's end (never kept for such a delay).
            if (olv::Delay::isNearestTie (d))
            {
                cached.delay = -1.0f;
                keepable = false;
                if (n > maxSub && (maxSub & 1u) != 0)
                    return false;
            }
        }
        f.readPosition[c] = r;
        f.read[c] = f.ring[c] + r;
        f.mixedWrite[f.permutation[c]] = f.ring[c] + w;
        room = std::min (room, std::min (mask + 1 - r, mask + 1 - w));
    }
    f.piece = std::min<uint64_t> (n, room);
    const float g = inputGain.getCurrentValue();
    f.g = g;
    f.invG = 1.0f / g;
    reverblanes::run (f, out, in, n);
    inputGain.advance (n);
    for (unsigned c = 0; c < numLines; ++c)
    {
        const uint64_t mask = f.mask[c];
        ReadPosition& cached = readPositions[c];
        cached.read = (f.readPosition[c] + n) & mask;
        cached.write = (f.writePosition[c] + n) & mask;
        cached.mask = mask;
        lines[c]->setWriteIndex (cached.write);
    }
    lastSubBlocks = (n + maxSub - 1) / maxSub;
    if (keepable && n <= room && n > 0)
    {
        reverblanes::keep (f);
        reverblanes::keepChannels (f, out, in, room);
        kept = true;
        keptChanges = seen;
        f.offset = n;
        keptEnd = room;
        keptSubBlock = maxSub;
    }
    return true;
}

void Reverb::processKept (float** out, float** in, unsigned n) noexcept
{
    reverblanes::Frame& f = steadyFrame;
    reverblanes::runKept (f, out, in, n, f.offset);
    f.offset += n;
    reverblanes::moveWriteIndices (f);
    lastSubBlocks = n <= keptSubBlock ? 1u : (n + keptSubBlock - 1) / keptSubBlock;
    lastBlockSteady = true;
}

void Reverb::dropKept() noexcept
{
    kept = false;
    const reverblanes::Frame& f = steadyFrame;
    for (unsigned c = 0; c < f.numLines; ++c)
    {
        ReadPosition& cached = readPositions[c];
        cached.read = (f.readPosition[c] + f.offset) & f.mask[c];
        cached.write = (f.writePosition[c] + f.offset) & f.mask[c];
        cached.mask = f.mask[c];
    }
}

} // namespace Vort
