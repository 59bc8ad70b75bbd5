// Vort::OrvelVerb's lean paths (flat shelves skipped, one-sample blocks in
// one pass) against the same engine with them off: every change reaches
// the next block and the samples agree to the bit.

#include "space/reverb/OrvelVerb.h"

#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/Signals.h"
#include "tests/vort/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using enginetest::atAzimuth;
using enginetest::gainOnly;
using enginetest::makeEngine;
using olv::HLShelfParameters;
using Vort::OrvelVerb;

const HLShelfParameters flat;
const HLShelfParameters shelf (0, 4, -2, -3, 300, 5000);

/** A change made to both engines at a sample (between blocks). */
struct TimedChange
{
    unsigned at;
    const char* name;
    std::function<void (OrvelVerb&)> change;
};

/** Longer than the 100 ms gain ramps and the 30 ms fades at 48 kHz, so that
    each change ends in steady blocks. */
constexpr unsigned phase = 6000;

const std::vector<TimedChange> changes = {
    { 1 * phase, "direct shelf", [] (OrvelVerb& e) { e.setDirectFilterParameters (shelf); } },
    { 2 * phase, "direct flat", [] (OrvelVerb& e) { e.setDirectFilterParameters (flat); } },
    { 3 * phase, "room shelf", [] (OrvelVerb& e) { e.setRoomFilterParameters (shelf); } },
    { 4 * phase, "room flat", [] (OrvelVerb& e) { e.setRoomFilterParameters (flat); } },
    { 5 * phase, "early shelf, completed at once",
      [] (OrvelVerb& e) { e.setEarlyFilterParameters (shelf); e.completeTransitions(); } },
    { 6 * phase, "early flat", [] (OrvelVerb& e) { e.setEarlyFilterParameters (flat); } },
    { 7 * phase, "cluster shelf from another thread",
      [] (OrvelVerb& e) { std::thread t ([&e] { e.setClusterFilterParameters (shelf); }); t.join(); } },
    { 8 * phase, "cluster flat from another thread",
      [] (OrvelVerb& e) { std::thread t ([&e] { e.setClusterFilterParameters (flat); }); t.join(); } },
    { 9 * phase, "room gain only", [] (OrvelVerb& e) { e.setRoomFilterParameters (gainOnly (-6.0f)); } },
    { 10 * phase, "room flat again, completed at once",
      [] (OrvelVerb& e) { e.setRoomFilterParameters (flat); e.completeTransitions(); } },
    { 11 * phase, "a source moved", [] (OrvelVerb& e) { e.setSourcePosition (0, atAzimuth (70.0, 3.0)); } },
    { 12 * phase, "reverb gain", [] (OrvelVerb& e) { e.setReverbGain (-4.0f); } },
    { 13 * phase, "cleared", [] (OrvelVerb& e) { e.clear(); } },
    { 13 * phase + phase / 2, "another rate",
      [] (OrvelVerb& e) { e.setSampleRateAndBufferSize (44100.0f, e.getBufferSize(), true); } },
};
constexpr unsigned total = 14 * phase;

struct LeanCase
{
    unsigned sources, speakers, internals;
    unsigned bufferSize; ///< configured
    bool inPlace; ///< the outputs are the host's input vectors (as many as both have)
    std::vector<unsigned> blocks; ///< block lengths, repeated
};

const LeanCase leanCases[] = {
    { 1, 2, 8, 1, false, { 1 } },
    { 1, 2, 8, 1, true, { 1 } },
    { 1, 2, 8, 64, false, { 1 } },
    { 1, 2, 8, 64, false, { 1, 1, 3, 1, 16, 1, 1, 64 } },
    { 2, 5, 4, 1, true, { 1 } },
    { 3, 2, 16, 16, false, { 1, 1, 7 } },
};

/** The engine's output for noise in, blocks as the case gives them, the
    changes made at their samples (rounded up to the next block). */
