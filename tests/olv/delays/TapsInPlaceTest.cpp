// MultiTapOutEconomy::processTapsInPlace against processTaps (the copying
// path is the reference): the samples seen through the views and the taps'
// state after each block are the same to the bit, over block lengths 1..70,
// through glides, a tap whose delay falls halfway between two samples, a
// window that widens, ring wraps, changes made while every tap is at rest
// (through the object, through a tap, of the connections) and blocks longer
// than the ring's margin; in blocks of one sample, the run of steady ones.

#include "dsp/dsp/delays/MultiTapOutEconomy.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
using olv::Delay;
using olv::MultiTapOutEconomy;

constexpr float rate = 48000.0f;
constexpr unsigned numTaps = 5;

struct Case
{
    const char* name;
    Delay::InterpolationMode mode;
    bool economy;
    bool compact;
};

std::unique_ptr<MultiTapOutEconomy> makeTaps (const Case& c)
{
    auto taps = std::make_unique<MultiTapOutEconomy> (numTaps, 110.0f);
    if (c.compact)
        taps->getLine().setCompactWindow (true);
    taps->setSampleRateAndBufferSize (rate, 64, true);
    taps->setInterpolationMode (c.mode);
    taps->setEconomy (c.economy);
    const float delays[numTaps] = { 22.22f, 0.0f, 31.7f, 39.71f, 5.0f };
    for (unsigned t = 0; t < numTaps; ++t)
        taps->setTapDelay (t, delays[t], true);
    return taps;
}

/** A delay in ms whose sample count is a whole number and a half at rate. */
float halfwayDelayMs (MultiTapOutEconomy& probe)
{
    for (int k = 1000; k < 2000; ++k)
    {
        const float ms = (static_cast<float> (k) + 0.5f) / 48.0f;
        probe.setTapDelay (4, ms, true);
        const float d = probe.getTap (4).getDelayRamp().getTargetValue();
        if (d - std::floor (d) == 0.5f)
            return ms;
    }
    return -1.0f;
}

void expectSameTaps (const MultiTapOutEconomy& a, const MultiTapOutEconomy& b, const std::string& where)
{
    for (unsigned t = 0; t < numTaps; ++t)
    {
        const olv::Ramp& ra = a.getTap (t).getDelayRamp();
        const olv::Ramp& rb = b.getTap (t).getDelayRamp();
        EXPECT_EQ (ra.getCurrentValue(), rb.getCurrentValue()) << where << " tap " << t;
        EXPECT_EQ (ra.getRemainingSamples(), rb.getRemainingSamples()) << where << " tap " << t;
        EXPECT_EQ (a.getTap (t).getActiveMode(), b.getTap (t).getActiveMode()) << where << " tap " << t;
    }
    EXPECT_EQ (a.getLine().getWriteIndex(), b.getLine().getWriteIndex()) << where;
    EXPECT_EQ (a.getLine().getWindowSize(), b.getLine().getWindowSize()) << where;
}

TEST (TapsInPlace, ViewsGiveTheCopiedSamples)
{
    const Case cases[] = {
        { "nearest, economy off, compact window", Delay::nearest, false, true },
        { "nearest, economy on", Delay::nearest, true, false },
        { "lagrange3, economy on, compact window", Delay::lagrange3, true, true },
        { "linear, economy off", Delay::linear, false, false },
    };
    const std::vector<float> x = olvtest::noise (60000, 21);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = makeTaps (c);
        auto b = makeTaps (c);
        const float halfway = halfwayDelayMs (*makeTaps (c));
        ASSERT_GT (halfway, 0.0f);
        std::vector<std::vector<float>> outA (numTaps, std::vector<float> (9000)), outB = outA;
        float* pa[numTaps];
        float* pb[numTaps];
        const float* views[numTaps];
        std::size_t done = 0;
        for (unsigned block = 0; done < x.size(); ++block)
        {
            const unsigned n = block == 900 ? 8500u : 1u + block % 70u;
            if (done + n > x.size())
                break;
            for (MultiTapOutEconomy* t : { a.get(), b.get() })
            {
                if (block == 40) // glides, one to a delay halfway between samples
                {
                    t->setTapDelay (0, 12.5f, false);
                    t->setTapDelay (2, halfway, false);
                }
                if (block == 300) // past the window
                    t->setTapDelay (3, 100.0f, false);
                if (block == 500)
                    t->setTapDelay (1, 3.0f, true);
                if (block == 600) // every tap at rest again
                    t->setTapDelay (2, 9.0f, true);
                if (block == 700) // through the tap itself
                    t->getTap (2).setDelay (7.3f, true);
                if (block == 800)
                    t->setTapDelay (4, 15.0f, true);
            }
            for (unsigned t = 0; t < numTaps; ++t)
            {
                pa[t] = outA[t].data();
                pb[t] = outB[t].data();
            }
            a->processTaps (pa, x.data() + done, n);
            b->processTapsInPlace (views, pb, x.data() + done, n);
            for (unsigned t = 0; t < numTaps; ++t)
                ASSERT_EQ (std::memcmp (views[t], pa[t], n * sizeof (float)), 0)
                    << "block " << block << " (" << n << " samples) tap " << t;
            expectSameTaps (*a, *b, "block " + std::to_string (block));
            done += n;
        }
    }
}

