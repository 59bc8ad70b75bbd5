#pragma once

#include <cstdint>

namespace olv {

/** The library's clocks, both on CLOCK_MONOTONIC: a 32-bit millisecond
    counter that wraps, and a tick counter in nanoseconds kept in step with
    it. Thread: any. */
namespace Clock {

/** Ticks per second of highResolutionTicks (nanoseconds). */
constexpr int64_t kTicksPerSecond = 1000000000;

/** Milliseconds of the monotonic clock, wrapping at 32 bits. */
uint32_t milliseconds() noexcept;

/** Monotonic nanoseconds plus the offset that keeps them in step with
    milliseconds(); the offset is re-taken whenever the two drift apart by
    more than half a second (see resyncTickOffset). */
int64_t highResolutionTicks() noexcept;

/** The re-sync rule: newOffset = ms ticksPerSecond / 1000 - nowTicks; returns
    newOffset when it differs from currentOffset by more than
    ticksPerSecond / 2, else currentOffset. */
int64_t resyncTickOffset (int64_t nowTicks, uint32_t ms, int64_t ticksPerSecond, int64_t currentOffset) noexcept;

/** Blocks the calling thread for about the given time (never on the audio
    thread). */
void sleepMilliseconds (uint32_t milliseconds) noexcept;

} // namespace Clock
} // namespace olv
