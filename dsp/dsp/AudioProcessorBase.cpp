/*
 * Carries the host's double-precision blocks through a derived processor's float code, and applies
 * changes of rate, block size and channel count between blocks. On the audio thread
 * `processWithFlags` try-locks the engine, stores the flags and calls `processDoubleBlock`, which
 * converts the block in chunks and hands each to `processBlock`, where processing, silence or
 * bypass is chosen. The setters defined here take the same lock, so a running block never meets a
 * half-made change; they store the value first and call the virtual hooks after it. Errors travel
 * from the audio thread to `takeBlockError` through one fixed buffer and an atomic state.
 */
#include "dsp/dsp/AudioProcessorBase.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <sstream>

namespace olv
{
namespace
{
constexpr float kMinSampleRate = 8000.0f;
constexpr float kMaxSampleRate = 384000.0f;
constexpr float kDefaultSampleRate = 44100.0f;
constexpr unsigned kDefaultBufferSize = 512;
} // namespace

AudioProcessorBase::AudioProcessorBase (unsigned numInputsIn, unsigned numOutputsIn)
    : numInputs (numInputsIn), numOutputs (numOutputsIn), numOutputsForSilence (numOutputsIn)
{
    // Only the driver's buffers are set up here; no hook runs, so a derived constructor must
    // prepare its own state for the default rate and block size.
    reserveDriverBuffers (bufferSize);
}

AudioProcessorBase::~AudioProcessorBase() = default;

// ---------------------------------------------------------------------------
// Default operations

namespace
{
/** Each connected and active input to its output, zeros on the other
    connected outputs. */
template <typename T>
void bypassChannels (const AudioProcessorBase& p, T** outputs, T** inputs, unsigned n)
{
    const unsigned numOutputs = p.getNumOutputs();
    // Only indices present on both sides can be copied: with 2 inputs and 4 outputs, outputs 0 and
    // 1 take the copy and outputs 2 and 3 go to the second loop.
    const unsigned m = std::min (p.getNumInputs(), numOutputs);
    for (unsigned i = 0; i < m; ++i)
    {
        const int ii = static_cast<int> (i);
        if (p.isInletAndOutletConnected (ii) && p.isInletActive (ii))
        {
            if (outputs[i] != inputs[i])
                VectorOps::copy (outputs[i], inputs[i], n);
        }
        else if (p.isOutletConnected (ii))
            VectorOps::zero (outputs[i], n);
    }
    for (unsigned i = m; i < numOutputs; ++i)
        if (p.isOutletConnected (static_cast<int> (i)))
            VectorOps::zero (outputs[i], n);
}
}

void AudioProcessorBase::bypass (double** outputs, double** inputs, unsigned n)
{
    bypassChannels (*this, outputs, inputs, n);
}

void AudioProcessorBase::bypass (float** outputs, float** inputs, unsigned n)
{
    bypassChannels (*this, outputs, inputs, n);
}

void AudioProcessorBase::clearOutputs (double** outputs, unsigned n)
{
    for (unsigned o = 0; o < numOutputs; ++o)
        if (isOutletConnected (static_cast<int> (o)))
            VectorOps::zero (outputs[o], n);
}

void AudioProcessorBase::clearOutputs (float** outputs, unsigned n)
{
    for (unsigned o = 0; o < numOutputs; ++o)
        if (isOutletConnected (static_cast<int> (o)))
            VectorOps::zero (outputs[o], n);
}

std::string AudioProcessorBase::getInletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numInputs)
        return "input #" + std::to_string (i + 1);
    return {};
}

std::string AudioProcessorBase::getOutletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numOutputs)
        return "output #" + std::to_string (i + 1);
    return "dumpout";
}

