// Values that are not finite are refused by every setter and address; a
// block rendered while the engine lock is held elsewhere is silent; blocks
// allocate nothing, whatever the setters did between them.

#include "EngineFixture.h"
#include "RecordCompare.h"

#include "tests/olv/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
using namespace enginetest;
using Vort::OrvelVerb;

// NaN compares false with every number, so a plain range check can let it through, while a clamp
// would turn an infinity into a legal limit. The rows below use both kinds, and expect refusal
// instead of clamping.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** Everything a refused value must leave alone: record, state text, positions and the stages. */
struct Snapshot
{
    // Taking a snapshot changes the engine: it settles pending changes first, so the reference is
    // not const.
    explicit Snapshot (OrvelVerb& engine)
    {
        // Setters only queue their values for the stages, and the stages take them up at the next
        // block. Without this step a bad value still waiting in the queue would be missed, and the
        // stage readings below could lag behind the record.
        engine.completeTransitions();
        record = engine.getParameters();
        // Flattening turns nested bundles into one run of messages, so the whole state can be
        // joined into a single string and compared in one step.
        const olv::OSCBundle flat = engine.getState().flattened();
        for (const auto& e : flat.getElements())
            state += e.getMessage().toText() + "\n";
        sources = engine.getSourcePositions();
        speakers = engine.getSpeakersPositions();
        tapGains = engine.getTapGains();
        earlyDelays = engine.getEarly().getTapDelays();
        clusterDelays = engine.getCluster().getDelays();
        reverbDelays = engine.getReverb().getDelays();
        decay = engine.getReverb().getDecayParameters();
        infinite = engine.getReverb().isInfinite();
    }

    void expectSame (const Snapshot& other, const std::string& what) const
    {
        // Record and stages are compared separately because they change at different times: a
        // value could be kept out of one and still slip into the other. EXPECT lets the remaining
        // comparisons run after a mismatch, and the row's name tells which case failed.
        EXPECT_TRUE (sameRecord (record, other.record)) << what;
        EXPECT_EQ (state, other.state) << what;
        EXPECT_EQ (sources, other.sources) << what;
        EXPECT_EQ (speakers, other.speakers) << what;
        EXPECT_EQ (tapGains, other.tapGains) << what;
        EXPECT_EQ (earlyDelays, other.earlyDelays) << what;
        EXPECT_EQ (clusterDelays, other.clusterDelays) << what;
        EXPECT_EQ (reverbDelays, other.reverbDelays) << what;
        EXPECT_EQ (decay.tr0, other.decay.tr0) << what;
        EXPECT_EQ (decay.fh, other.decay.fh) << what;
        EXPECT_EQ (infinite, other.infinite) << what;
    }

    OrvelVerb::Parameters record;
    std::string state;
    olv::Point3Array sources, speakers;
    olv::Vector<float> tapGains, earlyDelays, clusterDelays, reverbDelays;
    Vort::Reverb::DecayParameters decay;
    bool infinite = false;
};

olv::OSCMessage messageWith (const char* address, std::initializer_list<float> values)
{
    olv::OSCMessage m (address);
    for (float v : values)
        m.addFloat (v);
    return m;
}

// The pointer to member lets one helper spoil whichever field the row names. The other fields keep
// their defaults, so a refusal can only come from that field.
Vort::Reverb::DecayParameters decayWith (float Vort::Reverb::DecayParameters::*field, float value)
{
    Vort::Reverb::DecayParameters d;
    d.*field = value;
    return d;
}

struct RefusalCase
{
    const char* name;
    std::function<void (OrvelVerb&)> setter;   // null: OSC only
    olv::OSCMessage message;                   // empty address: setter only
};

