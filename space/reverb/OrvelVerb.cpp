#include "space/reverb/OrvelVerb.h"

#include "dsp/math/VectorOps.h"
#include "space/geometry/Layouts.h"
#include "space/reverb/EngineMix.h"
#include "space/reverb/OrvelVerbInternal.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
constexpr unsigned maximumCount = 64;
constexpr unsigned initialCount = 6;
constexpr unsigned initialBlock = 512;

Pan::Type pannerTypeFor (unsigned numSpeakers) noexcept
{
    return numSpeakers <= 2 ? Pan::angular : Pan::vbap2d;
}

} // namespace

OrvelVerb::OrvelVerb (unsigned numInternalChannels)
    : olv::AudioProcessorWithOscInAudioInterrupt (initialCount, initialCount),
      numInternals (numInternalChannels),
      early (numInternalChannels, 1),
      cluster (numInternalChannels),
      reverb (numInternalChannels),
      directFilter (initialCount),
      roomFilter (1),
      earlyFilter (2),
      clusterFilter (numInternalChannels),
      filteredSources (initialCount, initialBlock),
      roomBus (1, initialBlock),
      earlyPair (2, initialBlock),
      mix (numInternalChannels, initialBlock),
      earlyTaps (numInternalChannels, initialBlock),
      clusterOutput (numInternalChannels, initialBlock),
      lateOutput (numInternalChannels, initialBlock),
      earlyDelgen (numInternalChannels, 20.0f, 40.0f, 0.5f),
      clusterDelgen (numInternalChannels, 20.0f, 40.0f, 0.5f),
      reverbDelgen (numInternalChannels, 20.0f, 40.0f, 0.5f),
      directDistanceGains (initialCount),
      roomDistanceGains (initialCount),
      sourcePositions (initialCount),
      speakerPositions (initialCount),
      tapGains (numInternalChannels, 1.0f),
      audioTapGains (numInternalChannels, 1.0f),
      inputTable (maximumCount, nullptr),
      outputTable (maximumCount, nullptr),
      tapViews (numInternalChannels, nullptr),
      pending (std::make_unique<Pending> (numInternalChannels, initialCount))
{
    // The derived cluster delays reach their limit plus the generator's
    // smallest span: size the lines for that once, so that no setter ever
    // grows (and clears) a line while audio runs. (The early lines' own
    // allowance already holds the early limit plus that span at every rate.)
    cluster.setMaximumDelay (orvelverb::clusterLimitMs + delgenMinimumSpanMs);
    earlyDelaysMs = early.getTapDelays();
    appliedEarlyDelays = earlyDelaysMs;
    appliedClusterDelays = cluster.getDelays();
    appliedReverbDelays = reverb.getDelays();
    reverb.setAirEnabled (true);
    reportedAirCutoff.store (reverb.getAirFrequency());
    internalScale = std::sqrt (1.0f / static_cast<float> (numInternals));
    pointWorkChannels();
}

OrvelVerb::~OrvelVerb()
{
    diffusePanner.reset();
    earlyPanner.reset();
    directPanner.reset();
}

//==============================================================================
bool OrvelVerb::isConfigurationSupported (unsigned numSources, unsigned numSpeakers, unsigned numInternalChannels)
{
    if (numSources < 1 || numSources > maximumCount || numSpeakers < 1 || numSpeakers > maximumCount)
        return false;
    if (numInternalChannels < 2 || numInternalChannels > 16)
        return false;
    return Pan::isNumberOfSpeakersSupported (pannerTypeFor (numSpeakers), numSpeakers);
}

