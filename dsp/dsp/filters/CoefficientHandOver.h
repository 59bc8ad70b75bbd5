#pragma once

#include "dsp/containers/Vector.h"

#include <atomic>
#include <cstdint>

namespace olv
{
/** Hands coefficient lists of one fixed length from setter threads to the
    audio thread without a lock and without waiting: a writer fills a free
    slot and publishes it in one atomic exchange, so the reader only ever sees
    complete lists and the newest complete list wins (an older unread one is
    dropped). Four slots serve the reader and up to two writers at a time; a
    third concurrent writer yields until a slot is free.

    `setLength` reallocates: call it while nobody publishes or takes (under
    the owner's engine lock, from the thread that configures). */
class CoefficientHandOver
{
public:
    static constexpr int kNumSlots = 4;

    /** Slots of `length` zeros and nothing pending. Allocates. */
    void setLength (size_t length);

    /** The list length. */
    size_t getLength() const noexcept { return length; }

    /** Copies `length` floats and publishes them with the immediate flag.
        Any thread; never allocates, never takes a lock. */
    void publish (const float* values, bool immediate) noexcept;

    /** True when a list is pending; `immediate` then tells its flag. */
    bool peek (bool& immediate) const noexcept
    {
        const uint32_t word = published.load (std::memory_order_acquire);
        immediate = (word & kImmediateBit) != 0;
        return word != kNone;
    }

    /** Takes the pending list: its slot (or -1 when none), owned by the
        caller until `release`; `immediate` tells its flag. Reader only. */
    int take (bool& immediate) noexcept;

    /** The values of a slot the caller owns. */
    const float* getValues (int slot) const noexcept { return slots[slot].data(); }

    /** Gives a taken slot back as free. */
    void release (int slot) noexcept;

    /** Puts a taken list back as pending unless a newer one has arrived
        meanwhile (then it is dropped). */
    void putBack (int slot, bool immediate) noexcept;

    /** Drops any pending list. Reader only. */
    void discard() noexcept;

private:
    static constexpr uint32_t kNone = 0xff;
    static constexpr uint32_t kImmediateBit = 0x10;

    size_t length = 0;
    Vector<float> slots[kNumSlots];
    std::atomic<uint8_t> busy[kNumSlots] {};
    std::atomic<uint32_t> published { kNone };
};

} // namespace olv