// Blocks of one sample, each continuing the run of the last when every tap
// rests (the views and the write stepped on): through ring and window
// wraps, glides, a tap halfway between two samples, a widening, changes of
// a tap, of the connections and of the inlet between two samples, the line
// cleared or moved from outside (on, and back within the run), a block through the copying path, a tap
// change followed by exactly one window in long blocks (the write back
// where the last run left it), and, in one case each, a longer block now and
// then and the inlet found silent by the automute between two samples.
TEST (TapsInPlace, OneSampleBlocks)
{
    struct OneSampleCase
    {
        const char* name;
        bool compact;
        bool longerNowAndThen;
        bool automute;
    };
    const OneSampleCase cases[] = {
        { "compact window", true, false, false },
        { "whole ring", false, false, false },
        { "compact window, a longer block now and then", true, true, false },
        { "compact window, automute", true, false, true },
    };
    constexpr size_t length = 130000;
    std::vector<float> x = olvtest::noise (length, 24);
    std::fill (x.begin() + 75000, x.begin() + 128000, 0.0f); // the automute's 1 s and more
    for (const OneSampleCase& oc : cases)
    {
        SCOPED_TRACE (oc.name);
        const Case c { oc.name, Delay::nearest, false, oc.compact };
        auto a = makeTaps (c);
        auto b = makeTaps (c);
        const float halfway = halfwayDelayMs (*makeTaps (c));
        ASSERT_GT (halfway, 0.0f);
        for (MultiTapOutEconomy* t : { a.get(), b.get() })
            if (oc.automute)
            {
                t->setAutoMuteAttack (1.0f);
                t->setAutoMuteActive (true);
            }
        size_t longLeft = 0; // samples left in long blocks
        bool sawInactive = false;
        const short all[1 + numTaps] = { 1, 1, 1, 1, 1, 1 };
        const short outletOff[1 + numTaps] = { 1, 1, 1, 0, 1, 1 };
        const short inletOff[1 + numTaps] = { 0, 1, 1, 1, 1, 1 };
        const short* connections = all;
        bool copying = false; // b's block through processTaps
        const std::pair<size_t, std::function<void (MultiTapOutEconomy&)>> events[] = {
            { 3000, [] (MultiTapOutEconomy& t) { t.setTapDelay (0, 12.5f, false); } },
            { 8000, [&] (MultiTapOutEconomy& t) { t.setTapDelay (2, halfway, false); } },
            { 14000, [] (MultiTapOutEconomy& t) { t.setTapDelay (2, 9.0f, true); } },
            { 16000, [] (MultiTapOutEconomy& t) { t.setTapDelay (3, 100.0f, false); } },
            { 21000, [] (MultiTapOutEconomy& t) { t.getTap (1).setDelay (3.0f, true); } },
            { 23000, [&] (MultiTapOutEconomy& t) { t.setConnections (connections = outletOff); } },
            { 23001, [&] (MultiTapOutEconomy& t) { t.setConnections (connections = all); } },
            { 25000, [&] (MultiTapOutEconomy& t) { t.setConnections (connections = inletOff); } },
            { 25002, [&] (MultiTapOutEconomy& t) { t.setConnections (connections = all); } },
            { 27000, [] (MultiTapOutEconomy& t) { t.getLine().clear(); } },
            { 29000, [&] (MultiTapOutEconomy&) { copying = true; } },
            { 29001, [&] (MultiTapOutEconomy&) { copying = false; } },
            { 31000, [] (MultiTapOutEconomy& t) { t.getLine().setWriteIndex (t.getLine().getWriteIndex() + 5); } },
            { 33000, [] (MultiTapOutEconomy& t) { t.getLine().setWriteIndex (t.getLine().getWriteIndex() - 3); } },
            { 36000,
              [&] (MultiTapOutEconomy& t)
              {
                  t.setTapDelay (1, 7.0f, true);
                  longLeft = t.getLine().getWindowSize();
              } },
            { 60000, [] (MultiTapOutEconomy& t) { t.setTapDelay (4, 15.0f, true); } },
        };
        std::vector<std::vector<float>> outA (numTaps, std::vector<float> (8192)), outB = outA;
        float* pa[numTaps];
        float* pb[numTaps];
        const float* views[numTaps];
        for (unsigned t = 0; t < numTaps; ++t)
        {
            pa[t] = outA[t].data();
            pb[t] = outB[t].data();
        }
        size_t next = 0;
        for (size_t at = 0, block = 0; at < length; ++block)
        {
            for (; next < std::size (events) && at >= events[next].first; ++next)
                for (MultiTapOutEconomy* t : { a.get(), b.get() })
                    events[next].second (*t);
            unsigned n = oc.longerNowAndThen && block % 1009 == 700 ? 1u + block % 61u : 1u;
            if (longLeft > 0)
            {
                n = static_cast<unsigned> (std::min<size_t> (8192, longLeft));
                longLeft -= n;
            }
            n = static_cast<unsigned> (std::min<size_t> (n, length - at));
            float* in[1] = { x.data() + at };
            for (MultiTapOutEconomy* t : { a.get(), b.get() })
                t->analyseInlets (in, n);
            sawInactive = sawInactive || (connections[0] > 0 && ! b->isInletActive (0));
            a->processTaps (pa, x.data() + at, n);
            if (copying)
            {
                b->processTaps (pb, x.data() + at, n);
                for (unsigned t = 0; t < numTaps; ++t)
                    views[t] = pb[t];
            }
            else
                b->processTapsInPlace (views, pb, x.data() + at, n);
            for (unsigned t = 0; t < numTaps; ++t)
            {
                if (connections[1 + t] > 0) // an outlet off is not written
                {
                    ASSERT_EQ (std::memcmp (views[t], pa[t], n * sizeof (float)), 0)
                        << "sample " << at << " (" << n << " samples) tap " << t;
                }
            }
            expectSameTaps (*a, *b, "sample " + std::to_string (at));
            at += n;
        }
        EXPECT_EQ (sawInactive, oc.automute);
    }
}

