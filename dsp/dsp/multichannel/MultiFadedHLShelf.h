#pragma once

#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/dsp/multichannel/MultichannelProcessor.h"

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

    /** Channel c connected (inlet and outlet) and its shelf flat with unit
        gain, nothing due, from the channel table and the connection flags. */
    static bool isSteadyUnitGainAt (FadedHLShelf* const* children, const std::uint16_t* inletConnected,
                                    const std::uint16_t* outletConnected, unsigned c) noexcept
    {
        return inletConnected[c] != 0 && outletConnected[c] != 0 && children[c]->isSteadyUnitGainNow();
    }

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
};

} // namespace olv