// Each row pairs a setter with an address where both exist; the two may carry different bad
// values, as in the early filter row, with NaN for the setter and minus infinity in the message.
// The position rows also cover finite input: 1.9e19 squared is about 3.61e38, just above the
// largest float, about 3.40e38, so a finite check on the coordinates alone would accept it.
std::vector<RefusalCase> refusalCases()
{
    using D = Vort::Reverb::DecayParameters;
    // One set is bad in its first value, the other in its last, so a check that stops early is
    // caught. The lambdas capture them by copy, since these locals are gone by the time the rows
    // are used.
    const olv::HLShelfParameters badGain (nan, 0, 0, 0, 250, 4000), badFrequency (0, 0, 0, 0, 250, inf);
    std::vector<RefusalCase> rows = {
        { "direct filter", [=] (OrvelVerb& e) { e.setDirectFilterParameters (badGain); },
          messageWith ("/direct/filter/params", { nan, 0, 0, 0, 250, 4000 }) },
        { "room filter", [=] (OrvelVerb& e) { e.setRoomFilterParameters (badFrequency); },
          messageWith ("/room/filter/params", { 0, 0, 0, 0, 250, inf }) },
        { "early filter", [=] (OrvelVerb& e) { e.setEarlyFilterParameters (badGain); },
          messageWith ("/early/filter/params", { 0, -inf, 0, 0, 250, 4000 }) },
        { "cluster filter", [=] (OrvelVerb& e) { e.setClusterFilterParameters (badFrequency); },
          messageWith ("/cluster/filter/params", { 0, 0, 0, nan, 250, 4000 }) },
        { "early start", [] (OrvelVerb& e) { e.setEarlyStart (nan); }, messageWith ("/early/min", { nan }) },
        { "early end", [] (OrvelVerb& e) { e.setEarlyEnd (inf); }, messageWith ("/early/max", { inf }) },
        { "early distribution", [] (OrvelVerb& e) { e.setEarlyDistribution (-inf); },
          messageWith ("/early/distr", { -inf }) },
        { "early width", [] (OrvelVerb& e) { e.setEarlyWidth (nan); }, {} },
        { "early shape", [] (OrvelVerb& e) { e.setEarlyShape (inf); }, {} },
        { "cluster start", [] (OrvelVerb& e) { e.setClusterStart (nan); }, messageWith ("/cluster/min", { nan }) },
        { "cluster end", [] (OrvelVerb& e) { e.setClusterEnd (inf); }, messageWith ("/cluster/max", { inf }) },
        { "cluster distribution", [] (OrvelVerb& e) { e.setClusterDistribution (nan); },
          messageWith ("/cluster/distr", { nan }) },
        { "reverb start", [] (OrvelVerb& e) { e.setReverbStart (inf); }, messageWith ("/reverb/min", { inf }) },
        { "modal density", [] (OrvelVerb& e) { e.setModalDensity (nan); },
          messageWith ("/reverb/density", { nan }) },
        { "reverb gain", [] (OrvelVerb& e) { e.setReverbGain (nan); }, messageWith ("/reverb/gain", { nan }) },
        { "decay tr0", [] (OrvelVerb& e) { e.setReverbParameters (decayWith (&D::tr0, nan), 0.0f); },
          messageWith ("/reverb/tr0", { nan }) },
        { "decay trl", [] (OrvelVerb& e) { e.setReverbParameters (decayWith (&D::trl, inf), 0.0f); },
          messageWith ("/reverb/trl", { inf }) },
        { "decay trm", [] (OrvelVerb& e) { e.setReverbParameters (decayWith (&D::trm, nan), 0.0f); },
          messageWith ("/reverb/trm", { nan }) },
        { "decay trh", [] (OrvelVerb& e) { e.setReverbParameters (decayWith (&D::trh, -inf), 0.0f); },
          messageWith ("/reverb/trh", { -inf }) },
        { "decay fl", [] (OrvelVerb& e) { e.setReverbParameters (decayWith (&D::fl, nan), 0.0f); },
          messageWith ("/reverb/fl", { nan }) },
        { "decay fh", [] (OrvelVerb& e) { e.setReverbParameters (decayWith (&D::fh, inf), 0.0f); },
          messageWith ("/reverb/fh", { inf }) },
        { "decay gain", [] (OrvelVerb& e) { e.setReverbParameters (D(), nan); }, {} },
        { "air cutoff", [] (OrvelVerb& e) { e.setAirCutoff (nan); }, messageWith ("/reverb/air/cutoff", { nan }) },
        { "source position", [] (OrvelVerb& e) { e.setSourcePosition (0, olv::Point3 (0.0f, nan, 0.0f)); }, {} },
        // Finite coordinates whose squared length overflows single precision.
        { "huge source position",
          [] (OrvelVerb& e) { e.setSourcePosition (1, olv::Point3 (3.4e38f, -3.4e38f, 3.4e38f)); }, {} },
        { "source position past sqrt(FLT_MAX)",
          [] (OrvelVerb& e) { e.setSourcePosition (0, olv::Point3 (0.0f, 1.9e19f, 0.0f)); }, {} },
        { "loudspeaker positions",
          [] (OrvelVerb& e)
          {
              // Works on a copy of the current layout, so the count is right and one coordinate is
              // the only thing wrong. The good positions beside it must be refused along with it.
              olv::Point3Array layout = e.getSpeakersPositions();
              layout[1].x = inf;
              e.setSpeakersPositions (layout);
          },
          {} },
    };
    // A 64-bit float too large for a 32-bit one becomes infinite on the way in.
    olv::OSCMessage huge ("/reverb/gain");
    huge.addArgument (olv::OSCArgument (1e300));
    // The null setter makes an empty std::function, which the test skips; calling it would throw.
    rows.push_back ({ "reverb gain from a huge double", nullptr, huge });
    return rows;
}

