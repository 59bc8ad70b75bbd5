/*
 * Mixes input signals into outputs through a table of gains, moving each gain along straight lines
 * so that changes do not jump. Setters write target gains, then raise an atomic flag and touch the
 * kept sums. The next block on the audio thread takes that flag, drops the old sums and tests
 * whether the gains have come to rest. At rest, or with no smoothing, a block is added from the
 * end gains or the sums kept from them; otherwise it is cut at segment ends and ramped piece by
 * piece. All these routes move the same grid position, so later ramps start where the running
 * sample count says.
 */
#include "dsp/dsp/matrix/SignalMatrix.h"

#include "dsp/dsp/matrix/MatrixTerms.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace olv
{
namespace
{
// Tested only where a pair's gain is constant over the samples being added; a ramping pair is
// mixed even while its gain passes below this.
constexpr float silentGain = 0.0001f;
constexpr float steadyDifference = 0.000001f;
} // namespace

SignalMatrix::SignalMatrix (unsigned numIn, unsigned numOut)
    : AudioProcessorWithOscInAudioInterrupt (numIn, numOut),
      startGains (static_cast<std::size_t> (numIn) * numOut, 0.0f),
      endGains (static_cast<std::size_t> (numIn) * numOut, 0.0f),
      targetGains (static_cast<std::size_t> (numIn) * numOut, 0.0f)
{
    terms.setSize (numIn, numOut);
    setRampTime (30.0f);
}

void SignalMatrix::setRampTime (float ms) noexcept
{
    // NaN fails the comparison too, so it becomes 0 like a negative time.
    rampTimeMs = ms > 0.0f ? ms : 0.0f;
    applyRampTime();
}

void SignalMatrix::applyRampTime() noexcept
{
    // For example 30 ms at 48000 Hz gives 1440 samples.
    const float samples = rampTimeMs * 0.001f * sampleRate;
    // 2147483520 is the largest float below 2^31, so the cast cannot overflow. Infinity and NaN
    // fail the comparison and get this cap as well.
    rampLength = samples < 2147483520.0f ? static_cast<int32_t> (samples) : 2147483520;
    if (rampLength < 1)
    {
        rampInverse = 1.0f;
        // The old end gains must be saved before the next line overwrites them. With no smoothing
        // the mix reads only endGains, so copying the targets there is what applies pending
        // changes.
        startGains = endGains;
        endGains = targetGains;
        rampPosition = 0;
        gainsChanged.store (true, std::memory_order_release);
        terms.touchFlags();
        return;
    }
    rampInverse = 1.0f / static_cast<float> (rampLength);
    // The new length may be shorter than the old position. Starting at 0 keeps the position below
    // the length, which the chunk size in processChanging depends on.
    rampPosition = 0;
    gainsChanged.store (true, std::memory_order_release);
    terms.touchFlags();
}

void SignalMatrix::sampleRateChanged (float)
{
    // The argument is ignored and the length is worked out from the sampleRate member, which must
    // already hold the new rate. The time in ms stays, so 30 ms goes from 1440 samples at 48000 Hz
    // to 2880 at 96000 Hz.
    applyRampTime();
}

void SignalMatrix::setGain (unsigned input, unsigned output, float gain, bool immediate) noexcept
{
    // With 3 outputs, input 2 and output 1 give element 7. Both indices must be below their
    // counts.
    const std::size_t k = static_cast<std::size_t> (input) * numOutputs + output;
    targetGains[k] = gain;
    // With a ramp length of 0 no segment ever ends, so nothing later would carry the target into
    // endGains; it has to be written here.
    if (immediate || rampLength == 0)
        endGains[k] = startGains[k] = gain;
    // Raised after the gain writes: the release store pairs with the audio thread's acquire, so a
    // block that sees the flag also sees the new gains.
    gainsChanged.store (true, std::memory_order_release);
    terms.touchFlags();
}

void SignalMatrix::setGains (float gain, bool immediate) noexcept
{
    VectorOps::fill (targetGains.data(), gain, targetGains.size());
    if (immediate || rampLength == 0)
    {
        // The end gains come first because the start gains are then copied from them; in the other
        // order the start would keep the old end and a ramp would remain.
        VectorOps::copy (endGains.data(), targetGains.data(), targetGains.size());
        VectorOps::copy (startGains.data(), endGains.data(), endGains.size());
    }
    gainsChanged.store (true, std::memory_order_release);
    terms.touchFlags();
}

void SignalMatrix::setInputGains (unsigned input, const float* gains, bool immediate) noexcept
{
    const std::size_t k = static_cast<std::size_t> (input) * numOutputs;
    // The caller's array must hold numOutputs values, one for each output of this input's row.
    VectorOps::copy (targetGains.data() + k, gains, numOutputs);
    if (immediate || rampLength == 0)
    {
        VectorOps::copy (endGains.data() + k, targetGains.data() + k, numOutputs);
        VectorOps::copy (startGains.data() + k, endGains.data() + k, numOutputs);
    }
    gainsChanged.store (true, std::memory_order_release);
    terms.touchFlags();
}

void SignalMatrix::setSize (unsigned numIn, unsigned numOut)
{
    if (numIn == numInputs && numOut == numOutputs)
        return;
    // Held until the function returns. The vectors below are declared after it and so are
    // destroyed first, which means the old gain buffers are also freed under the lock.
    ScopedEngineLock lock (*this);
    const std::size_t count = static_cast<std::size_t> (numIn) * numOut;
    // All three are built before a member is touched, so an allocation that throws here leaves the
    // matrix as it was.
    Vector<float> start (count, 0.0f), end (count, 0.0f), target (count, 0.0f);
    startGains.swap (start);
    endGains.swap (end);
    targetGains.swap (target);
    terms.setSize (numIn, numOut);
    setNumInputs (numIn);
    setNumOutputs (numOut);
    // Besides restoring the time, this restarts the grid and raises the change flag, so a
    // `settled` value from the old size is checked again before use.
    setRampTime (30.0f);
}

void SignalMatrix::endSegment() noexcept
{
    // Start must take the reached end before end takes the new target. With start 0, end 0 and a
    // target of 1 set mid-segment, the first segment end gives 0 to 1, and the next gives 1 to 1,
    // where the pair rests.
    VectorOps::copy (startGains.data(), endGains.data(), endGains.size());
    VectorOps::copy (endGains.data(), targetGains.data(), targetGains.size());
    rampPosition = 0;
}

bool SignalMatrix::isSettled() const noexcept
{
    const std::size_t count = targetGains.size();
    if (startGains.size() != count || endGains.size() != count)
        return false;
    for (std::size_t k = 0; k < count; ++k)
    {
        // Comparing bits tells 0.0 from -0.0 and lets equal NaNs match, hence the separate finite
        // test. A NaN gain must not count as settled: the steady loops would drop it at the
        // silentGain comparison, while the segment loop sends it through the ramp.
        std::uint32_t a, b, t;
        std::memcpy (&a, &startGains[k], sizeof a);
        std::memcpy (&b, &endGains[k], sizeof b);
        std::memcpy (&t, &targetGains[k], sizeof t);
        if (a != b || b != t || ! std::isfinite (endGains[k]))
            return false;
    }
    return true;
}

void SignalMatrix::stepGridPastEnd() noexcept
{
    std::uint64_t position = static_cast<std::uint64_t> (rampPosition) + 1;
    // At length 1440, position 1439 steps to 1440 and wraps to 0. A length of 0 also lands here
    // and is answered with 0, avoiding a division by zero.
    if (position >= static_cast<std::uint64_t> (rampLength))
        position = rampLength == 0 ? 0 : position % static_cast<std::uint64_t> (rampLength);
    rampPosition = static_cast<int32_t> (position);
}

void SignalMatrix::processSample (float** outputs, float** inputs) noexcept
{
    // One steady sample: the kept terms' sums (making the one-sample sums
    // for the next ones), and the grid one step on. The sums made for a
    // shape without sums of its own first. The touch is taken
    // before the gains are looked at, so that a change after this look
    // leaves the sums touched.
    if (terms.runOtherSample (outputs, inputs))
    {
        stepGridPastEnd();
        return;
    }
    terms.takeTouch();
    if ((settled || rampLength == 0) && ! gainsChanged.load (std::memory_order_acquire))
    {
        const InletsActivityAnalyzer& flags = getAnalyzer();
        if (terms.accumulateSample (outputs, inputs, numInputs, numOutputs, flags.outletConnected.data(),
                                    flags.inletActive.data()))
        {
            stepGridPastEnd();
            return;
        }
    }
    // The grid has not moved yet on this route; the one-sample block moves it, so each sample is
    // counted once.
    processAccumulate (outputs, inputs, 1);
}

void SignalMatrix::processAccumulate (float** outputs, float** inputs, unsigned n) noexcept
{
    // Nothing changed and every gain at its target (or no smoothing): the
    // kept terms, and the segment grid moved on.
    if ((settled || rampLength == 0) && ! gainsChanged.load (std::memory_order_acquire))
    {
        const InletsActivityAnalyzer& flags = getAnalyzer();
        // With a ramp length above 0 the outer test means `settled` holds, so endGains is the
        // right gain for the whole block even if several segment ends fall inside it.
        if (rampLength > 0 && n >= 16)
        {
            // A long block: the segments' pairs, each a plain multiply-add.
            const unsigned numIn = numInputs, numOut = numOutputs;
            for (unsigned i = 0; i < numIn; ++i)
            {
                if (flags.inletActive[i] == 0)
                    continue;
                for (unsigned o = 0; o < numOut; ++o)
                {
                    const float g = endGains[static_cast<std::size_t> (i) * numOut + o];
                    if (flags.outletConnected[o] != 0 && std::fabs (g) > silentGain)
                        VectorOps::addProductConstant (outputs[o], inputs[i], g, n);
                }
            }
            // The sum is made in 64 bits because a long segment plus n can pass the 32-bit range.
            // At length 1440, position 1400 and n 512 give 1912, which wraps to 472. No endSegment
            // call is needed, as start, end and target are equal.
            std::uint64_t position = static_cast<std::uint64_t> (rampPosition) + n;
            if (position >= static_cast<std::uint64_t> (rampLength))
                position %= static_cast<std::uint64_t> (rampLength);
            rampPosition = static_cast<int32_t> (position);
            return;
        }
        if (terms.accumulate (outputs, inputs, numInputs, numOutputs, endGains.data(), flags.outletConnected.data(),
                              flags.inletActive.data(), silentGain, n))
        {
            std::uint64_t position = static_cast<std::uint64_t> (rampPosition) + n;
            // Unlike the long-block route, this one can run with a length of 0, so the remainder
            // is guarded.
            if (position >= static_cast<std::uint64_t> (rampLength))
                position = rampLength == 0 ? 0 : position % static_cast<std::uint64_t> (rampLength);
            rampPosition = static_cast<int32_t> (position);
            return;
        }
    }
    processChanging (outputs, inputs, n);
}

void SignalMatrix::processChanging (float** outputs, float** inputs, unsigned n) noexcept
{
    const unsigned numIn = numInputs, numOut = numOutputs;
    // The plain load spares quiet blocks the costlier exchange. The flag is cleared before the
    // gains are read, so a setter that runs during the check raises it again for the next block.
    if (gainsChanged.load (std::memory_order_acquire) && gainsChanged.exchange (false, std::memory_order_acq_rel))
    {
        terms.invalidate();
        settled = isSettled();
    }
    const InletsActivityAnalyzer& flags = getAnalyzer();
    if (rampLength == 0)
    {
        rampPosition = 0;
        // The terms kept from the last block while nothing changes.
        if (terms.accumulate (outputs, inputs, numIn, numOut, endGains.data(), flags.outletConnected.data(),
                              flags.inletActive.data(), silentGain, n))
            return;
        for (unsigned i = 0; i < numIn; ++i)
        {
            if (! isInletActive (static_cast<int> (i)))
                continue;
            for (unsigned o = 0; o < numOut; ++o)
            {
                const float g = endGains[static_cast<std::size_t> (i) * numOut + o];
                if (isOutletConnected (static_cast<int> (o)) && std::fabs (g) > silentGain)
                    VectorOps::addProductConstant (outputs[o], inputs[i], g, n);
            }
        }
        return;
    }
    if (settled && terms.accumulate (outputs, inputs, numIn, numOut, endGains.data(), flags.outletConnected.data(),
                                     flags.inletActive.data(), silentGain, n))
    {
        // Every pair steady at its target: the segments' ends change no gain.
        std::uint64_t position = static_cast<std::uint64_t> (rampPosition) + n;
        if (position >= static_cast<std::uint64_t> (rampLength))
            position %= static_cast<std::uint64_t> (rampLength);
        rampPosition = static_cast<int32_t> (position);
        return;
    }
    // Several segments may end in one block; the settled check scans all gains, so it waits until
    // the loop is done.
    bool segmentEnded = false;
    unsigned offset = 0, left = n;
    while (left > 0)
    {
        // The position stays below the length, so c is at least 1 and the loop ends. At length
        // 1440, position 1400 and n 512, the chunks are 40 and then 472 samples.
        const unsigned c = std::min (left, static_cast<unsigned> (rampLength - rampPosition));
        for (unsigned i = 0; i < numIn; ++i)
        {
            if (! isInletActive (static_cast<int> (i)))
                continue;
            const float* in = inputs[i] + offset;
            for (unsigned o = 0; o < numOut; ++o)
            {
                if (! isOutletConnected (static_cast<int> (o)))
                    continue;
                const std::size_t k = static_cast<std::size_t> (i) * numOut + o;
                const float a = startGains[k], b = endGains[k];
                float* out = outputs[o] + offset;
                if (std::fabs (b - a) <= steadyDifference)
                {
                    if (std::fabs (b) > silentGain)
                        VectorOps::addProductConstant (out, in, b, c);
                }
                else
                {
                    const float s = (b - a) * rampInverse;
                    // Both ends come from the position, not from a running sum, so one chunk's g1
                    // is the next chunk's g0 within a segment and rounding does not build up. From
                    // 0 to 1 over 1440 samples, position 1400 with c 40 runs from about 0.972 to
                    // 1.
                    const float g0 = static_cast<float> (rampPosition) * s + a;
                    const float g1 = static_cast<float> (rampPosition + static_cast<int32_t> (c)) * s + a;
                    VectorOps::addProductWithRamp (out, in, g0, g1, c);
                }
            }
        }
        // Moved only after all pairs are mixed, since each pair's ramp is worked out from the same
        // position.
        rampPosition += static_cast<int32_t> (c);
        offset += c;
        left -= c;
        if (rampPosition >= rampLength)
        {
            endSegment();
            segmentEnded = true;
        }
    }
    if (segmentEnded)
    {
        // endSegment may have changed endGains, so sums gathered from the earlier values must go
        // before the next block looks at them.
        terms.invalidate();
        settled = isSettled();
    }
}

void SignalMatrix::processReplace (float** outputs, float** inputs, unsigned n) noexcept
{
    // Unconnected outputs are left unwritten. Clearing comes before any input is read, so an input
    // must not share its buffer with a connected output.
    for (unsigned o = 0; o < numOutputs; ++o)
        if (isOutletConnected (static_cast<int> (o)))
            VectorOps::zero (outputs[o], n);
    processAccumulate (outputs, inputs, n);
}

void SignalMatrix::setConnections (const short* counts)
{
    // The base class stores the new flags first. Touching before that could let the one-sample
    // sums be made again from the old flags; the three overrides below keep the same order.
    AudioProcessorWithOscInAudioInterrupt::setConnections (counts);
    terms.touchFlags();
}

void SignalMatrix::setNumInlets (unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::setNumInlets (n);
    terms.touchFlags();
}

void SignalMatrix::setNumOutlets (unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::setNumOutlets (n);
    terms.touchFlags();
}

void SignalMatrix::analyseInlets (float** inputs, unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::analyseInlets (inputs, n);
    terms.touchFlags();
}

} // namespace olv
