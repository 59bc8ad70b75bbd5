/*
 * Implements a one-channel delay line on a power-of-two ring. A block is cut into pieces; each
 * piece is written at the write index, read back at that index minus the delay, and then the index
 * advances. The delay is a ramp, so a piece uses either one fixed delay or a separate delay for
 * each sample of a glide. A longer maximum resizes the ring under the engine lock, whereas a
 * longer delay within the ring at most raises requestedWindow, which the audio thread applies
 * between pieces. Window data starts 4 floats into the buffer, leaving room for guard samples at
 * both ends.
 */
#include "dsp/dsp/delays/Delay.h"

#include "dsp/common/Exception.h"
#include "dsp/dsp/delays/DelayInterpolation.h"
#include "dsp/math/VectorOps.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace olv
{
namespace
{
namespace di = delayinterpolation;

/** Longest piece of a block written before it is read: the ring's margin
    beyond the maximum delay is at least 8193 samples. */
constexpr unsigned maximumPieceSamples = 8192;

struct ModeName
{
    const char* name;
    Delay::InterpolationMode mode;
};

/** The name table, in its documented order. */
const ModeName* modeNames (std::size_t& count)
{
    // Both string conversions search this one table, so a name added here works in both
    // directions. The range limit in isKnownMode is separate and has to be kept in step.
    static const ModeName table[] = {
        { "nearest", Delay::nearest },     { "linear", Delay::linear },
        { "lagrange3", Delay::lagrange3 }, { "hermite3", Delay::hermite3 },
        { "watte3", Delay::watte3 },       { "bspline3", Delay::bspline3 },
        { "parabolic", Delay::parabolic }, { "allpass", Delay::allpass },
        { "nearestXfade", Delay::nearestXfade },
    };
    count = sizeof (table) / sizeof (table[0]);
    return table;
}

// These modes read from one sample before the position to two after it, which decides the guards
// that refreshGuards must fill.
inline bool isFourPointMode (Delay::InterpolationMode mode) noexcept
{
    switch (mode)
    {
        case Delay::lagrange3: case Delay::hermite3: case Delay::watte3:
        case Delay::bspline3: case Delay::parabolic:
            return true;
        default:
            return false;
    }
}

// The cast to unsigned turns a negative value into a huge one, so a single comparison covers both
// ends. For a mode beyond the limit, readRamped rounds its positions.
inline bool isKnownMode (Delay::InterpolationMode mode) noexcept
{
    return static_cast<uint32_t> (mode) <= 8u;
}

/** A read position base - d split into a 64-bit integer part and a float
    fraction: base - d = j + f with 0 <= f < 1 (floor), or f = 0 and j the
    nearest integer (ties to even) when rounding. Exact for any base. */
struct Position
{
    uint64_t j;
    float f;
};

// For base 1000 and d 2.25, whole is 2, frac is 0.25 and k is 998, so the result is j = 997 and f
// = 0.75. A whole delay returns early, since the last line would give f = 1, outside the promised
// range.
inline Position splitPosition (uint64_t base, float d, bool round) noexcept
{
    if (round)
        return { Delay::nearestPosition (base, d), 0.0f };
    const float whole = std::floor (d);
    const float frac = d - whole; // exact: d and its floor are close floats
    // Going through int64_t lets a negative whole part wrap, so subtracting it moves the position
    // forward.
    const uint64_t k = base - static_cast<uint64_t> (static_cast<int64_t> (whole));
    if (frac == 0.0f)
        return { k, 0.0f };
    return { k - 1, 1.0f - frac };
}

/** dst[i] = src[i] * gain for arrays that do not overlap, as copyFloats. */
inline void scaleBlock (float* dst, const float* src, float gain, uint64_t n) noexcept
{
    uint64_t i = 0;
#if defined(__GNUC__) || defined(__clang__)
    // Each pass handles two lanes of four floats and the loop below finishes the rest: for n = 19,
    // 16 samples here and 3 there. With other compilers the plain loop does all the work.
    for (; i + 8 <= n; i += 8)
    {
        VectorOps::lanes::store (dst + i, VectorOps::lanes::load (src + i) * gain);
        VectorOps::lanes::store (dst + i + 4, VectorOps::lanes::load (src + i + 4) * gain);
    }
#endif
    for (; i < n; ++i)
        dst[i] = src[i] * gain;
}

/** One output sample from the element at p (ring position j) with fraction f. */
inline float readOne (Delay::InterpolationMode mode, const float* p, float f, float c, float& state) noexcept
{
    switch (mode)
    {
        case Delay::linear: return di::linear (f, p[0], p[1]);
        case Delay::lagrange3: return di::lagrange3 (f, p[-1], p[0], p[1], p[2]);
        case Delay::hermite3: return di::hermite3 (f, p[-1], p[0], p[1], p[2]);
        case Delay::watte3: return di::watte3 (f, p[-1], p[0], p[1], p[2]);
        case Delay::bspline3: return di::bspline3 (f, p[-1], p[0], p[1], p[2]);
        case Delay::parabolic: return di::parabolic (f, p[-1], p[0], p[1], p[2]);
        case Delay::allpass: return di::allpass (c, p[0], p[1], state);
        // The nearest modes land here with a position that is already rounded, so the element
        // itself is the answer.
        default: return p[0];
    }
}

} // namespace

Delay::Delay (float maximumDelayMs_, InterpolationMode mode)
    : AudioProcessorWithOscInAudioInterrupt (1, 1),
      maximumDelayMs (maximumDelayMs_),
      interpolationMode (mode),
      buffer (8, 0.0f)
{
    // The check comes before the request sizes anything, so a bad maximum throws without a ring
    // being allocated for it.
    checkRequestMs (maximumDelayMs_, "maximum delay");
    if (maximumDelayMs_ > 500.0f)
        buffer.reserve (131072);
    setBufferSize (512);
    setSampleRate (44100.0f);
    // The rate must be set before this line, which uses it to turn allowanceSamples into
    // milliseconds. resizeRing stores its argument, so maximumDelayMs ends up including the
    // allowance.
    resizeRing (allowanceSamples * 1000.0f / sampleRate + maximumDelayMs_);
    delay.setTarget (0.0f, true);
}

Delay::~Delay() = default;

// Negative times pass; setDelay and setMaximumDelay then ignore them. Non-finite and overlong
// requests throw before the caller has changed its state.
void Delay::checkRequestMs (float ms, const char* what)
{
    if (! std::isfinite (ms))
        OLV_THROW (std::string ("delay: the ") + what + " is not a finite number");
    if (ms > maximumRequestMs)
        OLV_THROW (std::string ("delay: the ") + what + " exceeds 40000 ms");
}

// ===== settings ================================================================

void Delay::setDelay (float ms, bool immediate)
{
    checkRequestMs (ms, "delay");
    if (ms < 0.0f)
        return;
    applyDelaySamples (ms * 0.001f * sampleRate, immediate);
}

void Delay::setDelaySamples (float samples, bool immediate)
{
    if (! std::isfinite (samples))
        OLV_THROW ("delay: the delay is not a finite number");
    // The limit is a time, so the longest delay in samples depends on the rate: 40000 ms at 44100
    // Hz is 1764000 samples.
    checkRequestMs (samples * 1000.0f / sampleRate, "delay");
    applyDelaySamples (samples, immediate);
}

// A delay within the maximum only retargets the ramp and takes no lock here. A longer one grows
// the ring first, so the ramp never heads for a delay the ring cannot hold; resizing also drops
// the sound held so far.
void Delay::applyDelaySamples (float samples, bool immediate)
{
    const float ms = samples * 1000.0f / sampleRate;
    const float time = immediate ? 0.0f : interpolationTime;
    noteDelayMs (ms);
    if (ms > maximumDelayMs)
    {
        ScopedEngineLock lock (*this);
        resizeRing (ms);
        delay.rampTo (samples, time);
        return;
    }
    delay.rampTo (samples, time);
}

// Grows the ring ahead of time without moving the delay, so a following setDelay up to this length
// does not have to resize and clear. A shorter time never shrinks the ring.
void Delay::ensureMaximumDelay (float ms)
{
    noteDelayMs (ms);
    if (ms > maximumDelayMs)
    {
        ScopedEngineLock lock (*this);
        resizeRing (ms);
    }
}

// Reports where the ramp is heading, not the value a running glide has reached.
float Delay::getDelayMs() const noexcept
{
    return delay.getTargetValue() * 1000.0f / sampleRate;
}

void Delay::setMaximumDelay (float ms)
{
    checkRequestMs (ms, "maximum delay");
    if (ms < 0.0f)
        return;
    ScopedEngineLock lock (*this);
    resizeRing (ms);
}

// For 1000 ms at 44100 Hz, the 1050 ms with headroom are about 46305 samples, or 54498 with the
// margin, so the length becomes 65536. Memory only grows: a shorter maximum uses the front of the
// existing buffer. The contents are cleared even when the length stays the same.
void Delay::resizeRing (float ms)
{
    if (ms < 0.0f)
        return;
    ScopedEngineLock lock (*this);
    const float samples = ((ms + 50.0f) * 0.001f) * sampleRate;
    const uint64_t needed = static_cast<uint64_t> (samples) + 8193u;
    uint64_t length = 1;
    while (length < needed)
        length <<= 1;
    if (length > allocatedSize)
    {
        // Reserving double leaves room for the next doubling of the ring without another
        // allocation. The 8 extra floats are 4 in front of the window and 4 behind it.
        buffer.reserve (static_cast<std::size_t> (2 * (length + 8)));
        buffer.resize (static_cast<std::size_t> (length + 8), 0.0f);
        allocatedSize = length;
    }
    maximumDelayMs = ms;
    // clearState derives windowSize and mask from ringSize, so the new length has to be stored
    // before the clear.
    ringSize = length;
    clear();
}

// For 100 ms at 44100 Hz, the 250 ms are 11025 samples, or 19218 with the margin, giving a window
// of 32768 unless the ring is smaller. Counting the delay twice lets it double before a wider
// window is needed.
uint64_t Delay::windowFor (float ms) const noexcept
{
    if (! compactWindow)
        return ringSize;
    // As the ring's own length, for twice the delay.
    const float samples = ((2.0f * std::max (ms, 0.0f) + 50.0f) * 0.001f) * sampleRate;
    const uint64_t needed = static_cast<uint64_t> (samples) + 8193u;
    uint64_t length = 1;
    while (length < needed && length < ringSize)
        length <<= 1;
    return std::min (length, ringSize);
}

// Only growth is recorded, since narrowing the window would lose held samples; that is left to
// clearState. Moving samples belongs to the audio thread, so this only posts the wanted size. The
// negated comparison also drops NaN.
void Delay::noteDelayMs (float ms) noexcept
{
    if (! (ms > longestDelayMs))
        return;
    longestDelayMs = ms;
    const uint64_t w = windowFor (ms);
    if (w > requestedWindow.load (std::memory_order_relaxed))
        requestedWindow.store (w, std::memory_order_relaxed);
}

void Delay::setCompactWindow (bool on)
{
    ScopedEngineLock lock (*this);
    compactWindow = on;
    // Held samples sit at positions that fit the old mask, so a change of window size here has to
    // start from silence.
    clear();
}

void Delay::widenWindow() noexcept
{
    const uint64_t from = windowSize;
    // Both values are powers of two, so the result is one as well, as the mask below requires. The
    // cap keeps the window inside the ring.
    const uint64_t to = std::min (requestedWindow.load (std::memory_order_relaxed), ringSize);
    if (to <= from)
        return;
    // Positions below the write index keep their place; the older ones, from
    // the write index to the old end, move to the new end; the gap reads as
    // silence.
    float* b = buffer.data() + 4;
    // With from = 8, to = 16 and w = 3, positions 3 to 7 move to 11 to 15 and 3 to 10 become
    // silent. The sample 4 back was at (3 - 4) & 7 = 7 and is now found at (3 - 4) & 15 = 15.
    const uint64_t w = getWriteIndex() & (from - 1);
    std::memmove (b + w + (to - from), b + w, static_cast<std::size_t> (from - w) * sizeof (float));
    VectorOps::zero (b + w, to - from);
    windowSize = to;
    mask = to - 1;
    writeIndex.store (w, std::memory_order_relaxed);
}

// Zero, negative and non-finite times are ignored and the old time stays. The value is handed to
// the ramp when a delay is set, so a glide already running keeps its own.
void Delay::setInterpolationTime (float ms) noexcept
{
    if (std::isfinite (ms) && ms > 0.0f)
        interpolationTime = ms;
}

Delay::InterpolationMode Delay::interpolationModeFromString (const std::string& name)
{
    std::size_t count = 0;
    const ModeName* table = modeNames (count);
    for (std::size_t i = 0; i < count; ++i)
        if (StringHelper::equals (name, table[i].name, true))
            return table[i].mode;
    // An unknown name selects linear instead of keeping the current mode, so a misspelt OSC mode
    // message still changes the setting and counts as handled.
    return linear;
}

std::string Delay::interpolationModeToString (InterpolationMode mode)
{
    std::size_t count = 0;
    const ModeName* table = modeNames (count);
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].mode == mode)
            return table[i].name;
    return "linear";
}

