/*
 * Mixes n channels through a shuffler and delays each result on its own line. process first tries
 * to continue a known steady run; otherwise processBlock tries processSteady, which works directly
 * on the delay rings, and falls back to the general path through the shuffler and the delay
 * objects. The paths share the lines' write positions, so these must be brought up to date before
 * a change of path. Setting changes are followed by noteSettingsChanged, so that the cached line
 * data is learned again.
 */
#include "space/reverb/Cluster.h"

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace Vort
{

namespace
{
// Refuses NaN, infinity, negative times and times above the longest request a delay takes.
bool isUsableDelay (float ms) noexcept
{
    return std::isfinite (ms) && ms >= 0.0f && ms <= olv::Delay::maximumRequestMs;
}
} // namespace

Cluster::Cluster (unsigned n)
    : olv::AudioProcessorWithOscInAudioInterrupt (n, n), shuffle (n), work (n, 512), inView (n, nullptr),
      outView (n, nullptr)
{
    // Must come before the rate and size are set below: the callbacks skip delays while it is
    // null.
    delays = std::make_unique<olv::MultiDelayEconomy> (n, maximumDelayMs);
    // Each line wraps within the span its delays use, not its whole storage.
    for (unsigned i = 0; i < n; ++i)
        delays->getChannel (i).getLine().setCompactWindow (true);
    setSampleRateAndBufferSize (sampleRate, bufferSize, true);
    delays->setInterpolationMode (olv::Delay::nearest);
    delays->setInterpolationTime (50.0f);
    for (unsigned i = 0; i < n; ++i)
    {
        // Spreads the delays evenly from 20 to 80 ms: four lines get 20, 40, 60 and 80. The test
        // for n <= 1 avoids a division by zero.
        const float ms = n <= 1 ? 20.0f : 20.0f + 60.0f * static_cast<float> (i) / static_cast<float> (n - 1);
        delays->setDelay (i, ms, true);
    }
    delays->setEconomy (false);

    // The shuffler keeps its mode, natural ordering and reordering for life.
    steadyLines.resize (n);
    const olv::Vector<unsigned>& order = shuffle.getPermutation();
    for (unsigned i = 0; i < n; ++i)
    {
        steadyLines[i].line = &delays->getChannel (i).getLine();
        steadyLines[i].mixedChannel = shuffle.isPermutationEnabled() ? order[i] : i;
    }
    steadyKernel = findClusterKernel (shuffle.getMode(), n);
    steadyStep = findClusterStep (shuffle.getMode(), n);
    // Both functions are needed, since process uses the step for single samples and the kernel for
    // longer blocks. A null kernel sends each block to the general path.
    if (steadyKernel == nullptr || steadyStep == nullptr || n > ClusterRun::maximumChannels)
    {
        steadyKernel = nullptr;
        steadyStep = nullptr;
    }
    // The rows of a Hadamard matrix of +1 and -1 have length sqrt (n), so this scale preserves
    // energy: 16 channels give 0.25.
    if (shuffle.getMode() == Shuffle::hadamard)
        run.scale = 1.0f / std::sqrt (static_cast<float> (n));
    else if (shuffle.getMode() == Shuffle::mixed)
        run.scale = 0.5f;
}

Cluster::~Cluster() = default;

void Cluster::setDelays (const olv::Vector<float>& delaysMs, bool immediate)
{
    // Surplus values are ignored, and lines without a usable value keep their delay.
    const unsigned count = std::min (numInputs, static_cast<unsigned> (delaysMs.size()));
    for (unsigned i = 0; i < count; ++i)
        if (isUsableDelay (delaysMs[i]))
            delays->setDelay (i, delaysMs[i], immediate);
    // Comes after the delays are handed over; if it came first, a block in between could learn the
    // old offsets and keep them.
    noteSettingsChanged();
}

void Cluster::setMaximumDelay (float ms)
{
    ScopedEngineLock lock (*this);
    delays->setMaximumDelay (ms);
    // The steady lines cache ring pointers, masks and windows, which must be fetched again after
    // the maximum changes.
    noteSettingsChanged();
}

olv::Vector<float> Cluster::getDelays() const
{
    return delays->getDelaysMs();
}

// Fetches the read offset and ring data of each line. False means that some line is unconnected or
// not steady; true allows the current block to run steadily, while steadyLinesKnown says whether
// later blocks may reuse the data.
bool Cluster::learnSteadyLines() noexcept
{
    const unsigned channels = numInputs;
    bool fixed = true;
    for (unsigned c = 0; c < channels; ++c)
    {
        SteadyLine& s = steadyLines[c];
        if (! delays->isInletAndOutletConnected (static_cast<int> (c)) || ! s.line->beginSteadyNearestBlock (s.offset))
            return false; // the general path lands the lines checked so far as well
        s.ring = s.line->getRing();
        s.mask = s.line->getMask();
        s.window = s.line->getWindowSize();
        fixed = fixed && s.line->isNearestOffsetFixed();
    }
    // A read halfway between two samples goes to the even position: its
    // offset holds for this block only.
    steadyLinesKnown = fixed;
    return true;
}

// Returns false only before any output is written, so the caller can still process the same block
// on the general path.
bool Cluster::processSteady (float** out, float** in, unsigned n) noexcept
{
    if (n > olv::Delay::maximumSteadyBlock)
        return false;
    // Read before the lines are learned: a change that arrives meanwhile leaves steadyVersion
    // behind, and the next block learns again.
    const uint32_t version = settingsVersion.load (std::memory_order_acquire);
    if (! steadyLinesKnown || version != steadyVersion)
    {
        // Cleared first, so that a failed attempt cannot leave old line data marked as known.
        steadyLinesKnown = false;
        steadyVersion = version;
        steadyRunLeft = 0;
        if (! learnSteadyLines())
            return false;
    }
    // A block within the current run (n <= steadyRunLeft) is taken by process.
    const unsigned channels = numInputs;
    float** input = in;
    float** output = out;
    for (unsigned done = 0; done < n;)
    {
        // The longest piece in which no line's write or read wraps.
        uint64_t runLength = olv::Delay::maximumSteadyBlock;
        SteadyLine* lines = steadyLines.data();
        float** rings = run.rings;
        const float** reads = run.reads;
        for (unsigned c = 0; c < channels; ++c)
        {
            SteadyLine& s = lines[c];
            float* const ring = s.ring;
            const uint64_t window = s.window;
            const uint64_t w = s.line->getWriteIndex();
            const uint64_t r = (w + s.offset) & s.mask;
            // With a window of 1024, a mask of 1023, a write at 1000 and an offset of 10, the read
            // has 14 samples left and the write 24. A block of 32 is thus cut into 14, then 10 up
            // to the write's wrap, then 8.
            runLength = std::min (runLength, std::min (window - w, window - r));
            // The kernel writes by mixed channel but reads by line, so the two pointer tables are
            // indexed differently.
            rings[s.mixedChannel] = ring + w;
            reads[c] = ring + r;
            // Kept so that later blocks in this run can work out the write position without asking
            // the line.
            s.runStart = w;
        }
        const unsigned m = static_cast<unsigned> (std::min<uint64_t> (runLength, n - done));
        // The first piece uses the caller's arrays directly; only later pieces need shifted views.
        if (done > 0)
        {
            for (unsigned c = 0; c < channels; ++c)
            {
                inView[c] = in[c] + done;
                outView[c] = out[c] + done;
            }
            input = inView.data();
            output = outView.data();
        }
        steadyKernel ({ rings, reads, input, output, run.scale, 0 }, m);
        for (unsigned c = 0; c < channels; ++c)
            steadyLines[c].line->advanceWriteIndex (m);
        done += m;
        steadyRunDone = m;
        // What remains lets process skip the setup: a run of 200 after a block of 64 leaves 136,
        // so the next two blocks of 64 start at 64 and 128. The 8 samples then left are too few
        // for a fourth.
        steadyRunLeft = static_cast<unsigned> (runLength - m);
    }
    if (! steadyLinesKnown)
        steadyRunLeft = 0; // the next block learns the lines again
    return true;
}

void Cluster::process (float** out, float** in, unsigned n)
{
    // Within the current steady run (as processSteady finds it), short of
    // its last sample (so that no write reaches its window's end): the
    // pointers of the last piece, moved on, without the frame of the rest;
    // one sample as one step. steadyRunLeft is 0 unless the lines are known
    // steady with a kernel and the path on.
    if (n < steadyRunLeft && settingsVersion.load (std::memory_order_acquire) == steadyVersion)
    {
        const unsigned at = steadyRunDone;
        steadyRunDone = at + n;
        steadyRunLeft -= n;
        // The single-sample step is not handed the lines, so their write positions lag behind
        // until giveRunPositions or processWithinRun sets them.
        if (n == 1)
            steadyStep (run, in, out, at);
        else
            processWithinRun (out, in, n, at);
        return;
    }
    processBlock (out, in, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline))
#endif
void Cluster::processWithinRun (float** out, float** in, unsigned n, unsigned at) noexcept
{
    // The ring pointers still refer to the start of the run, so at gives the offset into them,
    // while in and out start at this block.
    steadyKernel ({ run.rings, run.reads, in, out, run.scale, at }, n);
    const uint64_t done = at + n;
    const SteadyLine* lines = steadyLines.data();
    const unsigned channels = numInputs;
    // Needs no wrap: process admits only n < steadyRunLeft, so runStart + done stays below the
    // window.
    for (unsigned c = 0; c < channels; ++c)
        lines[c].line->setWrappedWriteIndex (lines[c].runStart + done);
}

// Writes the position reached in the current run back to the lines. With steadyRunLeft at 0 there
// is nothing to give back: process never uses a run up completely, and processSteady advances the
// lines itself.
void Cluster::giveRunPositions() noexcept
{
    if (steadyRunLeft == 0)
        return;
    const uint64_t done = steadyRunDone;
    const SteadyLine* lines = steadyLines.data();
    const unsigned channels = numInputs;
    for (unsigned c = 0; c < channels; ++c)
        lines[c].line->setWriteIndex (lines[c].runStart + done);
}

void Cluster::processBlock (float** out, float** in, unsigned n)
{
    // Must come first, because both paths below take the write positions from the lines.
    giveRunPositions();
    if (steadyKernel == nullptr || ! steadyPathEnabled)
        steadyLinesKnown = false; // the general path's glides move the lines on
    else if (n > 0 && processSteady (out, in, n))
        return;
    steadyRunLeft = 0; // the general path moves the write positions on
    const unsigned channels = numInputs;
    const unsigned step = static_cast<unsigned> (work.getNumSamples());
    float** w = work.getChannels();
    // A longer block is cut to the size of work; the test of step prevents an endless loop if work
    // holds no samples.
    for (unsigned done = 0; done < n && step > 0;)
    {
        const unsigned m = std::min (step, n - done);
        for (unsigned c = 0; c < channels; ++c)
        {
            inView[c] = in[c] + done;
            outView[c] = out[c] + done;
        }
        // A piece within the shuffler's capacity is mixed in its own buffers and scaled on the way
        // into the delays, which saves a pass; a larger one is mixed into work first.
        if (m <= shuffle.getCapacity())
        {
            // The shuffler's scale is applied as each line is written.
            float* const* mixed = nullptr;
            const float scale = shuffle.mixUnscaled (inView.data(), m, mixed);
            for (unsigned c = 0; c < channels; ++c)
            {
                if (delays->isInletAndOutletConnected (static_cast<int> (c)))
                    delays->getChannel (c).processChannelScaled (outView[c], mixed[c], scale, m);
                else
                    olv::VectorOps::zero (outView[c], m);
            }
        }
        else
        {
            shuffle.process (w, inView.data(), m);
            delays->process (outView.data(), w, m);
        }
        done += m;
    }
}

std::string Cluster::getInletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numInputs)
        return "in tap #" + std::to_string (i + 1);
    return "";
}

