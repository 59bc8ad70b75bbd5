/*
 * Turns n input channels into a decaying tail by circulating them through n delay lines, one
 * filter chain per line and a mixer that spreads each pass over the lines. Delay and decay changes
 * end in updateDecay, which derives each line's shelf, its air distance and the common gain g. On
 * the audio side, process first tries the kept frame, then processBlock tries the steady kernel,
 * and otherwise the sub-block loop reads, filters, outputs, mixes and writes back in that order.
 * Changes also bump a shared counter, so a frame built from older settings is not used again.
 */
#include "space/reverb/Reverb.h"

#include "dsp/math/VectorOps.h"
#include "dsp/math/VectorOpsWide.h"
#include "space/reverb/ReverbLanes.h"
#include "space/reverb/ReverbLaws.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vort
{

namespace
{
// The same number initialises minDelay, which setDelays can only lower.
constexpr float kInitialMinDelayMs = 52.91f;

// Setters test with this before they clamp, because a clamp does not stop NaN: std::max (NaN,
// lower) returns its first argument, and the NaN would reach the delays and filters.
bool finite (float v) noexcept { return std::isfinite (v); }

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
using olv::VectorOps::lanes::Float8;
using olv::VectorOps::lanes::load8;
using olv::VectorOps::lanes::store8;

/** feedbackAndOutput eight samples at a time, for processors with AVX2 (the
    caller checks): the same operations on twice the lanes. Returns the
    samples done. */
__attribute__ ((target ("avx2"))) unsigned feedbackAndOutputWide (float* fb, float* out, const float* y,
                                                                  const float* x, float g, float invG,
                                                                  unsigned m) noexcept
{
    unsigned i = 0;
    // g is compared once, outside the loops, so no iteration pays for the choice; the special
    // cases also save the multiplication.
    if (g == 1.0f)
        for (; i + 8 <= m; i += 8)
        {
            const Float8 v = load8 (y + i);
            // x is loaded before out is stored, here and in each loop below: out may be x, and the
            // opposite order would feed the output back in place of the input.
            store8 (fb + i, v + load8 (x + i));
            store8 (out + i, v * invG);
        }
    else if (g == 0.0f)
        for (; i + 8 <= m; i += 8)
        {
            const Float8 v = load8 (y + i);
            store8 (fb + i, v);
            store8 (out + i, v * invG);
        }
    else if (g == -1.0f)
        for (; i + 8 <= m; i += 8)
        {
            const Float8 v = load8 (y + i);
            store8 (fb + i, v - load8 (x + i));
            store8 (out + i, v * invG);
        }
    else
        for (; i + 8 <= m; i += 8)
        {
            const Float8 v = load8 (y + i);
            store8 (fb + i, v + load8 (x + i) * g);
            store8 (out + i, v * invG);
        }
    // A multiple of 8, from which the caller carries on. For m = 45 this returns 40, the four-lane
    // loop takes samples 40 to 43 and the scalar loop takes sample 44.
    return i;
}
#endif

/** One line's feedback and output in one pass: fb = y + g x (the sum, the
    copy or the difference for g = 1, 0, -1) and out = y * invG, with the
    element operations of the VectorOps kernels. out may be x. */
void feedbackAndOutput (float* fb, float* out, const float* y, const float* x, float g, float invG,
                        unsigned m) noexcept
{
    // Shared by the wide, four-lane and scalar stages: each starts where the one before stopped,
    // so each sample is done exactly once.
    unsigned i = 0;
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    // Below 32 samples the four-lane loop costs less than the call.
    if (m >= 32 && olv::VectorOps::wide::enabled)
        i = feedbackAndOutputWide (fb, out, y, x, g, invG, m);
#endif
#if defined(__GNUC__) || defined(__clang__)
    using olv::VectorOps::lanes::load;
    using olv::VectorOps::lanes::store;
    using Float4 = olv::VectorOps::lanes::Float4;
    if (g == 1.0f)
        for (; i + 4 <= m; i += 4)
        {
            const Float4 v = load (y + i);
            store (fb + i, v + load (x + i));
            store (out + i, v * invG);
        }
    else if (g == 0.0f)
        for (; i + 4 <= m; i += 4)
        {
            const Float4 v = load (y + i);
            store (fb + i, v);
            store (out + i, v * invG);
        }
    else if (g == -1.0f)
        for (; i + 4 <= m; i += 4)
        {
            const Float4 v = load (y + i);
            store (fb + i, v - load (x + i));
            store (out + i, v * invG);
        }
    else
        for (; i + 4 <= m; i += 4)
        {
            const Float4 v = load (y + i);
            store (fb + i, v + load (x + i) * g);
            store (out + i, v * invG);
        }
#endif
    // Finishes the last samples after the vector loops, or does the whole block where those are
    // not compiled in. The cases for g are the same, so a sample's formula does not depend on the
    // stage it falls in.
    for (; i < m; ++i)
    {
        const float v = y[i];
        fb[i] = g == 1.0f ? v + x[i] : g == 0.0f ? v : g == -1.0f ? v - x[i] : v + x[i] * g;
        out[i] = v * invG;
    }
}

/** A flag argument: T, F, or an integer where only 1 means true. */
bool isFlag (const olv::OSCMessage& m) noexcept
{
    return m.hasSingleArgument ('b');
}
} // namespace

Reverb::Reverb (unsigned n)
    : olv::AudioProcessorWithOscInAudioInterrupt (n, n), delgen (n), lineOutputs (n, subBlockSize),
      feedback (n, subBlockSize), readPointers (n, nullptr), mixer (n), lineSeconds (n, 0.0f)
{
    // The filters are built before the lines because setDelays below ends in updateDecay, which
    // indexes decayFilters and airFilters once for every tap.
    for (unsigned c = 0; c < n; ++c)
    {
        auto shelf = std::make_unique<olv::FadedHLShelf>();
        shelf->crossfadeTime = 50.0f;
        // A plain pointer beside the owning one: moving the unique_ptr, or growing decayFilters,
        // leaves the shelf at its address. Both pointer lists keep the line order, since process
        // pairs them by index.
        decayShelves.push_back (shelf.get());
        decayFilters.push_back (std::move (shelf));
        airFilters.push_back (std::make_unique<AirAbsorption> (2));
        airShelves.push_back (&airFilters.back()->getShelf());
    }
    inputGain.setSampleRate (sampleRate);
    inputGain.setTarget (1.0f, true);
    tr0Ramp.setSampleRate (sampleRate);
    // Has to hold the starting tr0 before the first updateDecay, which takes the ramp's current
    // value as the decay time.
    tr0Ramp.setTarget (decay.tr0, true);
    for (unsigned c = 0; c < n; ++c)
    {
        lines.push_back (std::make_unique<olv::Delay> (reverbMaximumDelayMs, olv::Delay::linear));
        // The line wraps within the span its delay uses, not its 1500 ms storage.
        lines.back()->setCompactWindow (true);
        taps.push_back (std::make_unique<olv::TapOutEconomy> (lines.back().get()));
    }
    setDelays (delgen.setMinSum (kInitialMinDelayMs, 800.0f, n > 8 ? 0.3f : 0.5f), true);
    setSampleRateAndBufferSize (sampleRate, bufferSize, true);
    for (unsigned c = 0; c < n; ++c)
    {
        lines[c]->setInterpolationMode (olv::Delay::nearest);
        taps[c]->setInterpolationMode (olv::Delay::nearest);
    }
    setInterpolationTime (30.0f);
    updateDecay (false);
    for (auto& t : taps)
        t->setEconomy (false);
    // The mixer's mode and reordering follow from n and stay.
    steadyBlockLimit = reverblanes::economicBlockLimit (n);
    steadyFrame.numLines = n;
    const olv::Vector<unsigned>& p = mixer.getPermutation();
    // Without a permutation the frame gets the identity order, so the kernel needs no separate
    // case. The bound on c keeps the writes within the frame's table when n exceeds maximumLines.
    for (unsigned c = 0; c < n && c < reverblanes::maximumLines; ++c)
        steadyFrame.permutation[c] = mixer.isPermutationEnabled() ? p[c] : c;
    const Shuffle::Mode mode = mixer.getMode();
    // A Hadamard sum of n signals with signs +1 and -1 multiplies the energy by n, so 1 / sqrt (n)
    // keeps the loop from gaining energy: 16 lines give 0.25.
    steadyFrame.scale = mode == Shuffle::hadamard ? 1.0f / std::sqrt ((float) n) : mode == Shuffle::mixed ? 0.5f : 1.0f;
}

Reverb::~Reverb() = default;

//==============================================================================
void Reverb::setDelays (const olv::Vector<float>& delaysMs, bool immediate)
{
    for (float v : delaysMs)
        if (! finite (v))
            return;
    const float lower = reverbLowestDelayMs (sampleRate);
    // A vector shorter than the line count sets the first lines only, and surplus values are
    // ignored.
    const unsigned count = std::min (static_cast<unsigned> (lines.size()), static_cast<unsigned> (delaysMs.size()));
    for (unsigned c = 0; c < count; ++c)
    {
        const float d = std::min (std::max (delaysMs[c], lower), reverbMaximumDelayMs);
        // Only ever lowered: going back to longer delays does not lengthen the sub-blocks again.
        // At 48 kHz a request of 1 ms is first raised to 64 samples, about 1.333 ms, and that is
        // what counts here.
        minDelay = std::min (minDelay, d);
        lines[c]->setDelay (d, immediate);
        taps[c]->setDelay (d, immediate);
    }
    // updateDecay notes the change.
    updateDecay (false);
}

void Reverb::setDelaysFromMinSum (float minimumMs, float sumMs, float distribution, bool immediate)
{
    if (! finite (minimumMs) || ! finite (sumMs) || ! finite (distribution))
        return;
    // Counts the requested minimum itself, even when the generated delays all come out longer.
    minDelay = std::min (minDelay, std::max (minimumMs, reverbLowestDelayMs (sampleRate)));
    setDelays (delaysFromMinSum (delgen, minimumMs, sumMs, distribution, sampleRate), immediate);
}

olv::Vector<float> Reverb::delaysFromMinSum (Delgen& generator, float minimumMs, float sumMs, float distribution,
                                             float sampleRate)
{
    return generator.setMinSum (std::max (minimumMs, reverbLowestDelayMs (sampleRate)), sumMs, distribution);
}

olv::Vector<float> Reverb::getDelays() const
{
    olv::Vector<float> d;
    for (const auto& t : taps)
        d.push_back (t->getDelayMs());
    return d;
}

void Reverb::setTr0 (float seconds, bool immediate)
{
    if (! finite (seconds))
        return;
    // tr0 gets its floor before it is stored; the other parameters are stored as given and meet
    // decay.clamp() in updateDecay.
    decay.tr0 = std::max (seconds, 0.1f);
    updateDecay (immediate);
}

// One setter body for the fields that need no floor of their own. The test comes before the
// assignment, so a refused value leaves decay as it was.
#define OLV_REVERB_SETTER(name, field)                     \
    void Reverb::name (float value, bool immediate)        \
    {                                                      \
        if (! finite (value))                              \
            return;                                        \
        decay.field = value;                               \
        updateDecay (immediate);                           \
    }
OLV_REVERB_SETTER (setTrl, trl)
OLV_REVERB_SETTER (setTrm, trm)
OLV_REVERB_SETTER (setTrh, trh)
OLV_REVERB_SETTER (setFl, fl)
OLV_REVERB_SETTER (setFh, fh)
#undef OLV_REVERB_SETTER

void Reverb::setInfinite (bool on)
{
    // decay.tr0 is left alone, so switching off brings back the decay time set before, or the one
    // set meanwhile.
    infinite = on;
    updateDecay (false);
}

void Reverb::setAirFrequency (float hz)
{
    if (! finite (hz))
        return;
    const float f = std::max (hz, 10.0f);
    for (auto& a : airFilters)
        a->setCutoff (f, false);
    noteChange();
}

float Reverb::getAirFrequency() const noexcept
{
    // setAirFrequency gives all the filters one cutoff, so the first speaks for them; without
    // lines the answer is 0.
    return airFilters.empty() ? 0.0f : airFilters[0]->getCutoff();
}

void Reverb::setInterpolationTime (float ms)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative times;
    // the second test stops infinity.
    if (! (ms > 0.0f) || ! finite (ms))
        return;
    for (auto& l : lines)
        l->setInterpolationTime (ms);
    for (auto& t : taps)
        t->setInterpolationTime (ms);
    noteChange();
}

