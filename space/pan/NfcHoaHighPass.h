#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/dsp/filters/FadedCascade.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vort
{
/** The Butterworth high-pass of one order n of the NFC-HOA chain, at the
    cut-off k 343.2 / (2 pi r) for the source distance r (floored at 0.2 m),
    k = 0.9942727 n + 0.4176 in 2-D and 1.048 n + 0.746 in 3-D; order 0
    passes its input. Designs run with olv::DigitalFilterDesigner at the
    processor's rate, never on the audio thread: a radius set outside a block
    (and a new rate) designs at once; a radius set inside a block is queued to
    the NFC design thread (without allocating or blocking), whose sections
    reach the 10 ms crossfaded cascade through its lock-free hand-over; the
    newest queued radius wins. The destructor cancels and waits. */
class NFCHOAHighPass : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Radius 1 m, designed once (not immediate). Allocates. */
    NFCHOAHighPass (unsigned order, unsigned dimension);
    ~NFCHOAHighPass() override;

    /** The cut-off in Hz, in single precision. */
    static float cutoffFrequency (unsigned order, unsigned dimension, float radius) noexcept;

    /** r = max (d, 0.2); a changed radius is designed again. */
    void setRadius (float d, bool immediate);
    float getRadius() const noexcept { return radius.load (std::memory_order_relaxed); }

    /** out = the high-passed input (a copy at order 0); out may be in. */
    void processChannel (float* out, const float* in, unsigned n) noexcept;
    void process (float** outputs, float** inputs, unsigned n) override;
    /** The cascade takes the rate and the high-pass is designed again at its radius. */
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;

    /** True while a queued design has not been handed to the cascade yet. */
    bool isDesignPending() const noexcept;
    unsigned getOrder() const noexcept { return order; }
    const olv::FadedCascade& getFilter() const noexcept { return filter; }
    /** A copy of the last design's sections. */
    olv::Vector<olv::BiquadCoefficients*> getSections() const;

private:
    friend class NfcHighPassDesigner;
    /** Designs for a radius at the given rate into sections and hands them to
        the cascade (immediate or crossfaded). Not on the audio thread. */
    void designNow (float radiusToUse, float rate, bool immediate, bool mayResize);

    unsigned dimension;
    unsigned order;
    olv::FadedCascade filter;
    std::atomic<float> radius { 1.0f };
    std::atomic<float> requestedRadius { 1.0f };
    std::atomic<float> designRate { 44100.0f };
    std::atomic<bool> queued { false };
    std::atomic<int> running { 0 };
    mutable std::mutex sectionsMutex;
    olv::Vector<olv::BiquadCoefficients*> sections;
};

/** The one thread that designs the NFC-HOA high-passes asked for inside a
    block. Requests never allocate, lock or block (fixed slots); a high-pass
    holds at most one queued request, carrying its newest radius. */
class NfcHighPassDesigner
{
public:
    static constexpr int numSlots = 512;

    /** The process-wide designer; its thread starts with the first call (make
        it off the audio thread: the high-pass constructor does). */
    static NfcHighPassDesigner& instance();
    ~NfcHighPassDesigner();

    /** Queues a design of the high-pass's requested radius; false when every
        slot is taken. Never allocates, locks or blocks. */
    bool request (NFCHOAHighPass* client) noexcept;
    /** Drops the client's queued request and waits for its running one. */
    void cancel (NFCHOAHighPass* client);

private:
    NfcHighPassDesigner();
    void run();

    enum { slotFree = 0, slotWriting, slotQueued, slotRunning };
    struct Slot
    {
        std::atomic<int> state { slotFree };
        std::atomic<NFCHOAHighPass*> client { nullptr };
    };
    Slot slots[numSlots];
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::condition_variable wake, done;
    std::thread thread;
};

/** The N + 1 high-passes of one source: output 0 = input 0, output n =
    high-pass n of input n. */
class NFCHOAHighPassFilterBank : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Allocates. */
    NFCHOAHighPassFilterBank (unsigned order, unsigned dimension);
    ~NFCHOAHighPassFilterBank() override;

    /** Every high-pass whose radius differs takes max (d, 0.2) and is designed again. */
    void setRadius (float d, bool immediate);

    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;

    unsigned getOrder() const noexcept { return order; }
    /** n from 1 to the order. */
    const NFCHOAHighPass& getHighPass (unsigned n) const noexcept { return *highPasses[n]; }
    bool isDesignPending() const noexcept;

private:
    unsigned order;
    std::vector<std::unique_ptr<NFCHOAHighPass>> highPasses;
};
} // namespace Vort