void OrvelVerb::configure (float rate, unsigned blockSize, unsigned numSources, unsigned numSpeakers)
{
    ScopedEngineLock lock (*this);
    kept.valid = false;
    if (! configured)
    {
        // The counts size fixed tables; counts the engine cannot serve leave it unconfigured.
        if (! isConfigurationSupported (numSources, numSpeakers, numInternals))
            return;

        sourcePositions.resize (numSources);
        speakerPositions.resize (numSpeakers);
        directDistanceGains.resize (numSources);
        roomDistanceGains.resize (numSources);
        tapGains.assign (numInternals, 1.0f);

        const Pan::Type type = pannerTypeFor (numSpeakers);
        directPanner.reset (Pan::createPanner (numSources, numSpeakers, type, Pan::direct));
        earlyPanner.reset (Pan::createPanner (2, numSpeakers, type, Pan::early));
        diffusePanner.reset (Pan::createPanner (numInternals, numSpeakers, type, Pan::diffuse));
        if (directPanner == nullptr || earlyPanner == nullptr || diffusePanner == nullptr)
        {
            diffusePanner.reset();
            earlyPanner.reset();
            directPanner.reset();
            configured = false;
            return;
        }

        speakerPositions = defaultLayout (numSpeakers);
        directPanner->setSpeakersPositions (speakerPositions);
        earlyPanner->setSpeakersPositions (speakerPositions);

        filteredSources.resize (numSources, filteredSources.getNumSamples());
        pointWorkChannels();
        directFilter.setNumChannels (numSources);
        roomFilter.setNumChannels (1);
        earlyFilter.setNumChannels (2);
        clusterFilter.setNumChannels (numInternals);
        for (unsigned f = 0; f < 4; ++f)
            filterOf (f).setParameters (appliedFilters[f], true);

        {
            std::lock_guard<std::mutex> guard (pendingMutex);
            pending->resizeSources (numSources);
        }
        updateTapGains();

        configured = true;
        setNumInputsAndOutputs (numSources, numSpeakers);
        sourceScale = std::sqrt (static_cast<float> (std::min (numInputs, maximumCount)));

        const olv::Point3Array layout = defaultLayout (numSources);
        for (unsigned i = 0; i < numSources; ++i)
            setSourcePosition (i, layout[i]);
    }
    setSampleRate (rate);
    setBufferSize (blockSize);
    clear();
    applyPending (true);
}

bool OrvelVerb::isConfigured() const
{
    return configured;
}

//==============================================================================
unsigned OrvelVerb::getNumInternals() const { return numInternals; }
unsigned OrvelVerb::getNumSources() const { return numInputs; }
unsigned OrvelVerb::getNumSpeakers() const { return numOutputs; }
const OrvelVerb::Parameters& OrvelVerb::getParameters() const { return parameters; }
const olv::Point3Array& OrvelVerb::getSourcePositions() const { return sourcePositions; }
const olv::Point3Array& OrvelVerb::getSpeakersPositions() const { return speakerPositions; }
const olv::Vector<float>& OrvelVerb::getTapGains() const { return tapGains; }
const Pan* OrvelVerb::getDirectPanner() const { return directPanner.get(); }
const Pan* OrvelVerb::getEarlyPanner() const { return earlyPanner.get(); }
const Pan* OrvelVerb::getDiffusePanner() const { return diffusePanner.get(); }
const Early& OrvelVerb::getEarly() const { return early; }
const Cluster& OrvelVerb::getCluster() const { return cluster; }
const Reverb& OrvelVerb::getReverb() const { return reverb; }

//==============================================================================
void OrvelVerb::foldChannels (olv::AudioBuffer<float>& destination, const olv::AudioBuffer<float>& source,
                              float gain)
{
    const unsigned n = static_cast<unsigned> (std::min (destination.getNumSamples(), source.getNumSamples()));
    foldChannelPointers (destination.getChannels(), destination.getNumChannels(),
                         const_cast<olv::AudioBuffer<float>&> (source).getChannels(), source.getNumChannels(), gain,
                         n);
}

void OrvelVerb::foldChannelPointers (float* const* destination, unsigned d, const float* const* source, unsigned m,
                                     float gain, unsigned n) noexcept
{
    if (d == 0 || m == 0)
        return;
    const unsigned written = std::min (d, m);
    const unsigned count = std::max (d, m);
    for (unsigned i = 0; i < count; ++i)
    {
        float* out = destination[i % d];
        const float* in = source[i % m];
        if (i < written)
            olv::VectorOps::multiplyConstant (out, in, gain, n);
        else
            olv::VectorOps::addProductConstant (out, in, gain, n);
    }
}

//==============================================================================
void OrvelVerb::preProcess (float** outputs, float** inputs, unsigned n)
{
    applyPending (false);
    olv::AudioProcessorWithOscInAudioInterrupt::preProcess (outputs, inputs, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline)) // process reaches it by a jump, without a frame of its own