std::string Cluster::getOutletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numOutputs)
        return "out tap #" + std::to_string (i + 1);
    return "dumpout";
}

void Cluster::sampleRateChanged (float newRate)
{
    // The delays receive a rate held within 8000 to 384000 Hz.
    if (delays)
        delays->setSampleRate (std::min (std::max (newRate, 8000.0f), 384000.0f));
    noteSettingsChanged();
}

void Cluster::bufferSizeChanged (unsigned newSize)
{
    if (delays)
        delays->setBufferSize (newSize);
    shuffle.setBufferSize (newSize);
    // At least one sample, so that the general path can advance even after a size of 0.
    work.resize (numInputs, std::max (newSize, 1u));
    noteSettingsChanged();
}

void Cluster::clearState()
{
    if (delays)
        delays->clear();
    work.clear();
    shuffle.clear();
    noteSettingsChanged();
}

// Handles delay times and a check of the channel count, which cannot be changed by message. False
// means the message was not accepted.
bool Cluster::processOscMessage (const olv::OSCMessage& m, int&)
{
    if (m.matches ("/delays"))
    {
        const olv::Vector<float> values = m.getFloatArguments();
        if (values.size() != numInputs || values.empty())
            return false;
        // Checks the whole list before applying it, so one bad value rejects the message;
        // setDelays on its own would skip just that value.
        for (float v : values)
            if (! isUsableDelay (v))
                return false;
        setDelays (values, false);
        return true;
    }
    if (m.hasSingleArgument ('u') && m.matches ("/numdelays"))
    {
        const olv::OSCArgument& a = m[0];
        const int64_t v = a.getType() == 'h' ? a.getInt64Value() : static_cast<int64_t> (a.getInt32Value());
        // Succeeds only when the requested count equals the existing one; counts below 1 are
        // treated as 0.
        return (v < 1 ? 0 : v) == static_cast<int64_t> (numInputs);
    }
    return false;
}

// Uses the addresses that processOscMessage reads, with the count ahead of the delays. Since the
// list length must match, the state fits only a cluster with the same number of channels.
olv::OSCBundle Cluster::getState() const
{
    olv::OSCBundle state;
    state.addMessage (olv::OscPatternAddress ("/numdelays"), static_cast<int32_t> (numInputs));
    olv::OSCMessage d ("/delays");
    d.addFloats (getDelays());
    state.addMessage (std::move (d));
    return state;
}

} // namespace Vort
