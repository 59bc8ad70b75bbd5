/*
 * Lets a filter take new coefficients while it runs, by keeping two filters and fading from the
 * one in use to the newly loaded one. setCoefficients publishes values through handOver,
 * updateCrossfade takes them and advances state, and processPiece then runs one filter or mixes
 * both. State 0 means filterA alone and 1 filterB alone; 2 and 4 run a freshly loaded filter
 * unheard beside the old one, 3 fades A to B and 5 fades B to A. A due update must come once per
 * block and before the samples, so the multichannel methods update first and then use paths that
 * do not update again.
 */
#pragma once
// The template body of FadedFilters<T>; included by FadedFilters.h only.

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace olv
{
// The arguments go to both filters as lvalues instead of being forwarded, because filterA could
// otherwise move from a value that filterB still needs. A null crossfadeType selects the linear
// law, and pendingLength sets how many coefficients setCoefficients reads.
template <typename T>
template <typename... Args>
FadedFilters<T>::FadedFilters (const Crossfade::Type* crossfadeType, size_t pendingLength, Args&&... args)
    : AudioProcessorWithOscInAudioInterrupt (1, 1),
      type (crossfadeType != nullptr ? *crossfadeType : Crossfade::linear),
      scratchA (512, 0.0f),
      scratchB (512, 0.0f),
      filterA (args...),
      filterB (args...)
{
    handOver.setLength (pendingLength);
    refreshSteadyGain();
}

// Has to follow a change of state, counter or coefficients, since the multichannel methods hand
// steadyRow to the kernels as it stands. For a T other than BiquadIPP it does nothing.
template <typename T>
void FadedFilters<T>::refreshSteadyGain() noexcept
{
    if constexpr (std::is_same<T, BiquadIPP>::value)
    {
        T& steady = state == 1 ? filterB : filterA;
        const bool idle = counter <= 0 && (state == 0 || state == 1);
        const bool gainOnly = idle && steady.isGainOnly();
        // Kind 0 means no steady gain (a fade, a waiting filter or a real section), 1 a gain of
        // exactly 1 and 2 another gain. For example, state 0 with a gain-only filterA whose first
        // tap is 0.5 gives kind 2 and leaves steadySection false.
        steadyGainKind = ! gainOnly ? 0 : steady.getTaps()[0] == 1.0f ? 1 : 2;
        steadySection = idle && ! steady.isGainOnly();
        steadyRow = steady.getTapsAndStates();
    }
}

// The side is picked by state alone, so this needs a steady gain and no fade in progress. For
// other filter types the body is empty and output stays unwritten.
template <typename T>
void FadedFilters<T>::multiplySteadyGain (float* output, const float* input, unsigned n) noexcept
{
    // BiquadIPP::process of a gain section.
    if constexpr (std::is_same<T, BiquadIPP>::value)
        (state == 1 ? filterB : filterA).process (output, input, n);
}

// The index goes into the name, so a NaN in the third coefficient is reported as coefficients[2].
// A non-finite tap would enter a recursive section's state and spoil the samples that follow.
template <typename T>
void FadedFilters<T>::checkFinite (const float* values, size_t n, const char* name)
{
    for (size_t i = 0; i < n; ++i)
        if (! std::isfinite (values[i]))
            throwInvalidFilterParameter (std::string (name) + "[" + std::to_string (i) + "]", values[i]);
}

template <typename T>
void FadedFilters<T>::setCoefficients (const float* coefficients, bool immediate)
{
    // Checked before anything is published, so rejected input leaves the running filter and a
    // pending change as they were. The array must hold at least handOver.getLength() values.
    checkFinite (coefficients, handOver.getLength(), "coefficients");
    if (! immediate)
    {
        handOver.publish (coefficients, false);
        noteChange();
        return;
    }
    // This path changes state, counter and the filters from the caller's thread, so it holds the
    // engine lock. The gradual path above only publishes and leaves the rest to the next
    // updateCrossfade.
    ScopedEngineLock lock (*this);
    handOver.publish (coefficients, true);
    updateCrossfade();
    noteChange();
}

// Turns the fade time in milliseconds into samples, rounded up: 10.5 ms at 1000 Hz gives 11. The
// result is at least 1, so beginFade can divide by it, and a non-finite product also becomes 1.
template <typename T>
int32_t FadedFilters<T>::getFadeLengthSamples() const noexcept
{
    const float samples = std::ceil (crossfadeTime.load (std::memory_order_relaxed) * 0.001f * sampleRate);
    const long n = std::isfinite (samples) ? std::lrint (samples) : 1;
    return static_cast<int32_t> (std::max (1L, std::min (n, 0x7fffffffL)));
}

// A filter other than Fir starts from a cleared state, because the other filter's state belongs to
// other coefficients. The slot is released last, after its values have been read.
template <typename T>
void FadedFilters<T>::loadFilter (T& target, const T& other, int slot) noexcept
{
    target.setCoefficients (handOver.getValues (slot));
    if constexpr (std::is_same<T, Fir>::value)
        target.copyStateFrom (other); // the new FIR starts with the current input history
    else
        target.clearState();
    handOver.release (slot);
}

// Needs state 0 or 1. Loads the filter not in use and sets gains that let only the old one
// through, while both run and the new one fills its state. For the cosine laws the gains are
// angles: cos(0) = 1 with sin(0) = 0 keeps A, cos(pi/2) = 0 with sin(pi/2) = 1 keeps B.
template <typename T>
void FadedFilters<T>::startGradualLoad (int slot) noexcept
{
    const bool cosineLaw = type == Crossfade::cosine || type == Crossfade::squareCosine;
    if (state == 0)
    {
        loadFilter (filterB, filterA, slot);
        gainA = cosineLaw ? 0.0f : 1.0f;
        gainB = 0.0f;
        state = 2;
    }
    else
    {
        loadFilter (filterA, filterB, slot);
        gainA = 0.0f;
        gainB = cosineLaw ? 1.5707964f : 1.0f;
        if (cosineLaw)
            gainA = 1.5707964f;
        state = 4;
    }
    // Zero steps hold these gains for as long as the new filter waits; beginFade sets the real
    // ones.
    stepA = stepB = 0.0f;
}

// The new values go to B from states 0, 2 and 3 and to A from 1, 4 and 5, so a filter that was
// waiting or fading in is overwritten and its own change is dropped. Clearing counter ends a fade
// in progress, which processPiece would otherwise go on mixing.
template <typename T>
void FadedFilters<T>::loadImmediately (int slot) noexcept
{
    if (state == 0 || state == 2 || state == 3)
    {
        loadFilter (filterB, filterA, slot);
        state = 1;
    }
    else
    {
        loadFilter (filterA, filterB, slot);
        state = 0;
    }
    counter = 0;
}

// Only states 2 and 4 may come here, since a state other than 2 is treated as a fade from B to A.
template <typename T>
void FadedFilters<T>::beginFade() noexcept
{
    const int32_t n = getFadeLengthSamples();
    const float nf = static_cast<float> (n);
    const bool cosineLaw = type == Crossfade::cosine || type == Crossfade::squareCosine;
    counter = n;
    if (state == 2)
    {
        if (cosineLaw)
        {
            gainA = gainB = 0.0f;
            stepA = stepB = 1.5707964f / nf;
        }
        else
        {
            // A to B takes n steps and stops one short of the end: with n = 4, B gets 0, 0.25, 0.5
            // and 0.75, and the next sample comes from B alone.
            gainA = 1.0f;
            gainB = 0.0f;
            stepA = -1.0f / nf;
            stepB = 1.0f / nf;
        }
        state = 3;
    }
    else
    {
        // n - 1 steps from B to A; a single fade sample uses the starting values.
        const float steps = static_cast<float> (n - 1);
        if (cosineLaw)
        {
            gainA = gainB = 1.5707964f;
            stepA = stepB = n > 1 ? -1.5707964f / steps : 0.0f;
        }
        else
        {
            gainA = 0.0f;
            gainB = 1.0f;
            // With n = 4 the step is 1/3, so A gets 0, 1/3, 2/3 and 1, and the last fade sample is
            // already all A. The test on n avoids a division by zero when n is 1.
            stepA = n > 1 ? 1.0f / steps : 0.0f;
            stepB = n > 1 ? -1.0f / steps : 0.0f;
        }
        state = 5;
    }
}

template <typename T>
void FadedFilters<T>::updateCrossfade() noexcept
{
    updateCrossfadeState();
    refreshSteadyGain();
}

// Makes at most one move per call: a load that waits, a load at once, or the start of a waiting
// fade. A gradual change thus goes from state 0 to 2 in one block and to 3 in the next, which
// feeds the new filter a block of input before it is heard.
template <typename T>
void FadedFilters<T>::updateCrossfadeState() noexcept
{
    bool immediate = false;
    const bool pending = handOver.peek (immediate);
    // States 3 and 5 need nothing here, because processPiece counts the fade down and ends it.
    if (! pending && state != 2 && state != 4)
        return;
    const bool gradualTime = crossfadeTime.load (std::memory_order_relaxed) > 0.0f;

    // A gradual change that arrives in states 2 to 5 stays in handOver until the fade is over; an
    // immediate one, or a fade time of zero, does not wait.
    if (pending && (immediate || ! gradualTime || state == 0 || state == 1))
    {
        const int slot = handOver.take (immediate);
        if (slot >= 0)
        {
            // The list taken can be newer than the one peek saw, so immediate is tested again.
            if (immediate || ! gradualTime)
            {
                loadImmediately (slot);
                return;
            }
            if (state == 0 || state == 1)
            {
                startGradualLoad (slot);
                return;
            }
            // A newer gradual list replaced the immediate one: it waits like any gradual change.
            handOver.putBack (slot, false);
        }
    }
    // If the fade time has dropped to zero meanwhile and nothing is pending, the waiting filter
    // still fades in, over a single sample.
    if (state == 2 || state == 4)
        beginFade();
}

// filter.process overwrites its output, so adding to existing content needs the detour through
// scratch, which must hold n samples.
template <typename T>
void FadedFilters<T>::runSingle (T& filter, Vector<float>& scratch, float* output, const float* input, unsigned n,
                                 bool accumulate) noexcept
{
    if (! accumulate)
    {
        filter.process (output, input, n);
        return;
    }
    filter.process (scratch.data(), input, n);
    VectorOps::addInPlace (output, scratch.data(), n);
}

// Both filters read input into scratch before output is written, so the two may be the same
// buffer. The gains move after each sample, so the first one uses the starting values unchanged.
template <typename T>
void FadedFilters<T>::processCrossfade (float* output, const float* input, unsigned m, bool accumulate) noexcept
{
    filterA.process (scratchA.data(), input, m);
    filterB.process (scratchB.data(), input, m);
    const float* a = scratchA.data();
    const float* b = scratchB.data();
    for (unsigned k = 0; k < m; ++k)
    {
        float v;
        switch (type)
        {
            case Crossfade::cosine:
                v = std::cos (gainA) * a[k] + std::sin (gainB) * b[k];
                break;
            case Crossfade::squareCosine:
            {
                const float c = std::cos (gainA), s = std::sin (gainB);
                v = c * c * a[k] + s * s * b[k];
                break;
            }
            default:
                v = a[k] * gainA + b[k] * gainB;
                break;
        }
        if (accumulate)
            output[k] += v;
        else
            output[k] = v;
        gainA += stepA;
        gainB += stepB;
    }
}

// processPieces never passes n = 0, so the last branch is reached only with 0 < counter < n. With
// counter at 100 and n = 256 it mixes 100 samples and gives the other 156 to the filter the fade
// ends on.
template <typename T>
void FadedFilters<T>::processPiece (float* output, const float* input, unsigned n, bool accumulate) noexcept
{
    // A waiting filter has no countdown; leaving here keeps state at 2 or 4 for beginFade.
    if (state == 2 || state == 4)
    {
        processCrossfade (output, input, n, accumulate);
        return;
    }
    const int32_t c = counter;
    if (c >= static_cast<int32_t> (n) && n > 0)
    {
        processCrossfade (output, input, n, accumulate);
        counter -= static_cast<int32_t> (n);
    }
    else if (c <= 0)
    {
        if (state == 1 || state == 3)
            runSingle (filterB, scratchB, output, input, n, accumulate);
        else
            runSingle (filterA, scratchA, output, input, n, accumulate);
    }
    else
    {
        const unsigned first = static_cast<unsigned> (c);
        processCrossfade (output, input, first, accumulate);
        counter = 0;
        if (state == 3)
            runSingle (filterB, scratchB, output + first, input + first, n - first, accumulate);
        else
            runSingle (filterA, scratchA, output + first, input + first, n - first, accumulate);
    }
    // Also catches a fade that used up exactly n samples in the first branch, so state 3 or 5 does
    // not outlast its counter.
    if (counter == 0)
    {
        if (state == 3)
            state = 1;
        else if (state == 5)
            state = 0;
    }
    refreshSteadyGain();
}

template <typename T>
void FadedFilters<T>::processChannel (float* output, const float* input, unsigned n, bool accumulate) noexcept
{
    updateCrossfade();
    processPieces (output, input, n, accumulate);
}

// Null means that both filters must run, either mixed or with one of them waiting.
template <typename T>
T* FadedFilters<T>::steadyFilter() noexcept
{
    if (state == 2 || state == 4 || counter > 0)
        return nullptr;
    return (state == 1 || state == 3) ? &filterB : &filterA;
}

template <typename T>
void FadedFilters<T>::endSteadyPiece() noexcept
{
    // What processPiece does after a steady piece.
    if (counter == 0)
    {
        if (state == 3)
            state = 1;
        else if (state == 5)
            state = 0;
        else
            return;
        refreshSteadyGain();
    }
}

// Does the bookkeeping as if n samples had been processed, so a caller that gets a section has to
// run it over them itself. Null stands for n = 0, a fade, a waiting filter, a plain gain or a T
// other than BiquadIPP.
template <typename T>
T* FadedFilters<T>::takeSteadySection (unsigned n) noexcept
{
    T* steady = n > 0 ? steadyFilter() : nullptr;
    if constexpr (std::is_same<T, BiquadIPP>::value)
    {
        if (steady == nullptr || steady->isGainOnly())
            return nullptr;
        endSteadyPiece();
        return steady;
    }
    else
        return nullptr;
}

// Runs two filters in series per channel. Both filters of a channel take the same route: if one is
// fading or is a plain gain, the pair goes to the singles, because the pair kernels need two real
// sections.
template <typename T>
void FadedFilters<T>::processChannelPairs (FadedFilters* const* first, FadedFilters* const* second,
                                           float* const* outputs, const float* const* inputs, unsigned numChannels,
                                           unsigned n) noexcept
{
    if constexpr (std::is_same<T, BiquadIPP>::value)
    {
        constexpr unsigned group = 16;
        float* out[group];
        const float* in[group];
        const float* taps1[group];
        float* states1[group];
        const float* taps2[group];
        float* states2[group];
        FadedFilters* singleFirst[group];
        FadedFilters* singleSecond[group];
        float* singleOut[group];
        const float* singleIn[group];
        float* rowOut[group];
        const float* rowIn[group];
        float* rows1[group];
        float* rows2[group];
        for (unsigned begin = 0; begin < numChannels; begin += group)
        {
            const unsigned end = std::min (numChannels, begin + group);
            unsigned pairs = 0, singles = 0, rowPairs = 0;
            for (unsigned c = begin; c < end; ++c)
            {
                FadedFilters& f1 = *first[c];
                FadedFilters& f2 = *second[c];
                if (n > 0 && f1.isSteadySectionNow() && f2.isSteadySectionNow())
                {
                    // Both steady sections already: what the lines below do for them.
                    rowOut[rowPairs] = outputs[c];
                    rowIn[rowPairs] = inputs[c];
                    rows1[rowPairs] = f1.steadyRow;
                    rows2[rowPairs] = f2.steadyRow;
                    ++rowPairs;
                    continue;
                }
                // A second update in the same block would move a just loaded filter from state 2
                // to 3 and skip its unheard block, so the calls below do not update again.
                if (f1.isCrossfadeUpdateDue())
                    f1.updateCrossfade();
                if (f2.isCrossfadeUpdateDue())
                    f2.updateCrossfade();
                BiquadIPP* s1 = n > 0 ? f1.steadyFilter() : nullptr;
                BiquadIPP* s2 = n > 0 ? f2.steadyFilter() : nullptr;
                if (s1 != nullptr && s2 != nullptr && ! s1->isGainOnly() && ! s2->isGainOnly())
                {
                    // Called for their state change only, as s1 and s2 are known already. Ending
                    // state 3 or 5 keeps the same filter in use, so both pointers stay right.
                    f1.takeSteadySection (n);
                    f2.takeSteadySection (n);
                    out[pairs] = outputs[c];
                    in[pairs] = inputs[c];
                    taps1[pairs] = s1->getTaps();
                    states1[pairs] = s1->getStates();
                    taps2[pairs] = s2->getTaps();
                    states2[pairs] = s2->getStates();
                    ++pairs;
                }
                else
                {
                    singleFirst[singles] = &f1;
                    singleSecond[singles] = &f2;
                    singleOut[singles] = outputs[c];
                    singleIn[singles] = inputs[c];
                    ++singles;
                }
            }
            filterkernels::runSectionPairRows (rowOut, rowIn, rows1, rows2, rowPairs, n);
            filterkernels::runSectionPairs (out, in, taps1, states1, taps2, states2, pairs, n);
            // The other channels one filter after the other (crossfades updated already).
            runUpdated (singleFirst, singleOut, singleIn, singles, n);
            // Runs in place on what the first filters wrote, so it has to come after the call
            // above.
            runUpdated (singleSecond, singleOut, singleOut, singles, n);
        }
    }
    else
    {
        for (unsigned c = 0; c < numChannels; ++c)
        {
            first[c]->processChannel (outputs[c], inputs[c], n, false);
            second[c]->processChannel (outputs[c], outputs[c], n, false);
        }
    }
}

// Fades, waiting filters and plain gains are processed on the spot, while real sections are
// collected for one kernel call at the end. For a T other than BiquadIPP, processPieces does all
// the work and count stays 0.
template <typename T>
void FadedFilters<T>::runUpdated (FadedFilters* const* filters, float* const* outputs, const float* const* inputs,
                                  unsigned numChannels, unsigned n) noexcept
{
    // At most 16 channels (the callers' groups).
    float* out[16];
    const float* in[16];
    const float* taps[16];
    float* states[16];
    unsigned count = 0;
    for (unsigned c = 0; c < numChannels && c < 16; ++c)
    {
        FadedFilters& f = *filters[c];
        T* steady = nullptr;
        if constexpr (std::is_same<T, BiquadIPP>::value)
            steady = n > 0 ? f.steadyFilter() : nullptr;
        if (steady == nullptr)
        {
            f.processPieces (outputs[c], inputs[c], n, false);
            continue;
        }
        if constexpr (std::is_same<T, BiquadIPP>::value)
        {
            f.endSteadyPiece();
            if (steady->isGainOnly())
            {
                // A steady gain (a flat filter) is its copy or product at
                // once, as processPieces would give it piece by piece.
                steady->process (outputs[c], inputs[c], n);
                continue;
            }
            out[count] = outputs[c];
            in[count] = inputs[c];
            taps[count] = steady->getTaps();
            states[count] = steady->getStates();
            ++count;
        }
    }
    filterkernels::runSections (out, in, taps, states, count, n);
}

template <typename T>
void FadedFilters<T>::processChannels (FadedFilters* const* filters, float* const* outputs,
                                       const float* const* inputs, unsigned numChannels, unsigned n) noexcept
{
    if constexpr (std::is_same<T, BiquadIPP>::value)
    {
        constexpr unsigned group = 16;
        float* out[group];
        const float* in[group];
        float* rows[group];
        FadedFilters* others[group];
        float* otherOut[group];
        const float* otherIn[group];
        for (unsigned begin = 0; begin < numChannels; begin += group)
        {
            const unsigned end = std::min (numChannels, begin + group);
            // The steady sections (no change published, no fade) straight to
            // the kernel; the other channels as runUpdated takes them.
            unsigned count = 0, rest = 0;
            for (unsigned c = begin; c < end; ++c)
            {
                FadedFilters& f = *filters[c];
                if (n > 0 && f.isSteadySectionNow())
                {
                    out[count] = outputs[c];
                    in[count] = inputs[c];
                    // The row holds the filter's own taps and states, so the kernel advances the
                    // filter's state through this pointer.
                    rows[count] = f.steadyRow;
                    ++count;
                    continue;
                }
                if (f.isCrossfadeUpdateDue())
                    f.updateCrossfade();
                others[rest] = &f;
                otherOut[rest] = outputs[c];
                otherIn[rest] = inputs[c];
                ++rest;
            }
            if (rest > 0)
                runUpdated (others, otherOut, otherIn, rest, n);
            filterkernels::runSectionRows (out, in, rows, count, n);
        }
    }
    else
    {
        for (unsigned c = 0; c < numChannels; ++c)
            filters[c]->processChannel (outputs[c], inputs[c], n, false);
    }
}

// Splits n by the scratch length, since a piece is written whole into both scratch buffers: 1200
// samples with 512 of scratch become 512, 512 and 176. A fade carries on across pieces through
// counter and the gains.
template <typename T>
void FadedFilters<T>::processPieces (float* output, const float* input, unsigned n, bool accumulate) noexcept
{
    const unsigned piece = static_cast<unsigned> (std::min (scratchA.size(), scratchB.size()));
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        processPiece (output + done, input + done, m, accumulate);
        done += m;
    }
}

