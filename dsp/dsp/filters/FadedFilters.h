#pragma once

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/filters/BiquadIPP.h"
#include "dsp/dsp/filters/CascadeIPP.h"
#include "dsp/dsp/filters/CoefficientHandOver.h"
#include "dsp/dsp/filters/Crossfade.h"
#include "dsp/dsp/filters/Fir.h"
#include "dsp/dsp/filters/FirstOrder.h"
#include "dsp/math/VectorOps.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

namespace olv
{
/** Two filters of one kind, of which the active one produces the output while
    the idle one receives new coefficients; after a preparation block in which
    the idle filter runs silently on the same input, the output crossfades to
    it over `crossfadeTime` ms with the crossfade law `type`.

    States: 0 A active, 1 B active, 2 preparing A -> B, 3 fading A -> B,
    4 preparing B -> A, 5 fading B -> A. A change given without the immediate
    flag is taken at the start of the next block (during a fade it stays
    pending until the fade has ended); an immediate change, or any change with
    `crossfadeTime` <= 0, switches to the newly loaded filter at once.

    Threads: the gradual setters may run on any thread while the audio thread
    processes; they publish complete lists without a lock (newest wins).
    Immediate loads and the count changes take the engine lock.
    `processChannel` runs on the audio thread and never allocates; blocks
    longer than the scratch buffers are processed in pieces. */
template <typename T>
class FadedFilters : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** The law (null: linear), a pending list of `pendingLength` zeros and the
        two filters built from `args`. Allocates. */
    template <typename... Args>
    FadedFilters (const Crossfade::Type* crossfadeType, size_t pendingLength, Args&&... args);

    ~FadedFilters() override = default;

    // ===== any thread ========================================================

    /** Publishes as many floats as the pending list holds, in T's coefficient
        order; with `immediate` the change is loaded at once (engine lock).
        Throws olv::Exception "invalid filter parameter" for a value that is
        not finite, changing nothing. */
    void setCoefficients (const float* coefficients, bool immediate);

    /** The fade length in ms; owners write it at any time. */
    std::atomic<float> crossfadeTime { 5.0f };

    /** The crossfade law. Thread: main, between blocks. */
    Crossfade::Type type = Crossfade::linear;

    /** A counter to which every change taken from outside a block adds 2,
        once the change is made: a list published or loaded
        (setCoefficients), the rate, the block size, clearing. An owner that
        keeps a conclusion drawn from this filter's state (a steady unit
        gain) reads the counter before it checks, and trusts the conclusion
        while the counter stays. Null (the default): none. Thread: main,
        while no block runs. */
    void setChangeCounter (std::atomic<uint32_t>* counter) noexcept { changeCounter = counter; }
    /** A second counter that every change adds 2 to as well (after the
        first), shared by the owner with other filters so that one read of
        it covers them all. Null (the default): none. Thread: main, while
        no block runs. */
    void setSharedChangeCounter (std::atomic<uint32_t>* counter) noexcept { sharedChangeCounter = counter; }

    // ===== audio thread ======================================================

    /** One block of one channel: takes pending coefficients, then the steady
        filter, the preparation or the fade; with `accumulate` the result is
        added to output. output may be input. */
    void processChannel (float* output, const float* input, unsigned n, bool accumulate) noexcept;

    /** processChannel (outputs[c], inputs[c], n, false) of filters[c] for
        every channel c, with the same results to the bit. For biquads, the
        channels whose filter runs one steady recursive section (no
        preparation or fade) go through filterkernels::runSections together.
        outputs[c] may be inputs[c]. Thread: audio; never allocates. */
    static void processChannels (FadedFilters* const* filters, float* const* outputs, const float* const* inputs,
                                 unsigned numChannels, unsigned n) noexcept;

    /** Two filters per channel in series: processChannels with `first`,
        then processChannels with `second` on its output, to the bit. The
        channels whose two filters both run one steady recursive section go
        through filterkernels::runSectionPairs. Thread: audio; never allocates. */
    static void processChannelPairs (FadedFilters* const* first, FadedFilters* const* second, float* const* outputs,
                                     const float* const* inputs, unsigned numChannels, unsigned n) noexcept;