TEST (OrvelVerbNonFinite, EverySetterAndAddressRefusesAndChangesNothing)
{
    // A fresh engine per row keeps a value that slipped through in one case from spoiling the
    // next. Two sources and three loudspeakers are enough for the rows, which index up to source 1
    // and loudspeaker 1.
    for (const RefusalCase& row : refusalCases())
    {
        auto engine = makeEngine (2, 3, 8);
        const Snapshot before (*engine);
        if (row.setter)
            row.setter (*engine);
        if (! row.message.getAddressText().empty())
        {
            int origin = 0;
            // Setter and message act on the same engine before the second snapshot, so a change
            // made by either shows up there.
            EXPECT_FALSE (engine->processOscMessage (row.message, origin)) << row.name;
        }
        // Rendering afterwards stays finite.
        const olvtest::Channels out = olvtest::runBlocks (*engine, impulseOn (2, 0, 256));
        // ASSERT leaves the whole test at the first bad sample, so later rows do not run; the
        // EXPECT checks let them go on.
        for (const auto& c : out)
            for (float v : c)
                ASSERT_TRUE (std::isfinite (v)) << row.name;
        // Compared after rendering, when anything queued has also passed through the hand-over at
        // the start of a block.
        before.expectSame (Snapshot (*engine), row.name);
    }
}

//==============================================================================
// The block driver try-locks the engine lock: a block it cannot get is silent,
// the next one sounds again.
TEST (OrvelVerbLocking, ABlockRenderedWhileTheLockIsHeldIsSilent)
{
    auto engine = makeEngine (1, 2, 8);
    engine->setDirectFilterParameters (gainOnly (0.0f));
    engine->completeTransitions();
    const olvtest::Channels in = constantOn (1, 0, 64);
    // Baseline: the same input is audible with the lock free, so the silence measured later can be
    // put down to the lock.
    EXPECT_GT (energy (olvtest::runBlocks (*engine, in)), 0.0);

    std::atomic<bool> locked { false }, release { false };
    // The lock has to be held by another thread. Had this thread held it, its own try-lock would
    // be undefined on a plain mutex and would succeed on a recursive one.
    std::thread holder ([&]
    {
        OrvelVerb::ScopedEngineLock lock (*engine);
        // Set only once the lock is held; the lock is then kept until the loop ends and the scope
        // closes.
        locked = true;
        while (! release)
            std::this_thread::yield();
    });
    // Without this wait the block could run before the holder has the lock, and would sound.
    while (! locked)
        std::this_thread::yield();
    // A driver that waited for the lock would hang here, because release is set further down on
    // this same thread; so would a waiting setter. EXPECT matters too: an early return would
    // destroy a thread that is still joinable, which ends the program.
    EXPECT_EQ (energy (olvtest::runBlocks (*engine, in)), 0.0);
    // A setter meanwhile neither waits for the lock nor is lost.
    engine->setDirectFilterParameters (gainOnly (-6.0f));
    release = true;
    // Joining guarantees that the lock is free before the next block tries it.
    holder.join();
    EXPECT_GT (energy (olvtest::runBlocks (*engine, in)), 0.0);
    EXPECT_EQ (engine->getParameters().direct.G0, -6.0f);
}

