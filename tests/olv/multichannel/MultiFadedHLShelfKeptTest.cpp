// olv::MultiFadedHLShelf::isSteadyUnitGainKept: an owner that skips the
// block while the kept answer is true (a copy where it is not in place)
// must hear every change at the next block, as the shelf run every block.

#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using olv::HLShelfParameters;
using olv::MultiFadedHLShelf;

const HLShelfParameters flat;
const HLShelfParameters shelf (0, 4, 0, -3, 300, 5000);
const HLShelfParameters quieter (-6, 0, 0, 0, 250, 4000); // flat, not a unit gain

/** A change made to both shelves alike; `steady` is what the shelves are
    once it has faded in (every channel connected, flat at unit gain). */
struct KeptCase
{
    const char* name;
    std::function<void (MultiFadedHLShelf&)> change;
    bool steady;
};

void fromAnotherThread (MultiFadedHLShelf& m, const HLShelfParameters& p)
{
    std::thread setter ([&m, &p] { m.setParameters (p, false); });
    setter.join();
}

const short outlet1Open[4] = { 1, 1, 1, 0 }; // two inlets, then two outlets
const short allConnected[4] = { 1, 1, 1, 1 };

const KeptCase keptCases[] = {
    { "a shelf published from another thread", [] (MultiFadedHLShelf& m) { fromAnotherThread (m, shelf); }, false },
    { "flat again from another thread", [] (MultiFadedHLShelf& m) { fromAnotherThread (m, flat); }, true },
    { "one child's shelf, immediate",
      [] (MultiFadedHLShelf& m) { m.getChannel (1).setParameters (shelf, true); },
      false },
    { "flat again, immediate", [] (MultiFadedHLShelf& m) { m.setParameters (flat, true); }, true },
    { "one child's gain, crossfaded",
      [] (MultiFadedHLShelf& m) { m.getChannel (0).setParameters (quieter, false); },
      false },
    { "flat again, crossfaded", [] (MultiFadedHLShelf& m) { m.setParameters (flat, false); }, true },
    { "an outlet disconnected", [] (MultiFadedHLShelf& m) { m.setConnections (outlet1Open); }, false },
    { "connected again", [] (MultiFadedHLShelf& m) { m.setConnections (allConnected); }, true },
    { "a third channel", [] (MultiFadedHLShelf& m) { m.setNumChannels (3); }, true },
    { "the third channel's shelf",
      [] (MultiFadedHLShelf& m) { m.getChannel (2).setParameters (shelf, false); },
      false },
    { "cleared while fading", [] (MultiFadedHLShelf& m) { m.clear(); }, false },
    { "the third channel flat again",
      [] (MultiFadedHLShelf& m) { m.getChannel (2).setParameters (flat, false); },
      true },
    { "another rate", [] (MultiFadedHLShelf& m) { m.setSampleRate (44100.0f); }, true },
    { "two channels again", [] (MultiFadedHLShelf& m) { m.setNumChannels (2); }, true },
    { "the first channel's shelf, immediate",
      [] (MultiFadedHLShelf& m) { m.getChannel (0).setParameters (shelf, true); },
      false },
    { "flat again from another thread at last", [] (MultiFadedHLShelf& m) { fromAnotherThread (m, flat); }, true },
};

