/*
 * Passes float lists between threads through slots that each have one owner at a time. A slot's
 * busy flag is set when publish claims it and stays set while the list is pending and while the
 * reader holds it. The single word `published` names the pending slot, and whoever removes a slot
 * from it must either free it or put it back.
 */
#include "dsp/dsp/filters/CoefficientHandOver.h"

#include <thread>

namespace olv
{
void CoefficientHandOver::setLength (size_t n)
{
    // Allocating every slot first means that a failure here changes nothing.
    Vector<float> fresh[kNumSlots];
    for (auto& s : fresh)
        s.resize (n, 0.0f);
    for (int i = 0; i < kNumSlots; ++i)
    {
        slots[i].swap (fresh[i]);
        busy[i].store (0, std::memory_order_relaxed);
    }
    length = n;
    published.store (kNone, std::memory_order_release);
}

void CoefficientHandOver::publish (const float* values, bool immediate) noexcept
{
    int slot = -1;
    while (slot < 0)
    {
        for (int i = 0; i < kNumSlots && slot < 0; ++i)
        {
            uint8_t expected = 0;
            // Acquire pairs with the release store that freed the slot, so the last reader has
            // finished with the values before they are overwritten.
            if (busy[i].compare_exchange_strong (expected, 1, std::memory_order_acquire))
                slot = i;
        }
        if (slot < 0)
            std::this_thread::yield();
    }
    VectorOps::copy (slots[slot].data(), values, length);
    // Slot 2 with the immediate flag becomes 0x12. Slots stop at 3, so no word can equal kNone.
    const uint32_t word = static_cast<uint32_t> (slot) | (immediate ? kImmediateBit : 0u);
    const uint32_t old = published.exchange (word, std::memory_order_acq_rel);
    // The exchange removed an unread list that the reader can no longer take, so its slot is freed
    // here.
    if (old != kNone)
        busy[old & 0x0f].store (0, std::memory_order_release);
}

int CoefficientHandOver::take (bool& immediate) noexcept
{
    const uint32_t word = published.exchange (kNone, std::memory_order_acq_rel);
    if (word == kNone)
        return -1;
    immediate = (word & kImmediateBit) != 0;
    return static_cast<int> (word & 0x0f);
}

void CoefficientHandOver::release (int slot) noexcept
{
    busy[slot].store (0, std::memory_order_release);
}

void CoefficientHandOver::putBack (int slot, bool immediate) noexcept
{
    uint32_t expected = kNone;
    const uint32_t word = static_cast<uint32_t> (slot) | (immediate ? kImmediateBit : 0u);
    // This succeeds only while nothing is pending; otherwise a newer list is there and the older
    // one gives up its slot.
    if (! published.compare_exchange_strong (expected, word, std::memory_order_acq_rel))
        release (slot);
}

void CoefficientHandOver::discard() noexcept
{
    bool immediate;
    const int slot = take (immediate);
    if (slot >= 0)
        release (slot);
}

} // namespace olv
