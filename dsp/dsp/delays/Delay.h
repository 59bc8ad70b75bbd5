#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/math/Ramp.h"
#include "dsp/math/VectorOps.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

namespace olv
{
class TapOutEconomy;
class MultiTapOutEconomy;

/** A single-channel interpolating delay line over a power-of-two ring.

    Each block is written into the ring and read back at a delay held in
    samples (requests in ms are converted with the rate at the moment of the
    request). A delay change glides: the read position moves linearly from the
    old delay to the new one over the interpolation time (30 ms unless
    changed), so changes give a short pitch glide instead of a click.

    Ring layout: `buffer[4 + k]` holds ring position k (k < L); elements 0..3
    and L + 4..L + 7 are guard cells refreshed before each read, so the
    4-point kernels read across the wrap without index tests. The ring holds
    the maximum delay plus 50 ms plus 8193 samples. With the compact window
    on, reads and writes wrap at a smaller power of two within that storage,
    the window, sized for twice the longest delay asked of the line (its own
    and its taps') plus 50 ms plus 8193 samples, so that a block touches
    memory it touched shortly before; a longer delay widens the window (the
    history older than the old window reads as silence), a clear fits it
    again. Read positions are formed
    in 64-bit integers (the fraction alone in float), so a line stays exact at
    any write position.

    Limits. Requests (delays, maximum delays) above `maximumRequestMs`
    (40 000 ms, an exact float sample count at 384 kHz) and non-finite values
    are refused with olv::Exception, changing nothing; the construction
    allowance of 8192 samples may take the stored maximum beyond it.

    Threads. Setters run on the main thread. A call that resizes the ring
    (`setMaximumDelay`, a delay beyond the maximum, "/length", the rate and
    block-size hooks) takes the engine lock, so it never overlaps a block run
    through `processWithFlags`; an owner that drives the line itself locks its
    own engine first. Glides within the maximum are plain stores and never
    allocate. The read and write routines run on the audio thread and never
    allocate. */
class Delay : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** How fractional delays are read. */
    enum InterpolationMode : int32_t
    {
        nearest = 0,      ///< the nearest sample (ties to even)
        linear = 1,       ///< 2 points
        lagrange3 = 2,    ///< third-order Lagrange, 4 points
        allpass = 3,      ///< first-order allpass, 2 points and the previous output
        nearestXfade = 4, ///< read exactly as nearest
        hermite3 = 5,     ///< third-order Hermite (Catmull-Rom), 4 points
        watte3 = 6,       ///< second-order Watte tri-linear, 4 points
        bspline3 = 7,     ///< third-order B-spline, 4 points
        parabolic = 8     ///< second-order parabolic, 4 points
    };

    /** The longest delay or maximum delay a caller may ask for, in ms. */
    static constexpr float maximumRequestMs = 40000.0f;

    /** The samples of the construction allowance added to the maximum. */
    static constexpr float allowanceSamples = 8192.0f;

    /** A line sized for maximumDelayMs plus 8192 samples at 44100 Hz with
        512-sample blocks; delay 0, interpolation time 30 ms. Throws
        olv::Exception for a maximum above `maximumRequestMs` or not finite.
        Allocates. */
    Delay (float maximumDelayMs, InterpolationMode mode);

    ~Delay() override;

    // ===== main thread: settings =============================================

    /** Sets the delay in ms (converted with the present rate); negative values
        are ignored. Glides over the interpolation time, or applies at the next
        block when immediate. Grows the ring (cleared) when the delay exceeds
        the maximum. Throws olv::Exception for ms above 40 000 or not finite.
        Thread: main; locks the engine only to grow. */
    void setDelay (float ms, bool immediate);

    /** Sets the delay in samples, as `setDelay`. The sign is not tested.
        Throws olv::Exception above 40 000 ms at the present rate or for a
        value that is not finite. */
    void setDelaySamples (float samples, bool immediate);

    /** The requested delay (the glide's target) in ms. */
    float getDelayMs() const noexcept;

    /** The requested delay in samples. */
    float getDelaySamples() const noexcept { return delay.getTargetValue(); }

