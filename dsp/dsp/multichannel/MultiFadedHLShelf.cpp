/*
 * Runs one shelf per channel and avoids filter work where a shelf is flat at unit gain. A block
 * first passes the leading run of such channels straight through, then gives the rest to a path
 * that zeroes, scales or filters them in groups. Alongside, a change counter lets a caller keep
 * the answer that all channels are steady: changes add to it, and the audio side compares it with
 * the count of its last successful check. OSC edits start from channel 0's parameters and end on
 * every channel.
 */
#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"

#include "dsp/dsp/Formatters.h"

#include <cmath>

namespace olv
{
MultiFadedHLShelf::MultiFadedHLShelf (unsigned numChannels)
    : MultichannelProcessor<FadedHLShelf> (numChannels)
{
    for (FadedHLShelf* child : channels)
        child->crossfadeTime.store (30.0f);
    // The call made during base construction reached the base's empty hook, so the children still
    // lack their counter pointers here.
    numChannelsChanged();
    setParameters (HLShelfParameters(), false);
    clearState();
}

void MultiFadedHLShelf::numChannelsChanged()
{
    for (FadedHLShelf* child : channels)
    {
        child->setChangeCounter (&changes);
        child->setSharedChangeCounter (sharedChanges);
    }
    // Counted even when no filter changed: a new channel that is not connected makes a kept
    // "steady" answer wrong.
    noteChange();
}

void MultiFadedHLShelf::alsoCountChangesOn (std::atomic<std::uint32_t>* shared) noexcept
{
    // Stored as well as handed out, so that numChannelsChanged can give it to channels created
    // later.
    sharedChanges = shared;
    for (FadedHLShelf* child : channels)
        child->setSharedChangeCounter (shared);
    noteChange();
}

void MultiFadedHLShelf::setConnections (const short* counts)
{
    // The flags change before the count. The other way round, a block could check the old flags
    // under the new count and keep a stale answer.
    MultichannelProcessor<FadedHLShelf>::setConnections (counts);
    noteChange();
}

void MultiFadedHLShelf::setNumInlets (unsigned n)
{
    MultichannelProcessor<FadedHLShelf>::setNumInlets (n);
    noteChange();
}

void MultiFadedHLShelf::setNumOutlets (unsigned n)
{
    MultichannelProcessor<FadedHLShelf>::setNumOutlets (n);
    noteChange();
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline)) // keeps the kept read free of this frame
#endif
bool MultiFadedHLShelf::checkSteadyUnitGain() noexcept
{
    // The count first: a change after this read adds to it, so the next
    // block checks again.
    const std::uint32_t count = changes.load (std::memory_order_acquire);
    const bool steady = isSteadyUnitGain();
    // With the count at 6, a steady result keeps 6 and the next change makes the count 8, forcing
    // a new check. The value 1 never matches, because the count starts at 0 and moves in steps of
    // 2.
    keptSteady = steady ? count : 1u;
    return steady;
}

void MultiFadedHLShelf::setParameters (const HLShelfParameters& parameters, bool immediate)
{
    for (FadedHLShelf* child : channels)
        child->setParameters (parameters, immediate);
}

void MultiFadedHLShelf::process (float** outputs, float** inputs, unsigned n)
{
    // Connected unit-gain shelves at once, as long as they come: nothing in
    // place, otherwise a copy; the others from the first of them on.
    const unsigned numChannels = static_cast<unsigned> (channels.size());
    FadedHLShelf* const* children = channels.data();
    const std::uint16_t* inletConnected = analyzer.inletConnected.data();
    const std::uint16_t* outletConnected = analyzer.outletConnected.data();
    unsigned c = 0;
    for (; c < numChannels; ++c)
    {
        if (! isSteadyUnitGainAt (children, inletConnected, outletConnected, c))
            break;
        float* out = outputs[c];
        const float* in = inputs[c];
        if (out != in)
        {
            if (n != 1)
                VectorOps::copy (out, in, n);
            else
                out[0] = in[0];
        }
    }
    // With 4 channels and only channel 2 not steady, channels 0 and 1 are done by now and
    // processFrom handles 2 and 3.
    if (c < numChannels)
        processFrom (c, outputs, inputs, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline)) // keeps process's shortcut free of this frame