std::vector<std::vector<float>> render (const LeanCase& c, bool lean)
{
    auto engine = makeEngine (c.sources, c.speakers, c.internals, 48000.0f, c.bufferSize);
    engine->setLeanPathsEnabled (lean);
    // Every stage heard at 0 dB from the start, as a new object gives it.
    engine->setDirectFilterParameters (flat);
    engine->setRoomFilterParameters (flat);
    engine->setEarlyFilterParameters (flat);
    engine->setClusterFilterParameters (flat);
    engine->setReverbGain (0.0f);
    engine->completeTransitions();
    std::vector<std::vector<float>> x (c.sources), y (c.speakers, std::vector<float> (total, 0.0f));
    for (unsigned s = 0; s < c.sources; ++s)
        x[s] = olvtest::noise (total, 500 + s, 0.5);
    const unsigned vectors = std::max (c.sources, c.speakers);
    std::vector<std::vector<float>> host (vectors, std::vector<float> (64, 0.0f)),
        spare (vectors, std::vector<float> (64, 0.0f));
    std::vector<float*> ins (vectors), outs (vectors);
    for (unsigned i = 0; i < vectors; ++i)
    {
        ins[i] = host[i].data();
        outs[i] = c.inPlace ? host[i].data() : spare[i].data();
    }
    unsigned next = 0;
    for (unsigned k = 0, b = 0; k < total; ++b)
    {
        while (next < changes.size() && changes[next].at <= k)
            changes[next++].change (*engine);
        const unsigned n = std::min (c.blocks[b % c.blocks.size()], total - k);
        for (unsigned s = 0; s < c.sources; ++s)
            std::copy_n (x[s].data() + k, n, ins[s]);
        engine->process (outs.data(), ins.data(), n);
        for (unsigned j = 0; j < c.speakers; ++j)
            std::copy_n (outs[j], n, y[j].data() + k);
        k += n;
    }
    return y;
}

TEST (OrvelVerbLean, GivesTheGeneralPathsSamplesThroughEveryChange)
{
    for (const LeanCase& c : leanCases)
    {
        const std::string name = std::to_string (c.sources) + "/" + std::to_string (c.speakers) + "/"
                                 + std::to_string (c.internals) + ", buffer " + std::to_string (c.bufferSize)
                                 + (c.inPlace ? " in place" : "") + ", " + std::to_string (c.blocks.size())
                                 + " block lengths";
        const auto lean = render (c, true);
        const auto general = render (c, false);
        double energy = 0.0;
        for (unsigned j = 0; j < c.speakers; ++j)
            for (unsigned k = 0; k < total; ++k)
            {
                energy += (double) general[j][k] * general[j][k];
                if (lean[j][k] == general[j][k])
                    continue;
                const char* after = "the start";
                for (const TimedChange& t : changes)
                    if (t.at <= k)
                        after = t.name;
                FAIL() << name << ", speaker " << j << ", sample " << k << ", after " << after << ": "
                       << lean[j][k] << " against " << general[j][k];
            }
        EXPECT_GT (energy, 0.0) << name;
    }
}

} // namespace

namespace
{
// The lean sample trusts the kept gains for the counts: counts changed
// through the processor base between one-sample blocks give silence, as
// in longer blocks, and the configured counts give sound again.
TEST (OrvelVerbLean, CountsChangedBehindConfigureGiveSilenceInOneSampleBlocks)
{
    auto engine = makeEngine (1, 2, 8, 48000.0f, 1);
    engine->setDirectFilterParameters (flat);
    engine->completeTransitions();
    olvtest::RunOptions oneSample;
    oneSample.blockLengths = { 1 };
    const olvtest::Channels in = enginetest::constantOn (1, 0, 64);
    EXPECT_GT (enginetest::energy (olvtest::runBlocks (*engine, in, oneSample)), 0.0);
    engine->setNumOutputs (1);
    EXPECT_EQ (enginetest::energy (olvtest::runBlocks (*engine, in, oneSample)), 0.0);
    engine->setNumOutputs (2);
    EXPECT_GT (enginetest::energy (olvtest::runBlocks (*engine, in, oneSample)), 0.0);
}
} // namespace

namespace
{
// One-sample blocks allocate nothing, in the lean pass and in the blocks
// around the changes that leave it and come back to it.
TEST (OrvelVerbLean, OneSampleBlocksAllocateNothing)
{
    auto engine = makeEngine (1, 2, 8, 48000.0f, 1);
    engine->setDirectFilterParameters (flat);
    engine->setEarlyFilterParameters (flat);
    engine->setClusterFilterParameters (flat);
    engine->setReverbGain (0.0f);
    engine->completeTransitions();
    std::vector<double> in (1, 0.25), left (1), right (1);
    double* ins[1] = { in.data() };
    double* outs[2] = { left.data(), right.data() };
    double e = 0.0;
    for (int b = 0; b < 12000; ++b)
    {
        if (b % 4000 == 1000)
            engine->setClusterFilterParameters (shelf);
        if (b % 4000 == 2500)
            engine->setClusterFilterParameters (flat);
        olvtest::AllocationCounter counter;
        engine->processWithFlags (outs, ins, 1, 0, 0, 0);
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
        e += left[0] * left[0] + right[0] * right[0];
    }
    EXPECT_GT (e, 0.0);
}
} // namespace