//==============================================================================
// From the first block on, nothing is allocated inside a block, with every
// kind of setter called between blocks.
TEST (OrvelVerbAllocation, BlocksAllocateNothingWhateverTheSettersDid)
{
    constexpr unsigned numSources = 2, numSpeakers = 4, n = 64;
    OrvelVerb engine (12);
    engine.configure (44100.0f, n, numSources, numSpeakers);

    std::vector<std::vector<double>> in (numSources, std::vector<double> (n, 0.25)), out (numSpeakers,
                                                                                          std::vector<double> (n));
    // The buffers are not resized after this, so the pointers stay valid through the loop.
    std::vector<double*> inPointers, outPointers;
    for (auto& c : in)
        inPointers.push_back (c.data());
    for (auto& c : out)
        outPointers.push_back (c.data());

    // Each entry takes the block number and derives its values from it. The cluster end, for
    // instance, is set at blocks 11, 31 and 51 to 111, 131 and 151.
    std::vector<std::function<void (int)>> setters = {
        [&] (int b) { engine.setSourcePosition (b % numSources, atAzimuth (b * 37.0, 0.5 + b % 5)); },
        [&] (int b) { engine.setDirectFilterParameters (olv::HLShelfParameters (-(float) (b % 7), 1, 2, 3, 200, 5000)); },
        [&] (int b) { engine.setRoomFilterParameters (olv::HLShelfParameters (-1, (float) (b % 3), 0, 0, 300, 6000)); },
        [&] (int b) { engine.setEarlyFilterParameters (gainOnly (-(float) (b % 5))); },
        [&] (int b) { engine.setClusterFilterParameters (gainOnly (-(float) (b % 4))); },
        [&] (int b) { engine.setEarlyStart (10.0f + (float) (b % 20)); },
        [&] (int b) { engine.setEarlyEnd (40.0f + (float) (b % 90)); },
        [&] (int b) { engine.setEarlyDistribution (0.2f + 0.01f * (float) (b % 50)); },
        [&] (int b) { engine.setEarlyWidth ((float) (b % 90)); },
        [&] (int b) { engine.setEarlyShape (0.01f * (float) (b % 100)); },
        [&] (int b) { engine.setClusterStart (40.0f + (float) (b % 30)); },
        [&] (int b) { engine.setClusterEnd (100.0f + (float) (b % 250)); },
        [&] (int b) { engine.setClusterDistribution (0.3f + 0.01f * (float) (b % 40)); },
        [&] (int b) { engine.setReverbStart (50.0f + (float) (b % 400)); },
        [&] (int b) { engine.setModalDensity (0.3f + 0.05f * (float) (b % 60)); },
        [&] (int b) { engine.setReverbParameters (Vort::Reverb::DecayParameters (0.5f + (float) (b % 4), 1, 1, 0.5f, 250, 8000), -3.0f); },
        [&] (int b) { engine.setReverbGain (-(float) (b % 10)); },
        [&] (int b) { engine.setAirAbsorption (b % 2 == 0); },
        [&] (int b) { engine.setAirCutoff (2000.0f + 100.0f * (float) (b % 50)); },
        [&] (int b) { engine.setInfinite (b % 3 == 0); },
    };

    // With 20 setters, 400 blocks call each one 20 times, one setter before each block.
    for (int b = 0; b < 400; ++b)
    {
        setters[(size_t) b % setters.size()] (b);
        // Created after the setter has run, so a setter may allocate. The block that takes up the
        // change is counted in full, the very first one included.
        olvtest::AllocationCounter counter;
        engine.processWithFlags (outPointers.data(), inPointers.data(), n, 0, 0, 0);
        ASSERT_EQ (counter.count(), 0u) << "block " << b << " after setter " << b % setters.size();
    }
    // Guards against passing by silence: an engine that rendered nothing would allocate nothing
    // either.
    double e = 0.0;
    for (auto& c : out)
        for (double v : c)
            e += v * v;
    EXPECT_GT (e, 0.0);
}

} // namespace

namespace
{
// A setter's values reach the stages at the start of the next block (the
// hand-over), while the record answers at once.
TEST (OrvelVerbHandOver, TheNextBlockPicksUpTheChanges)
{
    auto engine = makeEngine (1, 2, 8);
    // Held by value, so it keeps the old delays for the comparison below even after the engine
    // changes.
    const olv::Vector<float> before = engine->getEarly().getTapDelays();
    engine->setEarlyStart (30.0f);
    engine->setInfinite (true);
    engine->setSourcePosition (0, atAzimuth (90.0, 2.0));
    EXPECT_EQ (engine->getParameters().early.start, 30.0f);
    EXPECT_EQ (engine->getSourcePositions()[0], atAzimuth (90.0, 2.0));
    // The stages must still show the old values here, although the record and the source position
    // have already changed.
    EXPECT_EQ (engine->getEarly().getTapDelays(), before);
    EXPECT_FALSE (engine->getReverb().isInfinite());

    olvtest::runBlocks (*engine, constantOn (1, 0, 64));
    const olv::Vector<float> after = engine->getEarly().getTapDelays();
    // The default early start is 22.22, so a smallest tap of 30 can only come from the new value.
    EXPECT_NEAR (*std::min_element (after.begin(), after.end()), 30.0f, 1e-3);
    EXPECT_TRUE (engine->getReverb().isInfinite());
    // Asks the panner itself: the engine's own position list already had the new value before the
    // block.
    EXPECT_EQ (engine->getDirectPanner()->getSourcePositions()[0], atAzimuth (90.0, 2.0));
}
} // namespace
