#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/Vector.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace olv
{
/** The base of every audio processor: a fixed number of signal inputs and
    outputs, a sample rate and a block size, the mute, bypass and
    process-when-no-outlet-is-connected switches, and the block driver that
    the host's audio callback calls once per block.

    Samples are 32-bit floats inside processors and 64-bit floats at the host
    boundary; the driver converts both ways. Channel tables are arrays of
    per-channel pointers (`float**`, one pointer per channel).

    Threads. Construction, the setters and every structural change run on the
    main thread under the engine lock (`ScopedEngineLock`); `processWithFlags`
    runs on the audio thread, try-locks the engine lock and outputs silence for
    a block in which it cannot get it. An owner locks its own engine before a
    structural call on a child processor. The denormals-are-zero mode
    (`olv::setDenormalsAreZero`) is per thread: the driver sets it on the audio
    thread before each `process`, and the configuration calls also set it on
    the calling (main) thread. */
class AudioProcessorBase
{
public:
    /** An observer of latency changes; the framework neither adds nor notifies any. */
    class LatencyListener
    {
    public:
        virtual ~LatencyListener() = default;
    };

    /** The engine lock: a recursive mutex guarding everything structural. */
    using EngineMutex = std::recursive_mutex;

    /** Holds the engine lock of a processor for its lifetime (blocking).
        Thread: main; never on the audio thread. */
    class ScopedEngineLock
    {
    public:
        explicit ScopedEngineLock (const AudioProcessorBase& processor) : lock (processor.engineMutex) {}

    private:
        std::lock_guard<EngineMutex> lock;
    };

    /** Sets the channel counts; 44100 Hz, 512 samples, mute and bypass off.
        Reserves the driver's float buffers for 512 samples. Allocates. */
    AudioProcessorBase (unsigned numInputs, unsigned numOutputs);

    /** Frees the latency-listener list and the three buffers. */
    virtual ~AudioProcessorBase();

    AudioProcessorBase (const AudioProcessorBase&) = delete;
    AudioProcessorBase& operator= (const AudioProcessorBase&) = delete;

    // ===== processor operations ==============================================

    /** Each processor's signal work: n samples of every input into every output.
        Thread: audio; must not allocate or block. */
    virtual void process (float** outputs, float** inputs, unsigned n) = 0;

    /** Bypass copy on double buffers: input i to output i when inlet and outlet
        i are connected and the inlet is active (skipped when both are the same
        buffer), otherwise the connected output is zeroed; outputs past the
        inputs are zeroed when connected. Thread: audio. */
    virtual void bypass (double** outputs, double** inputs, unsigned n);

    /** The same bypass copy on float buffers. Thread: audio. */
    virtual void bypass (float** outputs, float** inputs, unsigned n);

    /** Zeroes the n samples of each output whose outlet is connected; the
        others are not written. Thread: audio. */
    virtual void clearOutputs (double** outputs, unsigned n);

    /** The same on float buffers. Thread: audio. */
    virtual void clearOutputs (float** outputs, unsigned n);

    /** "input #" and i + 1 for 0 <= i < numInputs, otherwise the empty text. */
    virtual std::string getInletDescription (int i) const;

    /** "output #" and i + 1 for 0 <= i < numOutputs, otherwise "dumpout". */
    virtual std::string getOutletDescription (int i) const;

    /** Lines describing the processor; empty here. */
    virtual Vector<std::string> getStatusLines() const;

    /** Hook: the sample rate (Hz) has been stored. */
    virtual void sampleRateChanged (float newRate);

    /** Hook: the block size (samples) has been stored. */
    virtual void bufferSizeChanged (unsigned newSize);

    /** Hook: reset delay lines, filter memories and ramps. */
    virtual void clearState();

    /** Latency in samples; 0 here. */
    virtual unsigned getLatency() const;

    /** Whether inlet i and outlet i are both connected; true here. */
    virtual bool isInletAndOutletConnected (int i) const;

    /** Whether outlet i is connected; true here. */
    virtual bool isOutletConnected (int i) const;

    /** Whether inlet i is active; true here. */
    virtual bool isInletActive (int i) const;

    /** Whether any outlet is connected; true here. */
    virtual bool isAnyOutletConnected() const;

    /** Hook: the number of inlets has changed to n. */
    virtual void setNumInlets (unsigned n);

    /** Hook: the number of outlets has changed to n. */
    virtual void setNumOutlets (unsigned n);

    /** Hook, first step of every block. Thread: audio. */
    virtual void preProcess (float** outputs, float** inputs, unsigned n);

    /** Hook, second step of every block. Thread: audio. */
    virtual void analyseInlets (float** inputs, unsigned n);

    // ===== audio thread: the driver ==========================================

    /** Runs one host block: mute = (muteFlag == 1 or disabledFlag == 1),
        bypass = (bypassFlag == 1), then the block through `processDoubleBlock`.
        A block in which the engine lock is busy gives silence on every host
        output. Whatever a block throws is caught: every host output is zeroed
        for the block and the first message of a run of failing blocks is kept
        for `takeBlockError`. Thread: audio; never allocates, blocks or throws. */
    void processWithFlags (double** outputs, double** inputs, unsigned n,
                           int muteFlag, int bypassFlag, int disabledFlag) noexcept;

    /** True on a thread while it runs a block of any processor through
        `processWithFlags` (nested processors included), so that work that
        must not run on the audio thread (loading files) can refuse. */
    static bool isInsideBlock() noexcept;

    /** Converts the host block to floats, runs `processBlock`, converts every
        output back. A block longer than the reserved float buffers runs as
        consecutive blocks of at most that length. Thread: audio; the caller
        holds the engine lock. Never allocates. */
    void processDoubleBlock (double** outputs, double** inputs, unsigned n);

    /** Hands over the error of the last run of failing blocks, once: true and
        the message when there is one. Thread: main. */
    bool takeBlockError (std::string& message);

    /** True while an error of a run of failing blocks waits for
        `takeBlockError`. Thread: any; never blocks. */
    bool hasBlockError() const noexcept { return blockErrorState.load (std::memory_order_acquire) == 2; }

    // ===== main thread: configuration ========================================

    /** Applies the host's rate (Hz) and block size (samples). When both equal
        the current values and force is false, only the denormals-are-zero mode
        is set. Otherwise the rate (0 means 44100, else clamped to 8000..384000)
        with `sampleRateChanged`, the size (0 means 512) with
        `bufferSizeChanged`, then `clearState`, then the denormals-are-zero
        mode. A rate that is not finite changes nothing. Thread: main, takes
        the engine lock; allocates (the driver's buffers never shrink). */
    void setSampleRateAndBufferSize (float sampleRate, unsigned bufferSize, bool force);

    /** Stores the rate clamped to 8000..384000 Hz (0 gives 8000), then
        `sampleRateChanged`; no `clearState`. Not finite: nothing happens.
        Thread: main, takes the engine lock. */
    void setSampleRate (float rate);

    /** Stores the block size as given (0 stays 0), then `bufferSizeChanged`.
        Thread: main, takes the engine lock; allocates. */
    void setBufferSize (unsigned size);

    /** Changes the number of inputs; nothing when n is the current count.
        Otherwise stores it, `setNumInlets`, re-applies the rate and block size
        with their hooks, `clearState`, and the denormals-are-zero mode.
        Thread: main, takes the engine lock; allocates. */
    void setNumInputs (unsigned n);

    /** The same for the outputs, with `setNumOutlets`. */
    void setNumOutputs (unsigned n);

    /** `setNumInputs` then `setNumOutputs`. */
    void setNumInputsAndOutputs (unsigned numInputs, unsigned numOutputs);

    /** Calls `clearState`. Thread: main, takes the engine lock. */
    void clear();

    /** 0 when bypassed or muted, otherwise `getLatency`. */
    unsigned getEffectiveLatency() const;

    /** When false (the default), a processor with outlets none of which is
        connected does no work at all. */
    void setProcessWhenNoOutletConnected (bool shouldProcess) noexcept { processWhenNoOutletConnected = shouldProcess; }

    /** Writes the status text (sample rate, block size, latency; labels padded
        to a colon in column 22, each line ending with a line feed). */
    void printStatus (std::ostream& stream) const;

    /** The status text split at line feeds, empty pieces kept. */
    Vector<std::string> getStatusText() const;

    // ===== queries ===========================================================

    unsigned getNumInputs() const noexcept { return numInputs; }
    unsigned getNumOutputs() const noexcept { return numOutputs; }
    /** Sample rate in Hz. */
    float getSampleRate() const noexcept { return sampleRate; }
    /** Nominal block size in samples. */
    unsigned getBufferSize() const noexcept { return bufferSize; }
    bool isMuted() const noexcept { return mute.load (std::memory_order_relaxed); }
    bool isBypassed() const noexcept { return bypassed.load (std::memory_order_relaxed); }

    /** The engine lock; hold it through `ScopedEngineLock`. */
    EngineMutex& getEngineMutex() const noexcept { return engineMutex; }

protected:
    /** The per-block decision: preProcess, analyseInlets, the no-outlet
        shortcut, then process, or mute (wins), or bypass. Thread: audio. */
    void processBlock (float** outputs, float** inputs, unsigned n);

    /** Stores the rate clamped to 8000..384000 (NaN excluded by the callers). */
    static float clampSampleRate (float rate) noexcept;

    unsigned numInputs;
    unsigned numOutputs;
    float sampleRate = 44100.0f;
    unsigned bufferSize = 512;
    // Written by the driver every block (audio thread) and read by the state
    // queries on other threads: atomic flags, relaxed order (each is a value
    // of its own, nothing else is published through them).
    std::atomic<bool> mute { false };
    std::atomic<bool> bypassed { false };
    bool processWhenNoOutletConnected = false;
    AudioBuffer<float> inputBuffer;
    AudioBuffer<float> outputBuffer;
    AudioBuffer<float> spareBuffer;
    Vector<LatencyListener*> latencyListeners;

private:
    /** numOutputs as the driver reads it without the engine lock (the silent
        block of a busy lock); written under the lock with numOutputs. */
    std::atomic<unsigned> numOutputsForSilence { 0 };

    void reserveDriverBuffers (std::size_t numFrames);
    void recordBlockError (const char* message) noexcept;
    static void zeroHostOutputs (double** outputs, unsigned numOutputs, unsigned n) noexcept;

    mutable EngineMutex engineMutex;
    std::size_t reservedFrames = 0;

    // A run of failing blocks keeps its first message here for the main thread.
    static constexpr std::size_t errorCapacity = 256;
    char blockError[errorCapacity] {};
    std::atomic<int> blockErrorState { 0 }; // 0 none, 1 being written, 2 ready
    bool inFailureRun = false;              // audio thread only
};

} // namespace olv