// ===== audio thread ==============================================================

void Delay::write (const float* input, unsigned n, int offset) noexcept
{
    // Sign extension lets a negative offset wrap, and the mask brings it back into the window. The
    // loop splits at the window's end: with a window of 16, r = 14 and n = 5, it writes 2 samples
    // at 14 and 3 at 0.
    uint64_t r = (getWriteIndex() + static_cast<uint64_t> (static_cast<int64_t> (offset))) & mask;
    unsigned done = 0;
    while (done < n)
    {
        const uint64_t chunk = std::min<uint64_t> (windowSize - r, n - done);
        copyFloats (buffer.data() + 4 + r, input + done, chunk);
        done += static_cast<unsigned> (chunk);
        r = (r + chunk) & mask;
    }
}

// Splits at the window's end as write does, applying the gain during the copy so that no scratch
// buffer is needed.
void Delay::writeScaled (const float* input, float gain, unsigned n, int offset) noexcept
{
    uint64_t r = (getWriteIndex() + static_cast<uint64_t> (static_cast<int64_t> (offset))) & mask;
    unsigned done = 0;
    while (done < n)
    {
        const uint64_t chunk = std::min<uint64_t> (windowSize - r, n - done);
        scaleBlock (buffer.data() + 4 + r, input + done, gain, chunk);
        done += static_cast<unsigned> (chunk);
        r = (r + chunk) & mask;
    }
}

