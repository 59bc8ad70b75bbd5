#pragma once

#include "dsp/dsp/AudioProcessorBase.h"
#include "dsp/dsp/InletsActivityAnalyzer.h"

namespace olv
{
/** A processor base with the host's connection flags and the automute
    analysis (`InletsActivityAnalyzer`): which inlets and outlets are
    connected, and which connected inlets have been silent long enough to
    count as inactive. The analyser follows the processor's sample rate.

    Thread: the setters on the main thread (engine lock); the queries on both. */
class AudioProcessorWithAutoMute : public AudioProcessorBase
{
public:
    /** All inlets and outlets connected and active, automute off, attack 20 s. */
    AudioProcessorWithAutoMute (unsigned numInputs, unsigned numOutputs);

    ~AudioProcessorWithAutoMute() override;

    // The three flag reads are final and inline: the processors call them
    // for each channel of every block, and through a processor of a derived
    // class the call is a read of the flag.

    /** Inlet i and outlet i both flagged connected. */
    bool isInletAndOutletConnected (int i) const final
    {
        return analyzer.inletConnected[static_cast<std::size_t> (i)] != 0
               && analyzer.outletConnected[static_cast<std::size_t> (i)] != 0;
    }

    /** Outlet i flagged connected. */
    bool isOutletConnected (int i) const final
    {
        return analyzer.outletConnected[static_cast<std::size_t> (i)] != 0;
    }

    /** Inlet i flagged active (with automute off: connected). */
    bool isInletActive (int i) const final
    {
        return analyzer.inletActive[static_cast<std::size_t> (i)] != 0;
    }

    /** Some outlet flagged connected; false without outlets. */
    bool isAnyOutletConnected() const override;

    /** Resizes the inlet state when n differs (all connected and active). */
    void setNumInlets (unsigned n) override;

    /** Resizes the outlet flags when n differs, all connected. */
    void setNumOutlets (unsigned n) override;

    /** The automute analysis of the block. Thread: audio. */
    void analyseInlets (float** inputs, unsigned n) override;

    /** The host's connection counts: numInputs entries for the inlets, then
        numOutputs for the outlets; a count above 0 means connected.
        Thread: main, takes the engine lock. */
    virtual void setConnections (const short* counts);

    /** Switches automute on or off, keeping the attack. */
    virtual void setAutoMuteActive (bool on);

    /** seconds <= 0 switches automute off (keeping the attack); a positive time
        switches it on with the time clamped to 1..500 s. A time that is not
        finite changes nothing. */
    virtual void setAutoMuteAttack (float seconds);

    /** Every inlet and every outlet connected (true with none). */
    bool areAllConnected() const;

    /** The connection and activity state. */
    const InletsActivityAnalyzer& getAnalyzer() const noexcept { return analyzer; }

protected:
    InletsActivityAnalyzer analyzer;
};

} // namespace olv