// Runs for each change of delay or decay, and once per block from processBlock while tr0 glides.
// Those repeated calls do not restart the glide, because its target already equals decay.tr0.
void Reverb::updateDecay (bool immediate)
{
    decay.clamp();
    if (immediate)
        tr0Ramp.setTarget (decay.tr0, true);
    else
    {
        // Compared with the ramp's target, not with the last request, so small steps add up: from
        // 10 s, a change to 10.006 s starts nothing, but 10.012 s after it does. A negative result
        // means no glide.
        const float glideMs = reverbTr0GlideMs (tr0Ramp.getTargetValue(), decay.tr0);
        if (glideMs >= 0.0f)
            tr0Ramp.rampTo (decay.tr0, glideMs);
    }
    // Just after a glide starts this is still the old value; the shelves and g follow as
    // processBlock advances the ramp.
    const float TR = tr0Ramp.getCurrentValue();
    const float TRd = infinite ? reverbInfiniteDecaySeconds : TR;

    const unsigned n = static_cast<unsigned> (taps.size());
    for (unsigned c = 0; c < n; ++c)
    {
        // Holds d within 0 to 1500 ms, with about one float step of room at the top for rounding.
        const float d = std::min (std::max (taps[c]->getDelaySeconds(), 0.0f), 1.5000001f);
        lineSeconds[c] = d;
        decayFilters[c]->setParameters (reverbDecayShelf (d, TRd, decay), immediate);
        airFilters[c]->setDistance (reverbSpeedOfSound * d, false);
    }
    // Takes TR and not TRd: with the infinite time S would come close to n and g would drop to its
    // floor of 1e-3. As an example, 16 lines of 0.1 s at tr0 = 2 s lose 3 dB per pass, so S is
    // about 16 x 0.501 = 8.02 and g about 0.998.
    const float g = reverbInputGain (lineSeconds.data(), n, TR);
    if (immediate)
        inputGain.setTarget (g, true);
    else
        inputGain.rampTo (g, 50.0f);
    // Last, so that the audio thread, on seeing the new count with its acquire load, also sees the
    // values written before it.
    noteChange();
}