    /** Sizes the ring for ms (plus 50 ms and 8193 samples) and clears the
        whole line; negative values are ignored; storage never shrinks.
        Throws olv::Exception for ms above 40 000 or not finite.
        Thread: main, takes the engine lock; allocates. */
    void setMaximumDelay (float ms);

    /** The longest delay (ms) the ring is sized for. */
    float getMaximumDelay() const noexcept { return maximumDelayMs; }

    /** Sets the mode used for reading. */
    void setInterpolationMode (InterpolationMode mode) noexcept { interpolationMode = mode; }
    InterpolationMode getInterpolationMode() const noexcept { return interpolationMode; }

    /** The name of the present mode. */
    std::string getInterpolationModeName() const { return interpolationModeToString (interpolationMode); }

    /** Sets the glide time (ms); values <= 0 and non-finite values are ignored. */
    void setInterpolationTime (float ms) noexcept;
    float getInterpolationTime() const noexcept { return interpolationTime; }

    /** Turns the compact window on or off and clears the line. Thread:
        main, takes the engine lock; never allocates. */
    void setCompactWindow (bool on);
    bool isCompactWindow() const noexcept { return compactWindow; }

    /** The mode of a name, ignoring letter case; an unknown name gives linear. */
    static InterpolationMode interpolationModeFromString (const std::string& name);

    /** The name of a mode; a value outside the table gives "linear". */
    static std::string interpolationModeToString (InterpolationMode mode);

    // ===== audio thread ======================================================

    /** One block: write the input, read at the steady or gliding delay,
        advance the write position. Blocks longer than 8192 samples run in
        pieces. Never allocates. */
    void processChannel (float* output, const float* input, unsigned n) noexcept;

    /** processChannel of input[i] * gain (one IEEE product each, formed as
        the block is written), for an owner that folds a scale into the line. */
    void processChannelScaled (float* output, const float* input, float gain, unsigned n) noexcept;

    /** Copies n samples into the ring from position (writeIndex + offset),
        wrapping; writeIndex is not moved. */
    void write (const float* input, unsigned n, int offset) noexcept;

    /** As write, with input[i] * gain (one IEEE product each) stored. */
    void writeScaled (const float* input, float gain, unsigned n, int offset) noexcept;

    /** Reads n samples at a constant delay (samples) relative to
        writeIndex + startOffset, with the mode and the caller's allpass
        state; the fraction is the same for the whole block. */
    void readConstant (float* output, unsigned n, float delaySamples, InterpolationMode mode,
                       float& allpassState, uint64_t startOffset = 0) noexcept;

    /** True for the modes that read the nearest sample (nearest, nearestXfade). */
    static bool isNearestMode (InterpolationMode mode) noexcept { return (static_cast<int32_t> (mode) & ~4) == 0; }

    /** base - d rounded to the nearest integer, a tie to the even result;
        in 64 bits (the fraction alone in float), so exact for any base. */
    static uint64_t nearestPosition (uint64_t base, float d) noexcept
    {
        const float whole = std::floor (d);
        const float frac = d - whole; // exact: d and its floor are close floats
        const uint64_t k = base - static_cast<uint64_t> (static_cast<int64_t> (whole));
        if (frac < 0.5f)
            return k;
        if (frac > 0.5f)
            return k - 1;
        return (k & 1u) == 0 ? k : k - 1;
    }

    /** True for a delay a whole number of samples and a half: its nearest
        read goes to the even position, so its offset from the write
        position follows that position's parity. */
    static bool isNearestTie (float d) noexcept { return d - std::floor (d) == 0.5f; }

    /** readConstant in a nearest mode: the samples from the position
        writeIndex + startOffset - delaySamples rounded to the nearest
        integer (a tie to the even position), one copy. */
    void readNearest (float* output, unsigned n, float delaySamples, uint64_t startOffset = 0) noexcept
    {
        uint64_t r = nearestPosition (getWriteIndex() + startOffset + windowSize, delaySamples) & mask;
        const float* ring = buffer.data() + 4;
        for (unsigned done = 0; done < n;)
        {
            const uint64_t left = n - done;
            const unsigned chunk = static_cast<unsigned> (windowSize - r < left ? windowSize - r : left);
            copyFloats (output + done, ring + r, chunk);
            done += chunk;
            r = (r + chunk) & mask;
        }
    }

