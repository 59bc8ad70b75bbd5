#pragma once

#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/dsp/multichannel/MultichannelProcessor.h"

#include <atomic>
#include <cstdint>

namespace olv
{
/** A crossfaded shelving filter runs one channel without accumulating. */
template <>
struct MultichannelChild<FadedHLShelf>
{
    static void process (FadedHLShelf& child, float* output, const float* input, unsigned n) noexcept
    {
        child.processChannel (output, input, n, false);
    }
};

/** One crossfaded three-band shelving filter per channel, with a 30 ms
    crossfade for the channels built by the constructor (channels added
    later keep the 5 ms of a new filter until "/crossfadetime" sets all).

    OSC: the generic and `/dsp` addresses, "/crossfadetime" (n, ms, below 0
    gives 0), then "/params" (six numbers) and "/G0", "/Gl", "/Gm", "/Gh",
    "/fl", "/fh" (one number) applied to a copy of channel 0's parameters and
    crossfaded into every channel. Without channels those are refused, the
    state is the `/dsp` bundle alone and the status is empty. */
class MultiFadedHLShelf : public MultichannelProcessor<FadedHLShelf>
{
public:
    /** numChannels filters at 0, 0, 0, 0, 250, 4000 with a 30 ms crossfade. */
    explicit MultiFadedHLShelf (unsigned numChannels);

    /** The same parameters on every channel, crossfaded unless immediate.
        Throws olv::Exception for a value that is not finite. */
    void setParameters (const HLShelfParameters& parameters, bool immediate);

    /** As the base: child c on channel c when inlet and outlet c are
        connected, otherwise output c zeroed; the connected channels go
        through FadedFilters::processChannels together. Thread: audio. */
    void process (float** outputs, float** inputs, unsigned n) override;

    /** True when every channel is connected (inlet and outlet) and its
        shelf flat with unit gain, nothing due: process would copy each input
        to its output (nothing in place) and change no state, so a caller
        may skip the call. A few reads per channel. Thread: audio. */
    bool isSteadyUnitGain() const noexcept
    {
        const unsigned numChannels = static_cast<unsigned> (channels.size());
        for (unsigned c = 0; c < numChannels; ++c)
            if (! isSteadyUnitGainAt (channels.data(), analyzer.inletConnected.data(),
                                      analyzer.outletConnected.data(), c))
                return false;
        return true;
    }

    /** isSteadyUnitGain, kept: true at the cost of one read while nothing
        has changed since a check found it true (the filters' changes, the
        channel count, the connections and the counts of inlets and outlets
        each add to a change counter; a fade ends only inside process, which
        a caller runs while this is false). Otherwise the check again.
        Thread: audio. */
#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((always_inline))
#endif
    bool isSteadyUnitGainKept() noexcept
    {
        return changes.load (std::memory_order_acquire) == keptSteady || checkSteadyUnitGain();
    }

    /** True while the answer isSteadyUnitGainKept kept still holds (one
        read, nothing checked again); false says nothing: ask that. */
#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((always_inline))
#endif
    bool hasKeptSteadyUnitGain() const noexcept { return changes.load (std::memory_order_acquire) == keptSteady; }

    /** Channel c connected (inlet and outlet) and its shelf flat with unit
        gain, nothing due, from the channel table and the connection flags. */
    static bool isSteadyUnitGainAt (FadedHLShelf* const* children, const std::uint16_t* inletConnected,
                                    const std::uint16_t* outletConnected, unsigned c) noexcept
    {
        return inletConnected[c] != 0 && outletConnected[c] != 0 && children[c]->isSteadyUnitGainNow();
    }

    /** Also counts every change of this shelf and of its channels on
        `shared` (which outlives this shelf; null: none), so that an owner of
        several shelves reads one count for all of them: it reads the count,
        asks each shelf, and trusts the answers while the count stays. A
        change. Thread: main, while no block runs. */
    void alsoCountChangesOn (std::atomic<std::uint32_t>* shared) noexcept;

    /** Points the children at the change counters; a change. */
    void numChannelsChanged() override;

    /** As the base; each is a change (isSteadyUnitGainKept). */
    void setConnections (const short* counts) override;
    void setNumInlets (unsigned n) override;
    void setNumOutlets (unsigned n) override;

    bool processOscMessage (const OSCMessage& message, int& origin) override;

    /** The `/dsp` bundle, "/crossfadetime" and "/params" of channel 0. */
    OSCBundle getState() const override;

    /** "G0 = 0 dB, Gl = 0 dB, Gm = 0 dB, Gh = 0 dB, fl = 250 Hz, fh = 4 kHz"
        from channel 0; none without channels. */
    Vector<std::string> getStatusLines() const override;

private:
    /** process from channel `first` on: flat shelves at once, the others
        through FadedFilters::processChannels in groups. */
    void processFrom (unsigned first, float** outputs, float** inputs, unsigned n) noexcept;

    /** isSteadyUnitGain from the counter read first: kept when true. */
    bool checkSteadyUnitGain() noexcept;

    /** Adds 2 after a change (release: a reader of the new count sees it),
        to the shared count too. */
    void noteChange() noexcept
    {
        changes.fetch_add (2, std::memory_order_release);
        if (sharedChanges != nullptr)
            sharedChanges->fetch_add (2, std::memory_order_release);
    }

    /** Even; every change adds 2 (the filters' own through their pointer). */
    std::atomic<std::uint32_t> changes { 0 };
    /** The count at the last check that found the shelves steady at unit
        gain; odd (never a count) while none holds. Audio thread. */
    std::uint32_t keptSteady = 1;
    /** The owner's count of several shelves' changes (alsoCountChangesOn), or null. */
    std::atomic<std::uint32_t>* sharedChanges = nullptr;
};

} // namespace olv