    /** When no update is due, no fade runs and the steady filter is a plain
        gain (a flat shelf): the block processChannel (output, input, n, false)
        would run, to the bit (a copy, nothing for a unit gain in place, or a
        product), and true. Otherwise false with nothing done. Costs a few
        reads: the steady state is kept up to date by the state changes.
        Always false for filters other than BiquadIPP. Thread: audio. */
    bool processSteadyGain (float* output, const float* input, unsigned n) noexcept
    {
        bool immediate = false;
        if (steadyGainKind == 0 || handOver.peek (immediate))
            return false;
        if (steadyGainKind == 2)
            multiplySteadyGain (output, input, n);
        else if (output != input)
        {
            if (n == 1)
                output[0] = input[0];
            else
                VectorOps::copy (output, input, n);
        }
        return true;
    }

    /** True when processSteadyGain would run a unit gain: the block is an
        exact copy (nothing in place) and changes no state. Thread: audio. */
    bool isSteadyUnitGainNow() const noexcept
    {
        bool immediate = false;
        return steadyGainKind == 1 && ! handOver.peek (immediate);
    }

    /** Takes pending coefficients and advances the state machine. */
    void updateCrossfade() noexcept;

    /** False when updateCrossfade would change nothing (no change published,
        no preparation waiting to fade), so a caller may skip it. */
    bool isCrossfadeUpdateDue() const noexcept
    {
        bool immediate = false;
        return handOver.peek (immediate) || state == 2 || state == 4;
    }

    /** True when a block run in place would change neither the samples nor
        any state: no update due, no fade running or ending, and the steady
        filter a unit gain (a flat shelf). A multi-channel caller may skip
        such a channel. Always false for filters other than BiquadIPP. */
    bool isIdleUnitGain() const noexcept
    {
        if constexpr (std::is_same<T, BiquadIPP>::value)
        {
            if (counter > 0 || (state != 0 && state != 1) || isCrossfadeUpdateDue())
                return false;
            const T& steady = state == 1 ? filterB : filterA;
            return steady.isGainOnly() && steady.getTaps()[0] == 1.0f;
        }
        else
            return false;
    }

    /** The filter a block runs alone, when nothing is due (no change
        published, no preparation waiting) and no fade is running or ending
        (states 0 and 1): a caller may run that filter's section itself (its
        taps and states) with the results of processChannel to the bit.
        Null otherwise. Thread: audio. */
    T* getIdleSteadyFilter() noexcept
    {
        if (state > 1 || counter > 0 || isCrossfadeUpdateDue())
            return nullptr;
        return state == 1 ? &filterB : &filterA;
    }

    /** Channel 0 through processChannel when inlet 0 is active, otherwise the
        connected outputs are zeroed and the crossfade does not advance. */
    void process (float** outputs, float** inputs, unsigned n) override;

    // ===== main thread =======================================================

    /** The rate (clamped to 8000..384000 Hz) for both filters. */
    void sampleRateChanged (float rate) override;

    /** Scratch buffers of `size` samples (at least 1) and both filters' block size. Allocates. */
    void bufferSizeChanged (unsigned size) override;

    /** Both filters' histories; the crossfade state is kept. */
    void clearState() override;

    // ===== queries ===========================================================

    /** The crossfade state 0..5 (see the class comment). */
    uint32_t getCrossfadeState() const noexcept { return state; }
    /** Samples left in the current fade. */
    int32_t getCounter() const noexcept { return counter; }
    /** True when a change is published and not yet loaded. */
    bool hasPendingChange() const noexcept { bool immediate; return handOver.peek (immediate); }
    /** The number of floats a change carries. */
    size_t getPendingLength() const noexcept { return handOver.getLength(); }
    /** The fade length in samples for the current time and rate (at least 1). */
    int32_t getFadeLengthSamples() const noexcept;
    const T& getFilterA() const noexcept { return filterA; }
    const T& getFilterB() const noexcept { return filterB; }
    /** The filter that is, or is becoming, active (A in states 0, 4, 5). */
    const T& getActiveOrIncomingFilter() const noexcept { return (state == 0 || state == 4 || state == 5) ? filterA : filterB; }

protected:
    /** Resizes the pending list (zeros, nothing pending). Engine lock held; allocates. */
    void setPendingLength (size_t n) { handOver.setLength (n); }