#endif
void OrvelVerb::processSample (float** outputs, float** inputs) noexcept
{
    // processChunk for n = 1 with the kept gains and the shelves skipped: the
    // same operations on each sample in the same order, without the tables
    // and the block loops. (The counts are the configured ones, at most 64.)
    using namespace enginemix;
    const unsigned numSources = numInputs;
    const unsigned numSpeakers = numOutputs;
    float** sources = work.sources;
    float** room = work.room;
    float a = 0.0f;
    for (unsigned s = 0; s < numSources; ++s)
    {
        const float x = inputs[s][0];
        a = a + x * kept.sends[s];
        sources[s][0] = x * kept.directs[s];
    }
    room[0][0] = a;

    const float** taps = tapViews.data();
    float** clustered = work.clustered;
    float** lateChannels = work.late;
    early.processInPlace (taps, work.taps, room, 1);
    cluster.process (clustered, const_cast<float**> (taps), 1);
    reverb.process (lateChannels, clustered, 1);

    for (unsigned j = 0; j < numSpeakers; ++j)
        outputs[j][0] = 0.0f;
    directPanner->processAccumulate (outputs, sources, 1);

    float** pair = work.pair;
    weightAndFoldTaps (pair, taps, audioTapGains.data(), numInternals, kept.early, 1);
    earlyPanner->processAccumulate (outputs, pair, 1);

    float** mixed = work.mixed;
    const float Gc = kept.cluster;
    const float Gr = kept.late;
    if (work.samples == 1)
        mixScaledPair (mixed[0], clustered[0], Gc, lateChannels[0], Gr, numInternals);
    else
        for (unsigned c = 0; c < numInternals; ++c)
            mixed[c][0] = clustered[c][0] * Gc + lateChannels[c][0] * Gr;
    diffusePanner->processAccumulate (outputs, mixed, 1);
}

ORVEL_ENGINEMIX_INLINE void OrvelVerb::processTaken (float** outputs, float** inputs, unsigned n)
{
    // One sample with the gains kept (so the counts are the configured ones)
    // and every shelf a copy: the lean chunk. (A shelf whose kept answer is
    // gone is asked again by processChunk.) Otherwise the host's block in
    // one chunk, without the frame of the pieces.
    if (n == 1 && kept.valid && leanPathsEnabled && directFilter.hasKeptSteadyUnitGain()
        && roomFilter.hasKeptSteadyUnitGain() && earlyFilter.hasKeptSteadyUnitGain()
        && clusterFilter.hasKeptSteadyUnitGain())
        processSample (outputs, inputs);
    else if (n <= work.chunk && configured && numInputs == directDistanceGains.size()
             && numOutputs == directPanner->getNumOutputs())
        processChunk (outputs, inputs, 0, n);
    else
        processPieces (outputs, inputs, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline))
#endif
void OrvelVerb::processAfterPending (float** outputs, float** inputs, unsigned n)
{
    applyPendingChanges (false);
    processTaken (outputs, inputs, n);
}

void OrvelVerb::process (float** outputs, float** inputs, unsigned n)
{
    // applyPending (false) as a tail call: no frame before the path is known.
    if (pendingDirty.load (std::memory_order_acquire))
        processAfterPending (outputs, inputs, n);
    else
        processTaken (outputs, inputs, n);
}

void OrvelVerb::processPieces (float** outputs, float** inputs, unsigned n)
{
    // Counts changed behind configure's back (the base's setNumInputs and
    // setNumOutputs are public) would send the panners past the host's
    // vectors: such blocks are silent.
    const bool countsAsConfigured = configured && numInputs == directDistanceGains.size()
                                    && numOutputs == directPanner->getNumOutputs();
    if (! countsAsConfigured)
    {
        for (unsigned c = 0; c < numOutputs; ++c)
            olv::VectorOps::zero (outputs[c], n);
        return;
    }
    const unsigned chunk = work.chunk;
    for (unsigned offset = 0; offset < n;)
    {
        const unsigned m = std::min (chunk, n - offset);
        processChunk (outputs, inputs, offset, m);
        offset += m;
    }
}

void OrvelVerb::pointWorkChannels() noexcept
{
    work.sources = filteredSources.getChannels();
    work.room = roomBus.getChannels();
    work.taps = earlyTaps.getChannels();
    work.clustered = clusterOutput.getChannels();
    work.late = lateOutput.getChannels();
    work.pair = earlyPair.getChannels();
    work.mixed = mix.getChannels();
    const std::size_t samples = mix.getNumSamples();
    const bool same = clusterOutput.getNumSamples() == samples && lateOutput.getNumSamples() == samples;
    work.samples = same ? static_cast<unsigned> (samples) : 0u;
    work.chunk = std::max (1u, static_cast<unsigned> (roomBus.getNumSamples()));
}

