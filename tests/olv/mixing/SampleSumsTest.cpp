// The signal matrices' one-sample entry (processAccumulateSample) against
// their block entry with one-sample blocks, to the bit, across the changes
// a host makes between samples: gains (at once and ramped), an inlet made
// inactive by the automute analysis and back, an outlet disconnected and
// reconnected, channel pointers that move, outputs that are inputs or each
// other, gains at the threshold, and infinite and negative-zero samples.

#include "dsp/dsp/matrix/SignalMatrix.h"
#include "dsp/dsp/matrix/StaticSignalMatrix.h"
#include "dsp/math/Matrix.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace
{
/** Where the channel pointers of a sample point. */
enum class Channels
{
    fixed,          // the same cells every sample
    alternating,    // two sets of cells, taken in turn
    outputIsInput,  // output 1 is input 0's cell
    outputsShared,  // output 1 is output 0's cell
    interleaved,    // input 0's cell after the outputs' (the blocks' spans meet)
    sharedAmid,     // output 1 is output 0's cell, input 0's after them
    lastInputMoved, // the last input's cell after the outputs'
    lastOutputMoved, // the last output's cell after the others
};

/** What happens before a sample. */
enum class Event
{
    none,
    gainAtOnce,        // one pair's gain changed, immediate
    gainRamped,        // another pair's gain changed, ramped (static: new gains)
    inletSilenced,     // automute: inlet 1 silent past the attack (inactive)
    inletHeard,        // inlet 1 active again
    outletOff,         // outlet 0 disconnected
    outletOn,          // every outlet connected
    infinities,        // +inf on input 0 and -inf on input 1
    negativeZeros,     // -0 on every input
};

struct Step
{
    unsigned at;
    Event event;
    Channels channels;
};

// One timeline for every matrix; each step holds until the next.
const Step timeline[] = {
    { 0, Event::none, Channels::fixed },
    { 40, Event::gainAtOnce, Channels::fixed },
    { 80, Event::gainRamped, Channels::fixed },
    { 300, Event::inletSilenced, Channels::fixed },
    { 340, Event::inletHeard, Channels::fixed },
    { 380, Event::outletOff, Channels::fixed },
    { 420, Event::outletOn, Channels::fixed },
    { 450, Event::none, Channels::alternating },
    { 480, Event::none, Channels::outputIsInput },
    { 510, Event::none, Channels::fixed },
    { 520, Event::none, Channels::outputsShared },
    { 530, Event::none, Channels::interleaved },
    { 540, Event::none, Channels::sharedAmid },
    { 550, Event::gainAtOnce, Channels::fixed },
    { 560, Event::infinities, Channels::fixed },
    { 561, Event::none, Channels::fixed },
    { 570, Event::negativeZeros, Channels::fixed },
    { 571, Event::none, Channels::fixed },
    { 590, Event::none, Channels::lastInputMoved },
    { 600, Event::none, Channels::fixed },
    { 610, Event::none, Channels::lastOutputMoved },
    { 620, Event::none, Channels::fixed },
};
constexpr unsigned numSamples = 640;

/** The gain of pair (i, o): values around 1, the threshold itself (skipped)
    for a few pairs and just above it (kept) for others; a sparse shape
    leaves the outputs with different term counts; an alternate one feeds
    output o from the inputs of o's parity only (each of two outputs then
    takes half the inputs, as a diffuse field's loudspeakers do). */
float gainOf (unsigned i, unsigned o, unsigned numIn, bool sparse, bool alternate = false)
{
    if (alternate)
        return i % 2 == o % 2 ? 0.35f + 0.07f * static_cast<float> (i) : 0.0f;
    if (sparse && (i + 2 * o) % 3 == 0)
        return 0.0f;
    if ((i + o) % 5 == 3)
        return (i % 2 == 0) ? 0.0001f : -0.0001f;
    if ((i * 7 + o) % 11 == 4)
        return 0.00010001f;
    return 0.3f + 0.71f * static_cast<float> (i) / static_cast<float> (numIn) - 0.43f * static_cast<float> (o);
}

/** A matrix under test and its reference, each with its own sample cells. */
struct Rig
{
    unsigned numIn, numOut;
    // cells[set][channel]: set 0 and 1, inputs, outputs, one more.
    std::vector<float> cells[2];

    Rig (unsigned in, unsigned out) : numIn (in), numOut (out)
    {
        cells[0].assign (numIn + numOut + 1, 0.0f);
        cells[1].assign (numIn + numOut + 1, 0.0f);
    }

    /** The pointers of sample k, the cells filled with its values. */
    void prepare (Channels c, unsigned k, const std::vector<std::vector<float>>& in,
                  const std::vector<std::vector<float>>& outBefore, std::vector<float*>& inPtr,
                  std::vector<float*>& outPtr)
    {
        std::vector<float>& cell = cells[c == Channels::alternating ? k % 2 : 0];
        inPtr.assign (numIn, nullptr);
        outPtr.assign (numOut, nullptr);
        for (unsigned i = 0; i < numIn; ++i)
        {
            cell[i] = in[i][k];
            inPtr[i] = &cell[i];
        }
        for (unsigned o = 0; o < numOut; ++o)
        {
            cell[numIn + o] = outBefore[o][k];
            outPtr[o] = &cell[numIn + o];
        }
        if (c == Channels::outputIsInput && numOut > 1)
            outPtr[1] = inPtr[0];
        if ((c == Channels::outputsShared || c == Channels::sharedAmid) && numOut > 1)
            outPtr[1] = outPtr[0];
        if (c == Channels::interleaved || c == Channels::sharedAmid)
        {
            cell[numIn + numOut] = in[0][k];
            inPtr[0] = &cell[numIn + numOut];
        }
        if (c == Channels::lastInputMoved)
        {
            cell[numIn + numOut] = in[numIn - 1][k];
            inPtr[numIn - 1] = &cell[numIn + numOut];
            cell[numIn - 1] = 0.5f * in[numIn - 1][k] + 0.25f; // what a stale pointer would read
        }
        if (c == Channels::lastOutputMoved)
        {
            cell[numIn + numOut] = outBefore[numOut - 1][k];
            outPtr[numOut - 1] = &cell[numIn + numOut];
        }
    }
};

std::uint32_t bits (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

/** Sets up both matrices, runs the timeline with processAccumulateSample on
    `m` and processAccumulate (.., 1) on `reference`, and compares every
    output and input cell after every sample, bit for bit. */
template <typename M, typename Apply>
void runTimeline (M& m, M& reference, unsigned numIn, unsigned numOut, Apply apply, const char* name)
{
    std::vector<std::vector<float>> in, outBefore;
    for (unsigned i = 0; i < numIn; ++i)
        in.push_back (olvtest::noise (numSamples, 300 + i));
    for (unsigned o = 0; o < numOut; ++o)
        outBefore.push_back (olvtest::noise (numSamples, 400 + o, 0.5));
    in[0][560] = std::numeric_limits<float>::infinity();
    if (numIn > 1)
        in[1][560] = -std::numeric_limits<float>::infinity();
    for (unsigned i = 0; i < numIn; ++i)
        in[i][570] = -0.0f;
    for (unsigned o = 0; o < numOut; ++o)
        outBefore[o][570] = -0.0f;

    Rig rig (numIn, numOut), refRig (numIn, numOut);
    std::vector<float*> inPtr, outPtr, refIn, refOut;
    unsigned step = 0;
    for (unsigned k = 0; k < numSamples; ++k)
    {
        if (step + 1 < std::size (timeline) && timeline[step + 1].at == k)
        {
            ++step;
            apply (m, timeline[step].event);
            apply (reference, timeline[step].event);
        }
        const Channels c = timeline[step].channels;
        rig.prepare (c, k, in, outBefore, inPtr, outPtr);
        refRig.prepare (c, k, in, outBefore, refIn, refOut);
        m.processAccumulateSample (outPtr.data(), inPtr.data());
        reference.processAccumulate (refOut.data(), refIn.data(), 1);
        for (unsigned j = 0; j <= numIn + numOut; ++j)
            ASSERT_EQ (bits (rig.cells[k % 2][j]), bits (refRig.cells[k % 2][j]))
                << name << " " << numIn << " x " << numOut << ", sample " << k << ", cell " << j << ": "
                << rig.cells[k % 2][j] << " against " << refRig.cells[k % 2][j];
        for (unsigned j = 0; j <= numIn + numOut; ++j)
            ASSERT_EQ (bits (rig.cells[0][j]), bits (refRig.cells[0][j])) << name << ", sample " << k;
    }
}

/** Silence (inactive after the attack) or sound on inlet 1, through the
    matrix's own analysis at 8 kHz with a 1 s attack. */
template <typename M>
void analyse (M& m, unsigned numIn, bool silentInlet1)
{
    std::vector<std::vector<float>> blocks (numIn, std::vector<float> (8000, 0.25f));
    if (numIn > 1 && silentInlet1)
        std::fill (blocks[1].begin(), blocks[1].end(), 0.0f);
    std::vector<float*> p;
    for (auto& b : blocks)
        p.push_back (b.data());
    m.analyseInlets (p.data(), 8000);
}

template <typename M>
void setUpAnalysis (M& m)
{
    m.setSampleRateAndBufferSize (8000.0f, 64, true);
    m.setAutoMuteActive (true);
    m.setAutoMuteAttack (1.0f);
}

template <typename M>
void setConnections (M& m, unsigned numIn, unsigned numOut, bool outlet0)
{
    std::vector<short> counts (numIn + numOut, 1);
    counts[numIn] = outlet0 ? 1 : 0;
    m.setConnections (counts.data());
}

struct Shape
{
    unsigned numIn, numOut;
    bool sparse;
    bool alternate = false;
};

// Two outputs (the unrolled pair sums), one, three and five (the sums over
// any count of outputs), outputs with different term counts, and more
// channels than the one-sample sums take (the block sums then). 1 x 2,
// 2 x 2 and 8 x 2 with four terms to an output have sums of their own.
const Shape shapes[] = {
    { 1, 2, false }, { 2, 2, false }, { 3, 2, false }, { 8, 2, false }, { 8, 2, true }, { 3, 1, false },
    { 4, 3, false }, { 5, 3, true }, { 2, 5, false }, { 16, 8, true }, { 17, 2, false }, { 3, 17, false },
    { 8, 2, false, true }, { 2, 2, false, true }, { 7, 2, false, true },
};

TEST (SampleSums, SignalMatrixSampleEntryGivesTheBlockEntrysSamples)
{
    for (const Shape& s : shapes)
    {
        const unsigned numIn = s.numIn, numOut = s.numOut;
        // An alternate shape's gain events keep every output's count of
        // terms (its own sums stay in use).
        const unsigned atOnceOut = s.alternate ? (numIn - 1) % 2 : 0, rampedOut = s.alternate ? 0 : numOut - 1;
        auto apply = [&] (olv::SignalMatrix& m, Event e) {
            switch (e)
            {
                case Event::gainAtOnce: m.setGain (numIn - 1, atOnceOut, -0.9f, true); break;
                case Event::gainRamped: m.setGain (0, rampedOut, 1.7f, false); break;
                case Event::inletSilenced: analyse (m, numIn, true); break;
                case Event::inletHeard: analyse (m, numIn, false); break;
                case Event::outletOff: setConnections (m, numIn, numOut, false); break;
                case Event::outletOn: setConnections (m, numIn, numOut, true); break;
                default: break;
            }
        };
        for (float rampMs : { 0.0f, 5.0f })
        {
            olv::SignalMatrix m (numIn, numOut), reference (numIn, numOut);
            for (olv::SignalMatrix* x : { &m, &reference })
            {
                setUpAnalysis (*x);
                x->setRampTime (rampMs); // 40-sample segments at 8 kHz
                for (unsigned i = 0; i < numIn; ++i)
                    for (unsigned o = 0; o < numOut; ++o)
                        x->setGain (i, o, gainOf (i, o, numIn, s.sparse, s.alternate), true);
            }
            runTimeline (m, reference, numIn, numOut, apply, rampMs > 0.0f ? "ramped" : "unramped");
        }
    }
}

TEST (SampleSums, StaticMatrixSampleEntryGivesTheBlockEntrysSamples)
{
    for (const Shape& s : shapes)
    {
        const unsigned numIn = s.numIn, numOut = s.numOut;
        // An alternate shape's gain events keep every output's count of
        // terms (its own sums stay in use).
        const unsigned atOnceOut = s.alternate ? (numIn - 1) % 2 : 0, rampedOut = s.alternate ? 0 : numOut - 1;
        olv::Matrix<float> g (numIn, numOut);
        for (unsigned i = 0; i < numIn; ++i)
            for (unsigned o = 0; o < numOut; ++o)
                g (i, o) = gainOf (i, o, numIn, s.sparse, s.alternate);
        auto apply = [&] (olv::StaticSignalMatrix& m, Event e) {
            switch (e)
            {
                case Event::gainAtOnce: g (numIn - 1, atOnceOut) = -0.9f; m.setGains (g); break;
                case Event::gainRamped: g (0, rampedOut) = s.alternate ? 0.5f : 0.0001f; m.setGains (g); break;
                case Event::inletSilenced: analyse (m, numIn, true); break;
                case Event::inletHeard: analyse (m, numIn, false); break;
                case Event::outletOff: setConnections (m, numIn, numOut, false); break;
                case Event::outletOn: setConnections (m, numIn, numOut, true); break;
                default: break;
            }
        };
        olv::StaticSignalMatrix m (numIn, numOut), reference (numIn, numOut);
        for (olv::StaticSignalMatrix* x : { &m, &reference })
        {
            setUpAnalysis (*x);
            x->setGains (g);
        }
        // A gain event changes g once, for both matrices.
        auto applyBoth = [&] (olv::StaticSignalMatrix& x, Event e) {
            if (&x != &m && (e == Event::gainAtOnce || e == Event::gainRamped))
                x.setGains (g);
            else
                apply (x, e);
        };
        runTimeline (m, reference, numIn, numOut, applyBoth, "static");
    }
}

} // namespace