// The window occupies b[4] to b[L + 3]. The element before it repeats the last sample and the ones
// after it repeat the first, so an interpolator at either edge reads its true neighbours without
// masking. A write can make these copies stale, so they are refreshed before reading.
void Delay::refreshGuards (InterpolationMode mode) noexcept
{
    float* b = buffer.data();
    const uint64_t L = windowSize;
    if (mode == linear || mode == allpass)
    {
        b[L + 4] = b[4];
    }
    else if (isFourPointMode (mode))
    {
        b[3] = b[L + 3];
        b[L + 4] = b[4];
        b[L + 5] = b[5];
    }
}

// The delay is fixed, so position, fraction and coefficient are computed once. Each run stops at
// the window's end, which lets the inner loops step through memory without a mask.
void Delay::readConstant (float* output, unsigned n, float d, InterpolationMode mode, float& state,
                          uint64_t startOffset) noexcept
{
    if (isNearestMode (mode))
    {
        // A copy from the rounded position: no guards, no coefficient.
        readNearest (output, n, d, startOffset);
        return;
    }
    // Adding windowSize keeps the base above the delay, and the mask removes it again: write index
    // 10, window 4096 and delay 100 give position 4006.
    const Position pos = splitPosition (getWriteIndex() + startOffset + windowSize, d, false);
    const float f = pos.f;
    const float c = di::allpassCoefficient (f);
    uint64_t r = pos.j & mask;
    unsigned done = 0;
    while (done < n)
    {
        const unsigned chunk = static_cast<unsigned> (std::min<uint64_t> (windowSize - r, n - done));
        refreshGuards (mode);
        const float* p = buffer.data() + 4 + r;
        float* out = output + done;
        switch (mode)
        {
            case linear:
                for (unsigned i = 0; i < chunk; ++i) out[i] = di::linear (f, p[i], p[i + 1]);
                break;
            case lagrange3:
                for (unsigned i = 0; i < chunk; ++i) { const float* q = p + i; out[i] = di::lagrange3 (f, q[-1], q[0], q[1], q[2]); }
                break;
            case hermite3:
                for (unsigned i = 0; i < chunk; ++i) { const float* q = p + i; out[i] = di::hermite3 (f, q[-1], q[0], q[1], q[2]); }
                break;
            case watte3:
                for (unsigned i = 0; i < chunk; ++i) { const float* q = p + i; out[i] = di::watte3 (f, q[-1], q[0], q[1], q[2]); }
                break;
            case bspline3:
                for (unsigned i = 0; i < chunk; ++i) { const float* q = p + i; out[i] = di::bspline3 (f, q[-1], q[0], q[1], q[2]); }
                break;
            case parabolic:
                for (unsigned i = 0; i < chunk; ++i) { const float* q = p + i; out[i] = di::parabolic (f, q[-1], q[0], q[1], q[2]); }
                break;
            case allpass:
                for (unsigned i = 0; i < chunk; ++i) out[i] = di::allpass (c, p[i], p[i + 1], state);
                break;
            default:
                copyFloats (out, p, chunk);
                break;
        }
        done += chunk;
        r = (r + chunk) & mask;
    }
}