unsigned Reverb::getSubBlockLength() const noexcept
{
    // A sub-block longer than the shortest delay would have to read samples it has not written
    // yet. minDelay is in ms, so the limit moves with the rate: 0.667 ms is about 64 samples at 96
    // kHz but 32 at 48 kHz.
    return std::min (subBlockSize, reverbSubBlockLimit (minDelay, sampleRate));
}

//==============================================================================
void Reverb::process (float** out, float** in, unsigned n)
{
    // The kept frame's checks first, each call a straight jump onwards.
    reverblanes::Frame& f = steadyFrame;
    if (kept && keptChanges == changes.load (std::memory_order_acquire))
    {
        if (n == 1 && f.offset < keptEnd)
        {
            // The kept sample in one call (it moves the write indices).
            lastSubBlocks = 1;
            f.runOne (f, out, in);
            return;
        }
        // The unsigned difference relies on offset never passing keptEnd, which this test and the
        // one above guard. With offset 90 and keptEnd 100, a block of 8 may stay on the frame,
        // while one of 16 goes to processBlock.
        if (n <= keptEnd - f.offset && n <= steadyBlockLimit)
        {
            processKept (out, in, n);
            return;
        }
    }
    processBlock (out, in, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline)) // keeps process's kept shortcut free of this frame