TEST (MultiFadedHLShelfKept, ASkippedShelfTakesEveryChangeAtTheNextBlock)
{
    // `skipping` skips its blocks while the kept answer is true (copying
    // the channels that are not in place); `general` runs every block.
    // Channel 0 in place, the others not. Each change is made between
    // blocks; then blocks of 1, 7, 16 and 64 samples run until its fade is
    // over. Reference: the general shelf's samples, to the bit; the kept
    // answer must also be the full check's at every block.
    MultiFadedHLShelf skipping (2), general (2);
    for (MultiFadedHLShelf* m : { &skipping, &general })
    {
        m->setSampleRateAndBufferSize (48000.0f, 64, true);
        for (unsigned c = 0; c < 2; ++c)
            m->getChannel (c).crossfadeTime.store (1.0f);
    }
    const unsigned lengths[] = { 1, 7, 16, 64 };
    std::uint64_t seed = 300;
    unsigned skipped = 0;
    auto runBlock = [&] (unsigned n, const std::string& where)
    {
        const unsigned channels = general.getNumChannels();
        std::vector<std::vector<float>> x (channels), a (channels), b (channels);
        std::vector<float*> outA (channels), inA (channels), outB (channels), inB (channels);
        for (unsigned c = 0; c < channels; ++c)
        {
            x[c] = olvtest::noise (n, seed++);
            a[c] = c == 0 ? x[c] : std::vector<float> (n, 7.0f);
            b[c] = a[c];
            outA[c] = a[c].data();
            outB[c] = b[c].data();
            inA[c] = c == 0 ? a[c].data() : x[c].data();
            inB[c] = c == 0 ? b[c].data() : x[c].data();
        }
        const bool full = skipping.isSteadyUnitGain();
        const bool kept = skipping.isSteadyUnitGainKept();
        ASSERT_EQ (kept, full) << where;
        if (kept)
        {
            ++skipped;
            for (unsigned c = 1; c < channels; ++c)
                a[c] = x[c];
        }
        else
            skipping.process (outA.data(), inA.data(), n);
        general.process (outB.data(), inB.data(), n);
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned k = 0; k < n; ++k)
                ASSERT_EQ (a[c][k], b[c][k]) << where << ", channel " << c << ", sample " << k;
    };
    // The constructor's parameters fade in first.
    for (unsigned b = 0; b < 8; ++b)
        runBlock (lengths[b % 4], "at the start");
    ASSERT_GT (skipped, 0u) << "the flat shelves at the start were never skipped";
    for (const KeptCase& c : keptCases)
    {
        c.change (skipping);
        c.change (general);
        for (unsigned b = 0; b < 12; ++b)
            runBlock (lengths[b % 4], std::string (c.name) + ", block " + std::to_string (b));
        EXPECT_EQ (skipping.isSteadyUnitGainKept(), c.steady) << c.name;
    }
}


TEST (MultiFadedHLShelfKept, OneSharedCountCoversEveryChangeOfEitherShelf)
{
    // An owner of two shelves counting on one shared count (as the engine
    // does with its four): it trusts "both steady" while the count stays,
    // and asks both shelves again when it moved. Each change goes to one
    // shelf, in turn; at every block the owner's answer must be the full
    // check of both shelves, and every change must move the count.
    std::atomic<std::uint32_t> shared { 0 };
    MultiFadedHLShelf first (2), second (2);
    MultiFadedHLShelf* shelves[2] = { &first, &second };
    for (MultiFadedHLShelf* m : shelves)
    {
        m->alsoCountChangesOn (&shared);
        m->setSampleRateAndBufferSize (48000.0f, 64, true);
        for (unsigned c = 0; c < 2; ++c)
            m->getChannel (c).crossfadeTime.store (1.0f);
    }
    std::uint32_t ownersCount = 1; // odd: nothing kept
    unsigned trusted = 0;
    std::uint64_t seed = 700;
    const unsigned lengths[] = { 1, 7, 16, 64 };
    auto runBlock = [&] (unsigned n, const std::string& where)
    {
        bool both = shared.load() == ownersCount;
        if (both)
            ++trusted;
        else
        {
            const std::uint32_t count = shared.load();
            const bool a = first.isSteadyUnitGainKept();
            const bool b = second.isSteadyUnitGainKept();
            both = a && b;
            ownersCount = both ? count : 1u;
        }
        ASSERT_EQ (both, first.isSteadyUnitGain() && second.isSteadyUnitGain()) << where;
        for (MultiFadedHLShelf* m : shelves)
        {
            const unsigned channels = m->getNumChannels();
            std::vector<std::vector<float>> x (channels);
            std::vector<float*> p (channels);
            for (unsigned c = 0; c < channels; ++c)
            {
                x[c] = olvtest::noise (n, seed++);
                p[c] = x[c].data();
            }
            m->process (p.data(), p.data(), n);
        }
    };
    for (unsigned b = 0; b < 8; ++b)
        runBlock (lengths[b % 4], "at the start");
    unsigned k = 0;
    for (const KeptCase& c : keptCases)
        for (MultiFadedHLShelf* m : shelves)
        {
            const std::string where = std::string (c.name) + (m == &first ? " (first)" : " (second)");
            const std::uint32_t before = shared.load();
            c.change (*m);
            EXPECT_NE (shared.load(), before) << where << ": the shared count did not move";
            for (unsigned b = 0; b < 12; ++b)
                runBlock (lengths[(b + k) % 4], where + ", block " + std::to_string (b));
            ++k;
        }
    EXPECT_GT (trusted, 0u) << "the shared count was never trusted";
}

} // namespace