void Delay::readRamped (float* output, const float* delays, unsigned n, InterpolationMode mode, float& state,
                        uint64_t startOffset) noexcept
{
    // Unknown modes are rounded too, because readOne returns the single element at the position
    // for them.
    const bool round = Delay::isNearestMode (mode) || ! isKnownMode (mode);
    refreshGuards (mode);
    const float* base = buffer.data() + 4;
    const uint64_t w = getWriteIndex() + startOffset + windowSize;
    for (unsigned i = 0; i < n; ++i)
    {
        const Position pos = splitPosition (w + i, delays[i], round);
        // Neighbouring delays may differ, so each sample is masked on its own. Nothing is written
        // during the loop, so one guard refresh covers it.
        const float* p = base + (pos.j & mask);
        output[i] = readOne (mode, p, pos.f, di::allpassCoefficient (pos.f), state);
    }
}

// From 0 to 10 with 5 samples remaining and a block of 8, k is 5 and step is 2.5, giving 0, 2.5,
// 5, 7.5, 10 and then 10 for the rest. The from argument picks a slice of that sequence, leaving
// the ramp itself unchanged.
void Delay::glideValues (const Ramp& ramp, uint64_t blockLength, uint64_t from, float* out, unsigned count) noexcept
{
    // The values Ramp::process (blockLength) would write at [from, from + count):
    // the run's segment from the current value to its end, then the target.
    const float current = ramp.getCurrentValue();
    const float target = ramp.getTargetValue();
    const uint64_t remaining = ramp.getRemainingSamples();
    const uint64_t k = std::min (blockLength, remaining);
    const float end = k == remaining ? target : current + static_cast<float> (k) * ramp.getIncrement();
    // A segment of one sample would divide by zero; its only sample takes the end value instead.
    const float step = k > 1 ? (end - current) / static_cast<float> (k - 1) : 0.0f;
    for (unsigned i = 0; i < count; ++i)
    {
        const uint64_t index = from + i;
        if (index + 1 < k)
            out[i] = current + static_cast<float> (index) * step;
        else if (index + 1 == k)
            out[i] = end;
        else
            out[i] = target;
    }
}