#endif
void Reverb::processBlock (float** out, float** in, unsigned n)
{
    if (kept)
        dropKept();
    if (tr0Ramp.isRamping())
    {
        // Advanced before updateDecay, so the block runs with the decay time reached at its end.
        // The minimum stops the ramp exactly on its target: 2400 samples in blocks of 512 take
        // four full steps and one of 352.
        tr0Ramp.advance (std::min<uint64_t> (n, tr0Ramp.getRemainingSamples()));
        updateDecay (false);
    }
    else if (processSteady (out, in, n))
    {
        lastBlockSteady = true;
        return;
    }
    lastBlockSteady = false;

    const unsigned maxSub = getSubBlockLength();
    const unsigned numLines = static_cast<unsigned> (lines.size());
    float** y = lineOutputs.getChannels();
    float** fb = feedback.getChannels();
    unsigned count = 0;

    // With maxSub = 64, a block of 150 samples runs as 64, 64 and 22, and count ends at 3.
    for (unsigned offset = 0; offset < n; ++count)
    {
        const unsigned m = std::min (maxSub, n - offset);
        // One value of g serves the whole sub-block, so a gain ramp moves in steps of at most 64
        // samples. Feedback and output need the same g, as the division undoes the scaling the
        // input got on its way in.
        const float g = inputGain.getCurrentValue();
        inputGain.advance (m);
        const float invG = 1.0f / g;

        // A steady read in one piece is filtered straight from the ring.
        const float** read = readPointers.data();
        for (unsigned c = 0; c < numLines; ++c)
        {
            lines[c]->widenWindowIfAsked();
            read[c] = taps[c]->processInPlace (m);
            // No single piece to point at: the tap writes the samples into y[c], and the filters
            // then work on that line in place.
            if (read[c] == nullptr)
            {
                taps[c]->process (y[c], m);
                read[c] = y[c];
            }
            // Must follow this line's read, which is taken relative to the old index. From index
            // 1000 with m = 64 it moves to 1064, and the write below at -64 lands on 1000 to 1063.
            lines[c]->advanceWriteIndex (m);
        }
        // Each line's decay shelf, then its air shelf, all lines side by side.
        if (airEnabled)
            olv::FadedFilters<olv::BiquadIPP>::processChannelPairs (decayShelves.data(), airShelves.data(), y, read,
                                                                    numLines, m);
        else
            olv::FadedFilters<olv::BiquadIPP>::processChannels (decayShelves.data(), y, read, numLines, m);
        // Runs line by line, so out[c] may be in[c] but not the input of a later line, which would
        // be overwritten before it is read.
        for (unsigned c = 0; c < numLines; ++c)
            feedbackAndOutput (fb[c], out[c] + offset, y[c], in[c] + offset, g, invG, m);
        // Written over the positions just read as "now": a pass lasts the
        // tap's delay exactly, whatever the sub-block length. The mixer's
        // scale is applied as the mix is written.
        if (m <= mixer.getCapacity())
        {
            float* const* mixed = nullptr;
            const float scale = mixer.mixUnscaled (fb, m, mixed);
            for (unsigned c = 0; c < numLines; ++c)
                lines[c]->writeScaled (mixed[c], scale, m, -static_cast<int> (m));
        }
        else
        {
            // A sub-block beyond the mixer's capacity is mixed in place in fb and written without
            // a further scale.
            mixer.process (fb, fb, m);
            for (unsigned c = 0; c < numLines; ++c)
                lines[c]->write (fb[c], m, -static_cast<int> (m));
        }
        offset += m;
    }
    lastSubBlocks = count;
}

