#pragma once

#include "dsp/dsp/InletsOutletsConnectionsStatus.h"

namespace olv
{
/** The automute analysis: a connected inlet that has received at least
    `thresholdSamples` consecutive zero samples counts as inactive, until its
    next non-zero sample (a NaN counts as non-zero). The silence counters
    saturate at the threshold and survive switching automute off and on.
    Automute never mutes a processor: it only feeds `isInletActive`.

    The attack time is in seconds; the threshold is counted at the analyser's
    sample rate (Hz), which follows the processor's rate.
    Thread: settings on the main thread; `analyse` on the audio thread. */
class InletsActivityAnalyzer : public InletsOutletsConnectionsStatus
{
public:
    /** Every inlet connected and active, automute off, attack 20 s at 44100 Hz. */
    InletsActivityAnalyzer (unsigned numInlets, unsigned numOutlets);

    /** Resizes the activity flags and counters to n. Allocates. */
    void numInletsChanged (unsigned n) override;

    /** Every counter to 0, every inlet active. */
    void reset() override;

    /** seconds <= 0 switches automute off keeping the attack; a positive time
        switches it on with the time clamped to 1..500 s and recomputes the
        threshold. A time that is not finite changes nothing. */
    void setAttack (float seconds) noexcept;

    /** Switches automute on or off without touching the attack. */
    void setActive (bool on) noexcept { active = on; }

    /** Sets the rate (Hz) the threshold is counted at, recomputing it when the
        rate changes. Never allocates. */
    void setSampleRate (float rate) noexcept;

    /** Analyses one block of n samples on each inlet (see the class comment).
        Thread: audio; never allocates. */
    void analyse (float** inputs, unsigned n) noexcept;

    Vector<std::uint16_t> inletActive;
    Vector<std::uint64_t> silentSamples;
    float sampleRate = 44100.0f;
    bool active = false;
    float attackSeconds = 20.0f;
    std::uint64_t thresholdSamples = 882000;

private:
    void updateThreshold() noexcept;
};

} // namespace olv