template <typename T>
void FadedFilters<T>::process (float** outputs, float** inputs, unsigned n)
{
    // With the inlet inactive neither filter runs and no update is made, so a fade or a pending
    // change waits.
    if (isInletActive (0))
        processChannel (outputs[0], inputs[0], n, false);
    else
        clearOutputs (outputs, n);
}

template <typename T>
void FadedFilters<T>::sampleRateChanged (float rate)
{
    const float r = clampSampleRate (rate);
    filterA.setSampleRate (r);
    filterB.setSampleRate (r);
    noteChange();
}

template <typename T>
void FadedFilters<T>::bufferSizeChanged (unsigned size)
{
    // At least one sample, because processPieces would never advance with an empty scratch.
    const size_t n = std::max (size, 1u);
    // Both buffers are allocated before either swap, so a failed allocation leaves the old pair in
    // place.
    Vector<float> a (n, 0.0f), b (n, 0.0f);
    scratchA.swap (a);
    scratchB.swap (b);
    filterA.setBufferSize (size);
    filterB.setBufferSize (size);
    noteChange();
}

// state, counter and the gains stay untouched, so a fade in progress goes on with both filters
// restarted.
template <typename T>
void FadedFilters<T>::clearState()
{
    filterA.clearState();
    filterB.clearState();
    noteChange();
}

} // namespace olv