bool OrvelVerb::gainRampsAtRest() const noexcept
{
    const auto atRest = [] (const olv::Ramp& r)
    {
        const float value = r.getCurrentValue();
        const float target = r.getTargetValue();
        uint32_t a, b;
        std::memcpy (&a, &value, sizeof (a));
        std::memcpy (&b, &target, sizeof (b));
        return ! r.isRamping() && a == b;
    };
    for (const olv::Ramp* r : { &directGain, &earlyGain, &clusterGain, &reverbGain })
        if (! atRest (*r))
            return false;
    for (std::size_t i = 0; i < directDistanceGains.size(); ++i)
        if (! atRest (directDistanceGains[i]) || ! atRest (roomDistanceGains[i]))
            return false;
    return true;
}

void OrvelVerb::takeGains (unsigned numSources, unsigned n) noexcept
{
    using namespace enginemix;
    static_assert (maximumCount <= KeptGains::capacity, "a send for every source");
    // Ramps resting on their targets give their targets and stay there (a
    // block steps none of them): the next blocks take the same products
    // until a ramp is touched. (A ramp that ends in this block gives its
    // value before the step: the products hold for this block only.)
    const bool atRest = gainRampsAtRest();
    const float k = internalScale;
    const float s = sourceScale;
    // Each gain is read, then stepped by the block: the block uses the value before the step.
    const float direct = takeBlockGain (directGain, n);
    const float earlyValue = takeBlockGain (earlyGain, n);
    const float clusterValue = takeBlockGain (clusterGain, n);
    const float late = takeBlockGain (reverbGain, n);
    const float Gd = direct * s * k;
    kept.early = earlyValue * k;
    kept.cluster = clusterValue * k;
    kept.late = late * k;
    for (unsigned i = 0; i < numSources; ++i)
        kept.sends[i] = takeBlockGain (roomDistanceGains[i], n);
    for (unsigned i = 0; i < numSources; ++i)
        kept.directs[i] = takeBlockGain (directDistanceGains[i], n) * Gd;
    kept.valid = atRest;
}

void OrvelVerb::processChunk (float** outputs, float** inputs, unsigned offset, unsigned n)
{
    using namespace enginemix;
    const unsigned numSources = std::min (numInputs, maximumCount);
    const unsigned numSpeakers = std::min (numOutputs, maximumCount);
    float** in = inputs;
    float** out = outputs;
    if (offset != 0)
    {
        in = inputTable.data();
        out = outputTable.data();
        for (unsigned i = 0; i < numSources; ++i)
            in[i] = inputs[i] + offset;
        for (unsigned j = 0; j < numSpeakers; ++j)
            out[j] = outputs[j] + offset;
    }

    if (! kept.valid)
        takeGains (numSources, n);
    const float Ge = kept.early;
    const float Gc = kept.cluster;
    const float Gr = kept.late;

    // A shelf that is a copy (flat at unit gain, nothing due) is skipped:
    // the direct path reads the inputs where it would read its copy, the
    // shelves in place have nothing to do.
    const bool skip = leanPathsEnabled;
    float** sources = work.sources;
    const float* const* direct = in;
    if (! (skip && directFilter.isSteadyUnitGainKept()))
    {
        directFilter.process (sources, in, n);
        direct = sources;
    }

    float** room = work.room;
    sumSends (room[0], direct, kept.sends, numSources, n);
    if (! (skip && roomFilter.isSteadyUnitGainKept()))
        roomFilter.process (room, room, n);
    // The direct gains before the outputs are cleared (they may be the inputs).
    for (unsigned i = 0; i < numSources; ++i)
    {
        if (n == 1)
            sources[i][0] = direct[i][0] * kept.directs[i];
        else
            scale (sources[i], direct[i], kept.directs[i], n);
    }

    // The taps are read in place where they lie in one piece of the early
    // lines; the cluster and the pair only read them.
    const float** taps = tapViews.data();
    float** clustered = work.clustered;
    float** lateChannels = work.late;
    early.processInPlace (taps, work.taps, room, n);
    cluster.process (clustered, const_cast<float**> (taps), n);
    reverb.process (lateChannels, clustered, n);

    zeroChannels (out, numSpeakers, n);
    directPanner->processAccumulate (out, sources, n);

    // numInternals is 2..16 once configured.
    float** pair = work.pair;
    weightAndFoldTaps (pair, taps, audioTapGains.data(), numInternals, Ge, n);
    if (! (skip && earlyFilter.isSteadyUnitGainKept()))
        earlyFilter.process (pair, pair, n);
    earlyPanner->processAccumulate (out, pair, n);

    // A chunk that fills the buffers takes each mix as one run over the
    // channels, which lie one after another in an AudioBuffer.
    float** mixed = work.mixed;
    const bool whole = n == work.samples;
    if (whole)
        scale (mixed[0], clustered[0], Gc, numInternals * n);
    else
        scaleChannels (mixed, clustered, Gc, numInternals, n);
    if (! (skip && clusterFilter.isSteadyUnitGainKept()))
        clusterFilter.process (mixed, mixed, n);
    if (whole)
        addScaled (mixed[0], lateChannels[0], Gr, numInternals * n);
    else
        addScaledChannels (mixed, lateChannels, Gr, numInternals, n);
    diffusePanner->processAccumulate (out, mixed, n);
}