// A run of one-sample blocks, then the window widened through the line's
// own delay (no tap changes) and exactly the new window in long blocks, so
// that the write comes back where the run left it, then one-sample blocks
// again: the views follow the new window.
TEST (TapsInPlace, OneSampleRunAcrossAWindowWidenedThroughTheLine)
{
    const Case c { "nearest, compact window", Delay::nearest, false, true };
    auto a = makeTaps (c);
    auto b = makeTaps (c);
    const uint64_t before = b->getLine().getWindowSize();
    const std::vector<float> x = olvtest::noise (60000, 25);
    std::vector<std::vector<float>> outA (numTaps, std::vector<float> (8192)), outB = outA;
    float* pa[numTaps];
    float* pb[numTaps];
    const float* views[numTaps];
    for (unsigned t = 0; t < numTaps; ++t)
    {
        pa[t] = outA[t].data();
        pb[t] = outB[t].data();
    }
    size_t longLeft = 0;
    for (size_t at = 0; at < x.size();)
    {
        if (at == before + 100) // the write just past the window's start, behind the taps' reads
        {
            for (MultiTapOutEconomy* t : { a.get(), b.get() })
                t->getLine().setDelay (80.0f, true);
            longLeft = 2 * before;
        }
        unsigned n = 1;
        if (longLeft > 0)
        {
            n = static_cast<unsigned> (std::min<size_t> (8192, longLeft));
            longLeft -= n;
        }
        a->processTaps (pa, x.data() + at, n);
        b->processTapsInPlace (views, pb, x.data() + at, n);
        for (unsigned t = 0; t < numTaps; ++t)
            ASSERT_EQ (std::memcmp (views[t], pa[t], n * sizeof (float)), 0) << "sample " << at << " tap " << t;
        expectSameTaps (*a, *b, "sample " + std::to_string (at));
        at += n;
    }
    EXPECT_EQ (b->getLine().getWindowSize(), 2 * before);
}