// Widening comes first because it moves samples and the write index. Input is written before
// reading, so a delay of 0 returns the current sample and output may be the same array as input.
// The index advances last, since both the write and the read measure from it.
void Delay::processPiece (float* output, const float* input, const float* gain, unsigned n) noexcept
{
    widenWindowIfAsked();
    if (gain != nullptr)
        writeScaled (input, *gain, n, 0);
    else
        write (input, n, 0);
    if (! delay.isRamping())
    {
        delay.advance (0); // a glide of 0 samples lands on its target
        if (isNearestMode (interpolationMode))
            readNearest (output, n, delay.getCurrentValue());
        else
            readConstant (output, n, delay.getCurrentValue(), interpolationMode, allpassState);
    }
    else
    {
        // Per-sample delays in pieces of delayBuffer, the same values
        // whatever its size; the ramp advances once for the block.
        const unsigned step = static_cast<unsigned> (delayBuffer.size());
        float* delays = delayBuffer.data();
        for (unsigned done = 0; done < n;)
        {
            const unsigned m = std::min (step, n - done);
            glideValues (delay, n, done, delays, m);
            readRamped (output + done, delays, m, interpolationMode, allpassState, done);
            done += m;
        }
        delay.advance (n);
    }
    advanceWriteIndex (n);
}