//==============================================================================
std::string OrvelVerb::getInletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numInputs)
        return "source #" + std::to_string (i + 1);
    return {};
}

std::string OrvelVerb::getOutletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numOutputs)
        return "speaker #" + std::to_string (i + 1);
    return "dumpout";
}

//==============================================================================
void OrvelVerb::sampleRateChanged (float rate)
{
    kept.valid = false;
    for (size_t i = 0; i < directDistanceGains.size(); ++i)
    {
        roomDistanceGains[i].setSampleRate (rate);
        directDistanceGains[i].setSampleRate (rate);
    }
    directGain.setSampleRate (rate);
    earlyGain.setSampleRate (rate);
    clusterGain.setSampleRate (rate);
    reverbGain.setSampleRate (rate);
    early.setSampleRate (rate);
    cluster.setSampleRate (rate);
    reverb.setSampleRate (rate);
    // The stages' delays are the engine's in ms: at the new rate they are at
    // their lengths at once. (The early and late taps would glide from the
    // old sample counts to the new ones, the cluster lines would keep their
    // old sample counts.)
    early.setDelays (appliedEarlyDelays, true);
    cluster.setDelays (appliedClusterDelays, true);
    reverb.setDelays (appliedReverbDelays, true);
    reverb.updateDecay (true);
    directFilter.setSampleRate (rate);
    earlyFilter.setSampleRate (rate);
    clusterFilter.setSampleRate (rate);
    roomFilter.setSampleRate (rate);
    for (Pan* panner : { directPanner.get(), earlyPanner.get(), diffusePanner.get() })
        if (panner != nullptr)
            panner->setSampleRate (rate);
    reportedAirCutoff.store (reverb.getAirFrequency());
}

void OrvelVerb::bufferSizeChanged (unsigned n)
{
    directFilter.setBufferSize (n);
    roomFilter.setBufferSize (n);
    earlyFilter.setBufferSize (n);
    clusterFilter.setBufferSize (n);
    early.setBufferSize (n);
    cluster.setBufferSize (n);
    reverb.setBufferSize (n);
    for (Pan* panner : { directPanner.get(), earlyPanner.get(), diffusePanner.get() })
        if (panner != nullptr)
            panner->setBufferSize (n);
    // A block size of 0 still leaves one sample to work in (blocks run in pieces).
    const size_t samples = std::max (1u, n);
    // Pointed again even when a resize throws after others moved their storage.
    struct Repoint
    {
        OrvelVerb& engine;
        ~Repoint() { engine.pointWorkChannels(); }
    } repoint { *this };
    for (olv::AudioBuffer<float>* buffer :
         { &earlyTaps, &clusterOutput, &lateOutput, &filteredSources, &roomBus, &earlyPair, &mix })
        buffer->resize (buffer->getNumChannels(), samples);
}

void OrvelVerb::clearState()
{
    early.clear();
    cluster.clear();
    reverb.clear();
    for (Pan* panner : { directPanner.get(), earlyPanner.get(), diffusePanner.get() })
        if (panner != nullptr)
            panner->clear();
    directFilter.clear();
    earlyFilter.clear();
    clusterFilter.clear();
    roomFilter.clear();
}

} // namespace Vort