//==============================================================================
void Reverb::sampleRateChanged (float newRate)
{
    // The rates have to be in place before updateDecay designs the shelves. Its immediate form
    // also ends a running tr0 glide and sets g without a ramp.
    for (unsigned c = 0; c < lines.size(); ++c)
    {
        lines[c]->setSampleRate (newRate);
        taps[c]->setSampleRate (newRate);
        decayFilters[c]->setSampleRate (newRate);
        airFilters[c]->setSampleRate (newRate);
    }
    inputGain.setSampleRate (newRate);
    tr0Ramp.setSampleRate (newRate);
    mixer.setSampleRate (newRate);
    clearState();
    inputGain.setTarget (1.0f, true);
    // The shelves are designed at the rate they are set at: design them again.
    if (! lines.empty())
        updateDecay (true);
    noteChange();
}

void Reverb::bufferSizeChanged (unsigned newSize)
{
    for (unsigned c = 0; c < lines.size(); ++c)
    {
        lines[c]->setBufferSize (newSize);
        decayFilters[c]->setBufferSize (newSize);
        airFilters[c]->setBufferSize (newSize);
        taps[c]->resetInterpolationMode();
    }
    mixer.setBufferSize (newSize);
    noteChange();
}

void Reverb::clearState()
{
    // Clears signal only: decay, minDelay and both ramps are not touched here.
    for (unsigned c = 0; c < lines.size(); ++c)
    {
        airFilters[c]->clear();
        lines[c]->clear();
        taps[c]->clear();
        decayFilters[c]->clear();
    }
    lineOutputs.clear();
    feedback.clear();
    mixer.clear();
    noteChange();
}