    /** The ring's own samples that readNearest (n, delaySamples) would copy,
        when they lie in one piece (no wrap); null otherwise. Valid until the
        next write. */
    const float* findNearestSpan (unsigned n, float delaySamples) const noexcept
    {
        const uint64_t r = nearestPosition (getWriteIndex() + windowSize, delaySamples) & mask;
        return windowSize - r >= n ? buffer.data() + 4 + r : nullptr;
    }

    /** The ring position readNearest (n, delaySamples) starts at (below
        getWindowSize()). */
    uint64_t getNearestReadPosition (float delaySamples) const noexcept
    {
        return nearestPosition (getWriteIndex() + windowSize, delaySamples) & mask;
    }

    /** Ring position k (k < getWindowSize()) is getRing()[k], for an owner
        that reads and writes the ring itself, as readNearest and write do.
        Valid until the ring is resized. */
    float* getRing() noexcept { return buffer.data() + 4; }

    /** Reads n samples at per-sample delays (samples), relative to
        writeIndex + startOffset. */
    void readRamped (float* output, const float* delays, unsigned n, InterpolationMode mode,
                     float& allpassState, uint64_t startOffset = 0) noexcept;

    /** With the compact window on: widens the window to the one a longer
        delay asked for, keeping the last window of history in place. Called
        at the start of a block, before it writes or reads (processChannel
        does; an owner that writes and reads by hand calls it). Never
        allocates. */
    void widenWindowIfAsked() noexcept
    {
        if (requestedWindow.load (std::memory_order_relaxed) > windowSize)
            widenWindow();
    }

    /** Ring position of the next block's first sample. */
    uint64_t getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_relaxed); }
    void setWriteIndex (uint64_t index) noexcept { writeIndex.store (index & mask, std::memory_order_relaxed); }
    /** writeIndex = (writeIndex + n) & mask, after a block written by hand. */
    void advanceWriteIndex (uint64_t n) noexcept { setWriteIndex (getWriteIndex() + n); }
    /** setWriteIndex for an index already within the window (at most
        getMask()), as an owner that wraps it itself has it. */
    void setWrappedWriteIndex (uint64_t index) noexcept { writeIndex.store (index, std::memory_order_relaxed); }

    /** writeIndex + n without the wrap, after a block written by hand that
        the owner knows ends before the window's end (writeIndex + n below
        getWindowSize()): what advanceWriteIndex (n) gives there. */
    void stepWriteIndexWithinWindow (uint64_t n) noexcept { setWrappedWriteIndex (getWriteIndex() + n); }

    /** The window length minus one (reads and writes wrap with it). */
    uint64_t getMask() const noexcept { return mask; }
    /** L, the ring length in samples (a power of two). */
    uint64_t getRingSize() const noexcept { return ringSize; }
    /** The length reads and writes wrap at: the ring length, or with the
        compact window on a power of two up to it. */
    uint64_t getWindowSize() const noexcept { return windowSize; }
    /** The ring length the storage was last grown for. */
    uint64_t getAllocatedSize() const noexcept { return allocatedSize; }
    /** Floats reserved for the ring storage. */
    std::size_t getStorageCapacity() const noexcept { return buffer.capacity(); }

    /** The per-sample delay buffer of glides (shared by tap readers). */
    float* getDelayBuffer() noexcept { return delayBuffer.data(); }
    std::size_t getDelayBufferSize() const noexcept { return delayBuffer.size(); }

    /** The values that `ramp.process (blockLength)` would write at
        [from, from + count), without changing the ramp: lets a glide be
        read in pieces of any size with the same per-sample delays. */
    static void glideValues (const Ramp& ramp, uint64_t blockLength, uint64_t from, float* out, unsigned count) noexcept;

    /** The delay ramp (samples): target = requested, current = being read. */
    const Ramp& getDelayRamp() const noexcept { return delay; }

    /** The longest block an owner may run by hand after
        beginSteadyNearestBlock (a block piece). */
    static constexpr unsigned maximumSteadyBlock = 8192;

    /** For an owner that writes and reads the ring itself in one pass: true
        in the steady state of a nearest read, where no glide runs, no
        widening is asked and the mode is a nearest one. Then lands the delay
        on its target (as a block does) and gives the offset of the block's
        first read from its first write: a block of n samples (at most
        maximumSteadyBlock) stores sample i at ring position (w + i) & mask
        (w the write index) and then reads position (w + offset + i) & mask,
        and calls advanceWriteIndex (n), which gives what processChannel (or
        processChannelScaled, the product stored) gives. Otherwise false,
        changing nothing. Thread: audio. */
    bool beginSteadyNearestBlock (uint64_t& offset) noexcept
    {
        if (delay.isRamping() || ! isNearestMode (interpolationMode)
            || requestedWindow.load (std::memory_order_relaxed) > windowSize)
            return false;
        delay.advance (0); // a glide of 0 samples lands on its target
        const uint64_t w = getWriteIndex();
        offset = (nearestPosition (w + windowSize, delay.getCurrentValue()) - w) & mask;
        return true;
    }

    /** True when the steady nearest read keeps one offset from the write
        position whatever that position: the delay is not halfway between
        two samples (where the read goes to the even position). */
    bool isNearestOffsetFixed() const noexcept
    {
        const float d = delay.getTargetValue();
        return ! isNearestTie (d);
    }

    // ===== processor hooks ===================================================

    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

    // ===== OSC ===============================================================

    /** The generic and `/dsp` addresses, then the line's own:
        "/interpolation/mode" (s), "/interpolation/time" (n), "/delay" (n, ms;
        a negative value is handled and changes nothing), "/length" (n, ms).
        Values above 40 000 ms or not finite are not handled. */
    bool processOscMessage (const OSCMessage& message, int& origin) override;

    /** The `/dsp` state bundle, then "/delay", "/length",
        "/interpolation/mode" and "/interpolation/time"; time tag 1. */
    OSCBundle getState() const override;