    /** Throws "invalid filter parameter" unless every value is finite. */
    static void checkFinite (const float* values, size_t n, const char* name);

    float gainA = 1.0f;
    float gainB = 0.0f;
    float stepA = 0.0f;
    float stepB = 0.0f;
    int32_t counter = 0;
    uint32_t state = 0;
    Vector<float> scratchA;
    Vector<float> scratchB;
    T filterA;
    T filterB;

private:
    void loadFilter (T& target, const T& other, int slot) noexcept;
    void startGradualLoad (int slot) noexcept;
    void loadImmediately (int slot) noexcept;
    void beginFade() noexcept;
    void processPiece (float* output, const float* input, unsigned n, bool accumulate) noexcept;
    void processPieces (float* output, const float* input, unsigned n, bool accumulate) noexcept;
    /** The one filter a block runs when no preparation or fade is under way, else null. */
    T* steadyFilter() noexcept;
    /** After updateCrossfade: the steady recursive section a block of n > 0
        samples runs (with gainOnly, the steady gain-only section), with the
        state change processPiece makes after it, or null (nothing changed)
        when the block needs processPieces. */
    T* takeSteadySection (unsigned n) noexcept;
    /** The state change processPiece makes after a steady piece. */
    void endSteadyPiece() noexcept;
    /** The block of up to 16 channels whose crossfades are updated already:
        the steady recursive sections through the multi-channel kernel, the
        other channels through processPieces. */
    static void runUpdated (FadedFilters* const* filters, float* const* outputs, const float* const* inputs,
                            unsigned numChannels, unsigned n) noexcept;
    void runSingle (T& filter, Vector<float>& scratch, float* output, const float* input, unsigned n,
                    bool accumulate) noexcept;
    void processCrossfade (float* output, const float* input, unsigned m, bool accumulate) noexcept;
    /** updateCrossfade's state changes (updateCrossfade adds refreshSteadyGain). */
    void updateCrossfadeState() noexcept;
    /** steadyGainKind, steadySection and steadyRow from the state, after each change of it. */
    void refreshSteadyGain() noexcept;
    /** processSteadyGain's product: the steady filter's gain-only block. */
    void multiplySteadyGain (float* output, const float* input, unsigned n) noexcept;

    CoefficientHandOver handOver;
    std::atomic<uint32_t>* changeCounter = nullptr;
    std::atomic<uint32_t>* sharedChangeCounter = nullptr;
    /** Adds 2 to the change counters, if any (release: a reader that sees
        a new count sees the change). */
    void noteChange() noexcept
    {
        if (changeCounter != nullptr)
            changeCounter->fetch_add (2, std::memory_order_release);
        if (sharedChangeCounter != nullptr)
            sharedChangeCounter->fetch_add (2, std::memory_order_release);
    }
    /** When no fade runs or waits (state 0 or 1, counter <= 0) and the
        steady filter is a BiquadIPP gain: 1 for a unit gain, 2 for another;
        else 0. */
    uint8_t steadyGainKind = 0;
    /** True when no fade runs or waits and the steady filter is a BiquadIPP
        recursive section, whose taps and states steadyRow holds. */
    bool steadySection = false;
    float* steadyRow = nullptr;

    /** steadySection with no change published: the block is the steady
        section's alone (processPiece would change no state). */
    bool isSteadySectionNow() const noexcept
    {
        bool immediate = false;
        return steadySection && ! handOver.peek (immediate);
    }
};

/** Throws olv::Exception "invalid filter parameter (name = value)". */
[[noreturn]] void throwInvalidFilterParameter (const std::string& name, double value);

extern template class FadedFilters<BiquadIPP>;
extern template class FadedFilters<CascadeIPP>;
extern template class FadedFilters<Fir>;
extern template class FadedFilters<FirstOrder>;

} // namespace olv

#include "dsp/dsp/filters/FadedFiltersImpl.h"