//==============================================================================
bool Reverb::processOscMessage (const olv::OSCMessage& m, int&)
{
    const unsigned n = static_cast<unsigned> (lines.size());
    // v is written even when the number is not finite, so a caller may use it only after a true
    // result.
    auto number = [&m] (float& v) { if (! m.hasSingleArgument ('n')) return false; v = m[0].getFloat(); return finite (v); };
    float v = 0.0f;

    if (m.matches ("/delays"))
    {
        const olv::Vector<float> values = m.getFloatArguments();
        // Stricter than setDelays, which accepts a shorter vector. The finite test is repeated
        // below because setDelays refuses silently, while here the sender's message has to return
        // false.
        if (values.size() != n || values.empty())
            return false;
        for (float x : values)
            if (! finite (x))
                return false;
        setDelays (values, false);
        return true;
    }
    if (m.hasSingleArgument ('u') && m.matches ("/numdelays"))
    {
        const olv::OSCArgument& a = m[0];
        const int64_t k = a.getType() == 'h' ? a.getInt64Value() : static_cast<int64_t> (a.getInt32Value());
        // The line count is fixed at construction, so this only compares: with 16 lines, 16
        // returns true and 8 returns false, and nothing changes. Values below 1 count as 0.
        return (k < 1 ? 0 : k) == static_cast<int64_t> (n);
    }
    struct Row { const char* address; float DecayParameters::*field; };
    const Row rows[] = { { "/tr0", &DecayParameters::tr0 }, { "/trl", &DecayParameters::trl },
                         { "/trm", &DecayParameters::trm }, { "/trh", &DecayParameters::trh },
                         { "/fl", &DecayParameters::fl }, { "/fh", &DecayParameters::fh } };
    for (const Row& r : rows)
        if (m.hasSingleArgument ('n') && m.matches (r.address))
        {
            if (! number (v))
                return false;
            // Writes the field directly instead of through a setter, so tr0 needs the floor of
            // setTr0 repeated here.
            decay.*(r.field) = r.field == &DecayParameters::tr0 ? std::max (v, 0.1f) : v;
            updateDecay (false);
            return true;
        }
    if (isFlag (m) && (m.matches ("/air") || m.matches ("/air/enable")))
    {
        airEnabled = m[0].getBool();
        noteChange();
        return true;
    }
    if (m.hasSingleArgument ('n') && m.matches ("/air/freq"))
    {
        if (! number (v))
            return false;
        setAirFrequency (v);
        return true;
    }
    if (isFlag (m) && m.matches ("/infinite"))
    {
        setInfinite (m[0].getBool());
        return true;
    }
    return false;
}

olv::OSCBundle Reverb::getState() const
{
    // Holds the targets, not the momentary values: during a tr0 glide the state already carries
    // the decay time being approached.
    olv::OSCBundle state;
    state.addMessage (olv::OscPatternAddress ("/numdelays"), static_cast<int32_t> (lines.size()));
    olv::OSCMessage d ("/delays");
    d.addFloats (getDelays());
    state.addMessage (std::move (d));
    state.addMessage (olv::OscPatternAddress ("/air/enable"), airEnabled);
    state.addMessage (olv::OscPatternAddress ("/air/freq"), getAirFrequency());
    state.addMessage (olv::OscPatternAddress ("/infinite"), infinite);
    state.addBundle (decay.getState());
    return state;
}

} // namespace Vort