#endif
void MultiFadedHLShelf::processFrom (unsigned first, float** outputs, float** inputs, unsigned n) noexcept
{
    constexpr unsigned group = 16;
    FadedFilters<BiquadIPP>* filters[group];
    float* out[group];
    const float* in[group];
    unsigned count = 0;
    const unsigned numChannels = static_cast<unsigned> (channels.size());
    FadedHLShelf* const* children = channels.data();
    const std::uint16_t* inletConnected = analyzer.inletConnected.data();
    const std::uint16_t* outletConnected = analyzer.outletConnected.data();
    for (unsigned c = first; c < numChannels; ++c)
    {
        // The child is not run at all here, so its filter state does not advance while the channel
        // is disconnected.
        if (inletConnected[c] == 0 || outletConnected[c] == 0)
        {
            VectorOps::zero (outputs[c], n);
            continue;
        }
        // A flat shelf is a copy (nothing in place) or a product at once.
        if (children[c]->processSteadyGain (outputs[c], inputs[c], n))
            continue;
        // Only queued here, so outputs are not written strictly in channel order: if channel 0
        // needs filtering and channel 1 is disconnected, output 1 is zeroed before filter 0 runs.
        filters[count] = children[c];
        out[count] = outputs[c];
        in[count] = inputs[c];
        // A full group is run at once so the arrays cannot overflow: 40 channels that all need
        // filtering go as 16, 16 and, after the loop, 8.
        if (++count == group)
        {
            FadedFilters<BiquadIPP>::processChannels (filters, out, in, count, n);
            count = 0;
        }
    }
    if (count > 0)
        FadedFilters<BiquadIPP>::processChannels (filters, out, in, count, n);
}

bool MultiFadedHLShelf::processOscMessage (const OSCMessage& message, int& origin)
{
    if (processBaseOscMessage (message, origin))
        return true;
    if (channels.empty())
        return false;
    if (message.matchesWithType ("/crossfadetime", 'n'))
    {
        const float ms = message[0].getFloat();
        // NaN and infinities are refused before any channel is written; a finite -5 is accepted
        // and stored as 0.
        if (! std::isfinite (ms))
            return false;
        for (FadedHLShelf* child : channels)
            child->crossfadeTime.store (ms < 0.0f ? 0.0f : ms);
        return true;
    }
    // Working on a copy leaves the channels untouched when the message is refused. A "/Gl" message
    // alters one value of the copy, but channel 0's other five values go to every channel with it.
    HLShelfParameters copy = channels[0]->getParameters();
    if (! copy.processOscMessage (message))
        return false;
    setParameters (copy, false);
    return true;
}

OSCBundle MultiFadedHLShelf::getState() const
{
    OSCBundle state;
    // In OSC, time tag 1 means "immediately".
    state.setTimeTag (1);
    state.addBundle (getDspState());
    if (! channels.empty())
    {
        // Channel 0 speaks for all here, though a channel added later may still have another
        // crossfade time.
        state.addMessage (OscPatternAddress ("/crossfadetime"), channels[0]->crossfadeTime.load());
        state.addMessage (channels[0]->getParameters().toOscMessage());
    }
    return state;
}

Vector<std::string> MultiFadedHLShelf::getStatusLines() const
{
    Vector<std::string> lines;
    if (channels.empty())
        return lines;
    const HLShelfParameters& p = channels[0]->getParameters();
    lines.push_back ("G0 = " + formatDecibels (p.G0, 2, true) + ", Gl = " + formatDecibels (p.Gl, 2, true)
                     + ", Gm = " + formatDecibels (p.Gm, 2, true) + ", Gh = " + formatDecibels (p.Gh, 2, true)
                     + ", fl = " + formatSampleRate (p.fl, true) + ", fh = " + formatSampleRate (p.fh, true));
    return lines;
}

} // namespace olv
