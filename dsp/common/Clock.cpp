/*
 * Derives a wrapping millisecond counter and a nanosecond tick count from the same monotonic
 * clock. Each tick reading works out the offset between the two again and stores the result in a
 * shared atomic for the next call.
 */
#include "dsp/common/Clock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace olv {
namespace Clock {

namespace {

int64_t monotonicNanoseconds() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t> (ts.tv_sec) * kTicksPerSecond + ts.tv_nsec;
}

// Read and written without ordering: a race can only re-take the offset.
std::atomic<int64_t> tickOffset { 0 };

} // namespace

uint32_t milliseconds() noexcept
{
    return static_cast<uint32_t> (static_cast<uint64_t> (monotonicNanoseconds() / 1000000));
}

int64_t resyncTickOffset (int64_t nowTicks, uint32_t ms, int64_t ticksPerSecond, int64_t currentOffset) noexcept
{
    const int64_t asTicks = static_cast<int64_t> (ms) * ticksPerSecond / 1000;
    const int64_t newOffset = asTicks - nowTicks;
    const int64_t drift = newOffset - currentOffset;
    // Small differences, such as the fraction lost by counting whole milliseconds, leave the
    // offset alone. With 1000000000 ticks per second, nowTicks 5000000000 and ms 6000 give
    // newOffset 1000000000, which replaces a currentOffset of 0.
    if ((drift < 0 ? -drift : drift) > ticksPerSecond / 2)
        return newOffset;
    return currentOffset;
}

int64_t highResolutionTicks() noexcept
{
    const int64_t now = monotonicNanoseconds();
    const int64_t offset = resyncTickOffset (now, milliseconds(), kTicksPerSecond,
                                             tickOffset.load (std::memory_order_relaxed));
    tickOffset.store (offset, std::memory_order_relaxed);
    return now + offset;
}

void sleepMilliseconds (uint32_t ms) noexcept
{
    timespec request { static_cast<time_t> (ms / 1000), static_cast<long> (ms % 1000) * 1000000L };
    timespec remaining {};
    // A signal ends nanosleep early with EINTR; sleeping on for the remainder keeps the full
    // duration.
    while (nanosleep (&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace Clock
} // namespace olv