Vector<std::string> AudioProcessorBase::getStatusLines() const { return {}; }
void AudioProcessorBase::sampleRateChanged (float) {}
void AudioProcessorBase::bufferSizeChanged (unsigned) {}
void AudioProcessorBase::clearState() {}
unsigned AudioProcessorBase::getLatency() const { return 0; }
// These defaults make a processor without connection tracking treat its channels as connected and
// active, so the no-outlet shortcut in `processBlock` never applies to it.
bool AudioProcessorBase::isInletAndOutletConnected (int) const { return true; }
bool AudioProcessorBase::isOutletConnected (int) const { return true; }
bool AudioProcessorBase::isInletActive (int) const { return true; }
bool AudioProcessorBase::isAnyOutletConnected() const { return true; }
void AudioProcessorBase::setNumInlets (unsigned) {}
void AudioProcessorBase::setNumOutlets (unsigned) {}
void AudioProcessorBase::preProcess (float**, float**, unsigned) {}
void AudioProcessorBase::analyseInlets (float**, unsigned) {}

// ---------------------------------------------------------------------------
// Driver

void AudioProcessorBase::zeroHostOutputs (double** outputs, unsigned count, unsigned n) noexcept
{
    // Takes the count as an argument because its callers differ: without the lock it must come
    // from the atomic copy, with the lock from `numOutputs`. Null tables and null channels are
    // skipped.
    if (outputs == nullptr)
        return;
    for (unsigned o = 0; o < count; ++o)
        if (outputs[o] != nullptr)
            VectorOps::zero (outputs[o], n);
}

