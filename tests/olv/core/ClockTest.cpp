// The clocks: millisecond wrap, the tick re-sync rule, sleep.
#include "dsp/common/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

TEST (Clock, ResyncRuleTakesOffsetOnlyBeyondHalfASecond)
{
    constexpr int64_t tps = 1000000; // any frequency: the rule is in ticks
    struct Case { const char* name; int64_t now; uint32_t ms; int64_t offset; int64_t expected; };
    const Case cases[] = {
        // ms 5000 is 5'000'000 ticks; counter at 4'000'000: new offset 1'000'000.
        { "first call takes it", 4000000, 5000, 0, 1000000 },
        { "in step", 4000000, 5000, 1000000, 1000000 },
        { "drift of exactly half a second kept", 4500000, 5000, 1000000, 1000000 },
        { "drift just beyond half a second", 4500001, 5000, 1000000, 499999 },
        { "jump backwards", 3499999, 5000, 1000000, 1500001 },
        { "ms wrapped to 0", 4294967000ll * 1000, 0, 0, -4294967000ll * 1000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (olv::Clock::resyncTickOffset (c.now, c.ms, tps, c.offset), c.expected) << c.name;
    // 64-bit arithmetic: the largest ms at nanosecond ticks does not overflow.
    EXPECT_EQ (olv::Clock::resyncTickOffset (0, 4294967295u, 1000000000, 0), 4294967295ll * 1000000);
}

TEST (Clock, CountersFollowTheMonotonicClock)
{
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t> (ts.tv_sec) * 1000 + static_cast<uint64_t> (ts.tv_nsec) / 1000000;
    const uint32_t counter = olv::Clock::milliseconds();
    EXPECT_LE (static_cast<uint32_t> (counter - static_cast<uint32_t> (ms)), 50u); // wraps at 32 bits
    const int64_t t0 = olv::Clock::highResolutionTicks();
    const uint32_t m0 = olv::Clock::milliseconds();
    olv::Clock::sleepMilliseconds (20);
    const int64_t t1 = olv::Clock::highResolutionTicks();
    const uint32_t m1 = olv::Clock::milliseconds();
    EXPECT_GE (t1 - t0, 20 * 1000000ll);
    EXPECT_GE (m1 - m0, 20u);
    // In step with the millisecond counter, within its 1 ms resolution.
    const int64_t asTicks = static_cast<int64_t> (m1) * olv::Clock::kTicksPerSecond / 1000;
    EXPECT_LE (std::llabs (t1 - asTicks), 50 * 1000000ll);
}