private:
    /** dst[i] = src[i] for arrays that do not overlap (the ring and a
        block): inline, four at a time, since a block's copies are short
        and many. */
    static void copyFloats (float* dst, const float* src, uint64_t n) noexcept
    {
        uint64_t i = 0;
#if defined(__GNUC__) || defined(__clang__)
        for (; i + 8 <= n; i += 8)
        {
            VectorOps::lanes::store (dst + i, VectorOps::lanes::load (src + i));
            VectorOps::lanes::store (dst + i + 4, VectorOps::lanes::load (src + i + 4));
        }
#endif
        for (; i < n; ++i)
            dst[i] = src[i];
    }

    friend class TapOutEconomy;
    friend class MultiTapOutEconomy;

    bool processDelayOscMessage (const OSCMessage& message);

    /** Sizes the ring for ms without the request limit, and clears it. */
    void resizeRing (float ms);
    /** Applies a delay (samples) already checked, growing when needed. */
    void applyDelaySamples (float samples, bool immediate);
    /** Grows the ring when ms exceeds the maximum (no request limit). */
    void ensureMaximumDelay (float ms);
    void refreshGuards (InterpolationMode mode) noexcept;
    /** The window for a delay of ms: the ring length unless compact. */
    uint64_t windowFor (float ms) const noexcept;
    /** Records a delay of ms asked of the line; with the compact window on,
        asks the audio side to widen the window when it is too short. */
    void noteDelayMs (float ms) noexcept;
    void widenWindow() noexcept;
    void processPiece (float* output, const float* input, const float* gain, unsigned n) noexcept;

    static void checkRequestMs (float ms, const char* what);

    uint64_t ringSize = 1;
    uint64_t allocatedSize = 0;
    float maximumDelayMs;
    /** Written by blocks and by a clear under the engine lock; read by
        blocks and by the owners of shared lines (relaxed). */
    std::atomic<uint64_t> writeIndex { 0 };
    float allpassState = 0.0f;
    InterpolationMode interpolationMode;
    float interpolationTime = 30.0f;
    Vector<float> buffer;
    Ramp delay;
    uint64_t mask = 0;
    uint64_t windowSize = 1;
    bool compactWindow = false;
    float longestDelayMs = 0.0f; ///< the longest delay asked since construction
    std::atomic<uint64_t> requestedWindow { 1 };
    Vector<float> delayBuffer;
};

} // namespace olv