// Writing more than the ring's margin at once could overwrite old samples that the longest delay
// still has to read. A block of 81920 is handled as ten pieces of 8192.
void Delay::processChannel (float* output, const float* input, unsigned n) noexcept
{
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (maximumPieceSamples, n - done);
        processPiece (output + done, input + done, nullptr, m);
        done += m;
    }
}

void Delay::processChannelScaled (float* output, const float* input, float gain, unsigned n) noexcept
{
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (maximumPieceSamples, n - done);
        processPiece (output + done, input + done, &gain, m);
        done += m;
    }
}

// ===== processor hooks =============================================================

void Delay::process (float** outputs, float** inputs, unsigned n)
{
    // While either side is disconnected, the ring is neither written nor advanced, so its contents
    // wait and continue from there on reconnection.
    if (isInletAndOutletConnected (0))
        processChannel (outputs[0], inputs[0], n);
    else
        clearOutputs (outputs, n);
}

// The field sampleRate already holds the new rate here. The delay is kept in samples, not in time:
// 4410 samples are 100 ms at 44100 Hz but 200 ms at 22050 Hz, which may exceed the maximum and
// need a longer ring.
void Delay::sampleRateChanged (float newRate)
{
    const float d = delay.getTargetValue();
    resizeRing (maximumDelayMs);
    delay.setSampleRate (newRate);
    const float ms = d * 1000.0f / sampleRate;
    noteDelayMs (ms); // the same samples are a longer delay at a lower rate
    if (ms > maximumDelayMs)
        resizeRing (ms);
    delay.rampTo (d, interpolationTime);
}

void Delay::bufferSizeChanged (unsigned newSize)
{
    // A glide reads its per-sample delays in pieces of this buffer.
    delayBuffer.resize (std::max (newSize, 1u), 0.0f);
    resizeRing (maximumDelayMs);
}

void Delay::clearState()
{
    VectorOps::zero (buffer.data(), buffer.size());
    allpassState = 0.0f;
    // Nothing is held: the window fits the longest delay asked so far.
    windowSize = windowFor (longestDelayMs);
    mask = windowSize - 1;
    if (getWriteIndex() > mask) // only a narrower window moves it
        setWriteIndex (getWriteIndex());
    // Brings the request into line with the window now in force, so noteDelayMs compares later
    // delays with the right size.
    requestedWindow.store (windowSize, std::memory_order_relaxed);
}

// ===== OSC ==========================================================================

bool Delay::processDelayOscMessage (const OSCMessage& message)
{
    if (message.matchesWithType ("/interpolation/mode", 's'))
    {
        interpolationMode = interpolationModeFromString (message[0].getString());
        return true;
    }
    if (message.matchesWithType ("/interpolation/time", 'n'))
    {
        const float ms = message[0].getFloat();
        if (! std::isfinite (ms))
            return false;
        setInterpolationTime (ms);
        return true;
    }
    if (message.matchesWithType ("/delay", 'n'))
    {
        const float ms = message[0].getFloat();
        // Tests the limits of checkRequestMs beforehand, so a bad message is declined instead of
        // throwing out of setDelay. A negative time passes and changes nothing, yet the message
        // counts as taken.
        if (! std::isfinite (ms) || ms > maximumRequestMs)
            return false;
        setDelay (ms, false);
        return true;
    }
    if (message.matchesWithType ("/length", 'n'))
    {
        const float ms = message[0].getFloat();
        if (! std::isfinite (ms) || ms > maximumRequestMs)
            return false;
        setMaximumDelay (ms);
        return true;
    }
    return false;
}

bool Delay::processOscMessage (const OSCMessage& message, int& origin)
{
    if (processBaseOscMessage (message, origin))
        return true;
    return processDelayOscMessage (message);
}

// The delay is saved in milliseconds, so a state replayed at another sample rate keeps the same
// time. What is saved is the target, even in the middle of a glide.
OSCBundle Delay::getState() const
{
    OSCBundle state;
    state.setTimeTag (1);
    state.addBundle (getDspState());
    state.addMessage (OscPatternAddress ("/delay"), getDelayMs());
    state.addMessage (OscPatternAddress ("/length"), maximumDelayMs);
    state.addMessage (OscPatternAddress ("/interpolation/mode"), getInterpolationModeName());
    state.addMessage (OscPatternAddress ("/interpolation/time"), interpolationTime);
    return state;
}

} // namespace olv
