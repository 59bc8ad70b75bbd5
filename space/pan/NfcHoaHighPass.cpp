/*
 * Runs Butterworth high-passes whose cutoff follows the order and the radius, and keeps their
 * costly design out of the audio block. A radius set outside a block is designed on the spot; one
 * set inside a block is stored and queued with a single shared designer thread, which reads the
 * latest radius when it gets there. Queue slots move from free through writing, queued and running
 * back to free, by atomic exchanges on the requesting side. A filter cancels its slots before it
 * goes away, and the bank holds one filter for each order from 1 up.
 */
#include "space/pan/NfcHoaHighPass.h"

#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/math/VectorOps.h"
#include "space/pan/NfcHoaFilters.h"

#include <chrono>
#include <cmath>

namespace Vort
{
namespace
{
float floorRadius (float d) noexcept
{
    // NaN compares false with everything, hence the separate test.
    return (std::isnan (d) || d < nfc::smallestDistance) ? nfc::smallestDistance : d;
}
} // namespace

NFCHOAHighPass::NFCHOAHighPass (unsigned orderToUse, unsigned dimensionToUse)
    : olv::AudioProcessorWithOscInAudioInterrupt (1, 1),
      dimension (dimensionToUse),
      order (orderToUse),
      filter (orderToUse > 0 ? orderToUse : 1u)
{
    // Creates the designer, and with it the thread, here rather than at the first request inside a
    // block.
    NfcHighPassDesigner::instance();
    filter.crossfadeTime.store (10.0f);
    filter.setSampleRateAndBufferSize (getSampleRate(), getBufferSize(), true);
    designRate.store (getSampleRate());
    if (order > 0)
        designNow (radius.load(), getSampleRate(), false, true);
}

NFCHOAHighPass::~NFCHOAHighPass()
{
    // Blocks until the designer thread has let go of this object; otherwise it could go on using a
    // destroyed filter.
    NfcHighPassDesigner::instance().cancel (this);
}

// The cutoff is k c / (2 pi r), with k linear in the order. Order 1 in three dimensions at 1 m
// gives k = 1.794 and about 98 Hz; doubling the radius halves it. A dimension other than 2 or 3
// gives 0. r must not be zero, which floorRadius() ensures for radii that come through
// setRadius().
float NFCHOAHighPass::cutoffFrequency (unsigned n, unsigned dim, float r) noexcept
{
    const float k = dim == 2 ? 0.9942727f * (float) n + 0.4176f : dim == 3 ? 1.048f * (float) n + 0.746f : 0.0f;
    return k * 343.2f / (r * 2.0f * 3.14159265f);
}

void NFCHOAHighPass::designNow (float radiusToUse, float rate, bool immediate, bool mayResize)
{
    olv::Vector<olv::BiquadCoefficients*> designed;
    olv::DigitalFilterDesigner::design (designed, (int) order, cutoffFrequency (order, dimension, radiusToUse), 0.0f,
                                        0.0f, 0.0f, rate, "highpass", "butterworth");
    // An empty design leaves the current filter and sections in place.
    if (designed.empty())
        return;
    if (designed.getNumSections() != filter.getNumSections())
    {
        // The designer thread passes false here, so it never changes the number of sections of a
        // filter that may be processing.
        if (! mayResize)
            return;
        filter.setNumSections (designed.getNumSections());
    }
    // The filter takes the coefficients before the move below empties the list. The mutex then
    // covers the swap, because getSections() may be copying from another thread.
    filter.setCoefficients (designed, immediate);
    std::lock_guard<std::mutex> lock (sectionsMutex);
    sections = std::move (designed);
}

void NFCHOAHighPass::setRadius (float d, bool immediate)
{
    const float r = floorRadius (d);
    if (r == radius.load (std::memory_order_relaxed) || order == 0)
    {
        radius.store (r, std::memory_order_relaxed);
        return;
    }
    radius.store (r, std::memory_order_relaxed);
    requestedRadius.store (r, std::memory_order_relaxed);
    if (isInsideBlock())
    {
        // If a design is already queued, nothing more is needed: it will read the radius just
        // stored. If no slot is free, the mark is withdrawn so that a later change can ask again.
        // The immediate flag has no effect on this path.
        if (! queued.exchange (true) && ! NfcHighPassDesigner::instance().request (this))
            queued.store (false);
        return;
    }
    designNow (r, getSampleRate(), immediate, true);
}

void NFCHOAHighPass::processChannel (float* out, const float* in, unsigned n) noexcept
{
    if (order == 0)
    {
        if (out != in)
            olv::VectorOps::copy (out, in, n);
        return;
    }
    filter.processChannel (out, in, n, false);
}

void NFCHOAHighPass::process (float** outputs, float** inputs, unsigned n)
{
    if (isInletActive (0))
        processChannel (outputs[0], inputs[0], n);
}

void NFCHOAHighPass::sampleRateChanged (float rate)
{
    filter.setSampleRate (rate);
    designRate.store (rate);
    if (order > 0)
        designNow (radius.load(), rate, false, true);
}

void NFCHOAHighPass::bufferSizeChanged (unsigned n)
{
    filter.setBufferSize (n);
}

void NFCHOAHighPass::clearState()
{
    filter.clearState();
}

bool NFCHOAHighPass::isDesignPending() const noexcept
{
    // The thread raises running before it clears queued, and queued is read first here, so a
    // design passing from one to the other is not missed.
    return queued.load() || running.load() != 0;
}

olv::Vector<olv::BiquadCoefficients*> NFCHOAHighPass::getSections() const
{
    std::lock_guard<std::mutex> lock (sectionsMutex);
    return sections;
}

//==============================================================================
NfcHighPassDesigner& NfcHighPassDesigner::instance()
{
    static NfcHighPassDesigner designer;
    return designer;
}

NfcHighPassDesigner::NfcHighPassDesigner() : thread ([this] { run(); }) {}

NfcHighPassDesigner::~NfcHighPassDesigner()
{
    stopping.store (true);
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool NfcHighPassDesigner::request (NFCHOAHighPass* client) noexcept
{
    for (Slot& slot : slots)
    {
        int expected = slotFree;
        // Claiming the slot as writing keeps other requesters and the thread away while the client
        // is stored. The release store of queued then makes that client visible to the thread that
        // acquires the slot.
        if (! slot.state.compare_exchange_strong (expected, slotWriting, std::memory_order_acquire))
            continue;
        slot.client.store (client, std::memory_order_relaxed);
        slot.state.store (slotQueued, std::memory_order_release);
        // No lock: the thread also wakes by itself every few milliseconds.
        wake.notify_one();
        return true;
    }
    return false;
}

void NfcHighPassDesigner::cancel (NFCHOAHighPass* client)
{
    // The thread moves a slot from queued to running only under this mutex, so no design can start
    // during the scan.
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        bool busy = false;
        for (Slot& slot : slots)
        {
            if (slot.client.load() != client)
                continue;
            int expected = slotQueued;
            if (slot.state.compare_exchange_strong (expected, slotFree))
            {
                slot.client.store (nullptr);
                continue;
            }
            // A failed exchange leaves the slot's actual state in expected. A queued slot is
            // simply freed; a running or half-written one has to be waited for.
            if (expected == slotRunning || expected == slotWriting)
                busy = true;
        }
        if (! busy)
            return;
        // Waiting releases the mutex, which the thread needs to finish its slot. The timeout
        // covers a slot in writing, whose change to queued does not signal done.
        done.wait_for (lock, std::chrono::milliseconds (5));
    }
}

void NfcHighPassDesigner::run()
{
    while (! stopping.load())
    {
        bool any = false;
        for (Slot& slot : slots)
        {
            std::unique_lock<std::mutex> lock (mutex);
            int expected = slotQueued;
            if (! slot.state.compare_exchange_strong (expected, slotRunning, std::memory_order_acquire))
                continue;
            any = true;
            NFCHOAHighPass* client = slot.client.load();
            client->running.store (1);
            // The design runs unlocked, so other filters can cancel their slots meanwhile.
            lock.unlock();

            // Cleared first, so that a newer radius queues again.
            client->queued.store (false);
            try
            {
                client->designNow (client->requestedRadius.load(), client->designRate.load(), false, false);
            }
            catch (...)
            {
                // A design that fails keeps the previous one.
            }

            // The last access to the client happens under the lock, so cancel() cannot return, and
            // the client cannot be destroyed, before it is over.
            lock.lock();
            client->running.store (0);
            // The client is cleared before the slot is freed; the other way round could erase the
            // client of a new request.
            slot.client.store (nullptr);
            slot.state.store (slotFree, std::memory_order_release);
            done.notify_all();
        }
        if (! any)
        {
            std::unique_lock<std::mutex> lock (mutex);
            // A request signals without the lock, so its signal can fall between the scan and this
            // wait. The timeout limits the delay to about 10 ms.
            wake.wait_for (lock, std::chrono::milliseconds (10));
        }
    }
}

//==============================================================================
NFCHOAHighPassFilterBank::NFCHOAHighPassFilterBank (unsigned orderToUse, unsigned dimension)
    : olv::AudioProcessorWithOscInAudioInterrupt (orderToUse + 1, orderToUse + 1), order (orderToUse)
{
    highPasses.resize (order + 1);
    for (unsigned n = 1; n <= order; ++n)
        highPasses[n] = std::make_unique<NFCHOAHighPass> (n, dimension);
}

NFCHOAHighPassFilterBank::~NFCHOAHighPassFilterBank() = default;

void NFCHOAHighPassFilterBank::setRadius (float d, bool immediate)
{
    // Floored once here so that the comparison matches the floored radius each filter stores.
    const float r = floorRadius (d);
    for (unsigned n = 1; n <= order; ++n)
        if (highPasses[n]->getRadius() != r)
            highPasses[n]->setRadius (r, immediate);
}

void NFCHOAHighPassFilterBank::process (float** outputs, float** inputs, unsigned n)
{
    if (outputs[0] != inputs[0])
        olv::VectorOps::copy (outputs[0], inputs[0], n);
    // Each order filters its own input, and calling processChannel() directly bypasses the inlet
    // test in the filters' process().
    for (unsigned k = 1; k <= order; ++k)
        highPasses[k]->processChannel (outputs[k], inputs[k], n);
}

void NFCHOAHighPassFilterBank::sampleRateChanged (float rate)
{
    for (unsigned k = 1; k <= order; ++k)
        highPasses[k]->setSampleRate (rate);
}

void NFCHOAHighPassFilterBank::bufferSizeChanged (unsigned n)
{
    for (unsigned k = 1; k <= order; ++k)
        highPasses[k]->setBufferSize (n);
}

void NFCHOAHighPassFilterBank::clearState()
{
    for (unsigned k = 1; k <= order; ++k)
        highPasses[k]->clearState();
}

bool NFCHOAHighPassFilterBank::isDesignPending() const noexcept
{
    for (unsigned k = 1; k <= order; ++k)
        if (highPasses[k]->isDesignPending())
            return true;
    return false;
}
} // namespace Vort