void AudioProcessorBase::recordBlockError (const char* message) noexcept
{
    // Later failures of the same run stop here. A run that starts while an older message still
    // waits is marked too, so its own message is dropped for good, even if the older one is taken
    // meanwhile.
    if (inFailureRun)
        return;
    inFailureRun = true;

    int expected = 0;
    // Moving 0 to 1 claims the buffer. The acquire pairs with the release in `takeBlockError`, so
    // the reader has finished its copy before the text is overwritten.
    if (! blockErrorState.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return; // the previous message has not been taken yet
    std::strncpy (blockError, message != nullptr ? message : "", errorCapacity - 1);
    // `strncpy` adds no terminator when the text fills its limit, so a message of 255 characters
    // or more is cut to 255 and ended here.
    blockError[errorCapacity - 1] = '\0';
    blockErrorState.store (2, std::memory_order_release);
}

bool AudioProcessorBase::takeBlockError (std::string& message)
{
    if (blockErrorState.load (std::memory_order_acquire) != 2)
        return false;
    // Copy first, release after: the audio thread may overwrite the buffer once the state is 0. If
    // the string assignment throws, the state stays 2 and the message can still be taken.
    message = blockError;
    blockErrorState.store (0, std::memory_order_release);
    return true;
}

namespace {
thread_local bool insideBlock = false;

// Marks the thread as running a block; restores the previous mark, so a
// processor driven from inside another one leaves its caller's mark set.
// The mark's address is looked up once (in a loaded library each lookup of a
// thread-local is a call).
struct InsideBlockMark
{
    InsideBlockMark() noexcept : mark (&insideBlock), previous (*mark) { *mark = true; }
    ~InsideBlockMark() { *mark = previous; }
    // `mark` must stay declared before `previous`: members are initialised in declaration order,
    // and `previous` is read through `mark`.
    bool* mark;
    bool previous;
};
} // namespace

bool AudioProcessorBase::isInsideBlock() noexcept
{
    return insideBlock;
}

void AudioProcessorBase::processWithFlags (double** outputs, double** inputs, unsigned n,
                                           int muteFlag, int bypassFlag, int disabledFlag) noexcept
{
    const InsideBlockMark mark;
    std::unique_lock<EngineMutex> lock (engineMutex, std::try_to_lock);
    // A setter holds the lock, so `numOutputs` may be changing and the atomic copy is read
    // instead. This early return leaves `inFailureRun` alone, so a silent block does not end a run
    // of failures.
    if (! lock.owns_lock())
    {
        zeroHostOutputs (outputs, numOutputsForSilence.load (std::memory_order_relaxed), n);
        return;
    }

    mute.store (muteFlag == 1 || disabledFlag == 1, std::memory_order_relaxed);
    bypassed.store (bypassFlag == 1, std::memory_order_relaxed);

    const char* failure = nullptr;
    try
    {
        processDoubleBlock (outputs, inputs, n);
    }
    catch (const std::exception& e)
    {
        failure = e.what();
        // `failure` also serves as the failed flag after the handlers, so it must not stay null
        // once something was thrown.
        if (failure == nullptr)
            failure = "unknown exception";
        recordBlockError (failure);
    }
    catch (...)
    {
        failure = "unknown exception";
        recordBlockError (failure);
    }

    // Chunks converted before the throw may already be in the host buffers, so the whole block is
    // zeroed, not just the rest. Only a block that completes ends the failure run.
    if (failure != nullptr)
        zeroHostOutputs (outputs, numOutputs, n);
    else
        inFailureRun = false;
}

void AudioProcessorBase::processDoubleBlock (double** outputs, double** inputs, unsigned n)
{
    // The float buffers are reserved at configuration and never reshaped
    // here; a longer host block runs as consecutive blocks.
    const std::size_t chunkLimit = reservedFrames;
    float** in = numInputs > 0 ? inputBuffer.getChannels() : nullptr;
    float** out = numOutputs > 0 ? outputBuffer.getChannels() : nullptr;

    unsigned done = 0;
    // A block of 1200 frames with 512 reserved runs as 512, 512 and 176. The reserve is at least
    // 1, so `done` advances until it reaches n; with n = 0 the body runs once with m = 0, and the
    // per-block hooks still get called.
    do
    {
        const unsigned m = static_cast<unsigned> (std::min<std::size_t> (chunkLimit, n - done));
        // The chunk's inputs are all converted before any output is written, so the host may pass
        // the same buffers for both.
        for (unsigned c = 0; c < numInputs; ++c)
            VectorOps::doubleToFloat (in[c], inputs[c] + done, m);

        processBlock (out, in, m);

        for (unsigned c = 0; c < numOutputs; ++c)
            VectorOps::floatToDouble (outputs[c] + done, out[c], m);
        done += m;
    } while (done < n);
}

void AudioProcessorBase::processBlock (float** outputs, float** inputs, unsigned n)
{
    // Both hooks run ahead of the decisions below, so input analysis keeps going while the
    // processor is muted, bypassed or without connected outlets.
    preProcess (outputs, inputs, n);
    analyseInlets (inputs, n);

    if (! processWhenNoOutletConnected && numOutputs > 0 && ! isAnyOutletConnected())
    {
        clearOutputs (outputs, n);
        return;
    }

    const bool muted = mute.load (std::memory_order_relaxed);
    if (! muted && ! bypassed.load (std::memory_order_relaxed))
    {
        setDenormalsAreZero();
        process (outputs, inputs, n);
    }
    else if (muted)
        clearOutputs (outputs, n);
    else
        bypass (outputs, inputs, n);
}

// ---------------------------------------------------------------------------
// Configuration

float AudioProcessorBase::clampSampleRate (float rate) noexcept
{
    // NaN would pass through both comparisons unchanged, which is why the callers test `isfinite`
    // first. A rate of 0 becomes 8000 here, so callers that want the 44100 default check for 0
    // beforehand.
    return std::min (std::max (rate, kMinSampleRate), kMaxSampleRate);
}

void AudioProcessorBase::reserveDriverBuffers (std::size_t numFrames)
{
    // The reserve only grows: 512, then 64, stays 512; 1024 then raises it. The floor of 1 keeps
    // the chunk loop in `processDoubleBlock` moving after a block size of 0.
    reservedFrames = std::max<std::size_t> ({ reservedFrames, numFrames, std::size_t (1) });
    inputBuffer.resize (numInputs, reservedFrames);
    outputBuffer.resize (numOutputs, reservedFrames);
}

void AudioProcessorBase::setSampleRateAndBufferSize (float rate, unsigned size, bool force)
{
    if (! std::isfinite (rate))
        return;
    ScopedEngineLock lock (*this);
    if (rate != sampleRate || size != bufferSize || force)
    {
        sampleRate = rate == 0.0f ? kDefaultSampleRate : clampSampleRate (rate);
        // This hook runs before the new size is stored, so an override that reads `bufferSize`
        // here still sees the old one. `clearState` comes last, when both values and the buffers
        // are in place.
        sampleRateChanged (sampleRate);
        bufferSize = size == 0 ? kDefaultBufferSize : size;
        reserveDriverBuffers (bufferSize);
        bufferSizeChanged (bufferSize);
        clearState();
    }
    setDenormalsAreZero();
}

void AudioProcessorBase::setSampleRate (float rate)
{
    if (! std::isfinite (rate))
        return;
    ScopedEngineLock lock (*this);
    sampleRate = clampSampleRate (rate);
    sampleRateChanged (sampleRate);
}

void AudioProcessorBase::setBufferSize (unsigned size)
{
    ScopedEngineLock lock (*this);
    bufferSize = size;
    reserveDriverBuffers (size);
    bufferSizeChanged (size);
}

void AudioProcessorBase::setNumInputs (unsigned n)
{
    ScopedEngineLock lock (*this);
    if (n == numInputs)
        return;
    // The driver's buffer takes the new count first, so that a failed
    // allocation leaves the processor as it was.
    inputBuffer.resize (n, reservedFrames);
    numInputs = n;
    reserveDriverBuffers (bufferSize);
    // The inlet hook comes before the rate and size hooks, so overrides of those can already rely
    // on the new channel count.
    setNumInlets (n);
    sampleRate = sampleRate == 0.0f ? kDefaultSampleRate : clampSampleRate (sampleRate);
    sampleRateChanged (sampleRate);
    bufferSize = bufferSize == 0 ? kDefaultBufferSize : bufferSize;
    bufferSizeChanged (bufferSize);
    clearState();
    setDenormalsAreZero();
}

void AudioProcessorBase::setNumOutputs (unsigned n)
{
    ScopedEngineLock lock (*this);
    if (n == numOutputs)
        return;
    // The driver's buffer takes the new count first, so that a failed
    // allocation leaves the processor as it was.
    outputBuffer.resize (n, reservedFrames);
    numOutputs = n;
    // Kept in step with `numOutputs` under the lock; a block that finds the lock busy zeroes this
    // many host outputs.
    numOutputsForSilence.store (n, std::memory_order_relaxed);
    reserveDriverBuffers (bufferSize);
    setNumOutlets (n);
    sampleRate = sampleRate == 0.0f ? kDefaultSampleRate : clampSampleRate (sampleRate);
    sampleRateChanged (sampleRate);
    bufferSize = bufferSize == 0 ? kDefaultBufferSize : bufferSize;
    bufferSizeChanged (bufferSize);
    clearState();
    setDenormalsAreZero();
}

void AudioProcessorBase::setNumInputsAndOutputs (unsigned numInputsIn, unsigned numOutputsIn)
{
    // The outer lock spans both calls, so no block runs with just one count changed; the setters
    // lock again, which the recursive mutex allows.
    ScopedEngineLock lock (*this);
    setNumInputs (numInputsIn);
    setNumOutputs (numOutputsIn);
}

void AudioProcessorBase::clear()
{
    ScopedEngineLock lock (*this);
    clearState();
}

unsigned AudioProcessorBase::getEffectiveLatency() const
{
    // The flags are those stored by the latest block that got the lock, so a switch of mute or
    // bypass shows here only after such a block.
    if (isBypassed() || isMuted())
        return 0;
    return getLatency();
}

} // namespace olv