TEST (TapsInPlace, OutletsDisconnectedAndTheInletInactiveWhileTheTapsRest)
{
    const Case c { "nearest", Delay::nearest, false, true };
    auto a = makeTaps (c);
    auto b = makeTaps (c);
    const short connected[1 + numTaps] = { 1, 1, 1, 1, 1, 1 }; // the inlet, then the outlets
    for (MultiTapOutEconomy* t : { a.get(), b.get() })
        t->setConnections (connected);
    const std::vector<float> x = olvtest::noise (4000, 22);
    std::vector<std::vector<float>> outA (numTaps, std::vector<float> (64, 7.0f)), outB = outA;
    float* pa[numTaps];
    float* pb[numTaps];
    const float* views[numTaps];
    for (unsigned t = 0; t < numTaps; ++t)
    {
        pa[t] = outA[t].data();
        pb[t] = outB[t].data();
    }
    const short* now = connected;
    for (unsigned block = 0; block < 60; ++block)
    {
        const short outletOff[1 + numTaps] = { 1, 1, 0, 1, 0, 1 };
        const short inletOff[1 + numTaps] = { 0, 1, 0, 1, 1, 1 };
        if (block == 20 || block == 30 || block == 40)
        {
            now = block == 20 ? outletOff : block == 30 ? inletOff : connected;
            a->setConnections (now);
            b->setConnections (now);
        }
        const std::vector<std::vector<float>> before = outB;
        a->processTaps (pa, x.data() + block * 64, 64);
        b->processTapsInPlace (views, pb, x.data() + block * 64, 64);
        for (unsigned t = 0; t < numTaps; ++t)
        {
            if (now[1 + t] > 0)
                ASSERT_EQ (std::memcmp (views[t], pa[t], 64 * sizeof (float)), 0) << "block " << block << " tap " << t;
            else
            {
                // Not written, as processTaps leaves it.
                EXPECT_EQ (views[t], pb[t]) << "block " << block << " tap " << t;
                EXPECT_EQ (outB[t], before[t]) << "block " << block << " tap " << t;
            }
        }
        expectSameTaps (*a, *b, "block " + std::to_string (block));
    }
}

TEST (TapsInPlace, ReadsEndingAtTheWindowEnd)
{
    // The read of a tap starting k samples before the end of the window, for
    // blocks of n: in one piece while k >= n, wrapping otherwise (the taps
    // at rest, so that the block takes their kept positions).
    const Case c { "nearest", Delay::nearest, false, true };
    const std::vector<float> x = olvtest::noise (20000, 23);
    for (unsigned n : { 1u, 2u, 3u, 8u, 64u })
        for (unsigned k : { n - 1, n, n + 1 })
        {
            if (k == 0)
                continue;
            auto a = makeTaps (c);
            auto b = makeTaps (c);
            for (MultiTapOutEconomy* t : { a.get(), b.get() })
            {
                t->setTapDelay (0, 1000.0f / 48.0f, true); // 1000 samples
                float* o[numTaps];
                std::vector<std::vector<float>> scratch (numTaps, std::vector<float> (20000));
                for (unsigned j = 0; j < numTaps; ++j)
                    o[j] = scratch[j].data();
                t->processTaps (o, x.data(), 20000); // history everywhere
                if (t == b.get()) // and every tap seen at rest
                {
                    const float* v[numTaps];
                    t->processTapsInPlace (v, o, x.data(), 1);
                }
                else
                    t->processTaps (o, x.data(), 1);
                const uint64_t window = t->getLine().getWindowSize();
                t->getLine().setWriteIndex (window - k + 1000u);
            }
            std::vector<std::vector<float>> outA (numTaps, std::vector<float> (n)), outB = outA;
            float* pa[numTaps];
            float* pb[numTaps];
            const float* views[numTaps];
            for (unsigned j = 0; j < numTaps; ++j)
            {
                pa[j] = outA[j].data();
                pb[j] = outB[j].data();
            }
            a->processTaps (pa, x.data(), n);
            b->processTapsInPlace (views, pb, x.data(), n);
            EXPECT_EQ (views[0] == pb[0], k < n) << n << " samples, " << k << " before the end";
            for (unsigned j = 0; j < numTaps; ++j)
                ASSERT_EQ (std::memcmp (views[j], pa[j], n * sizeof (float)), 0)
                    << n << " samples, " << k << " before the end, tap " << j;
        }
}

} // namespace
