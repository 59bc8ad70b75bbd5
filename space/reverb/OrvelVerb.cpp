/*
 * Assembles and maintains a reverberation engine: filters and distance gains for the sources,
 * early, cluster and late stages, and three panners that lead to the speakers. The constructor
 * builds the stages for a fixed number of internal channels with provisional source and speaker
 * counts. The first configure call with supported counts then fixes those counts and creates the
 * panners, and later calls change just the rate and block size, clear the state and apply pending
 * settings. Changes of rate and block size are passed on to all stages. The work buffers are
 * reached through a table of raw pointers, which has to be refreshed whenever a buffer is resized.
 */
#include "space/reverb/OrvelVerb.h"

#include "dsp/math/VectorOps.h"
#include "space/geometry/Layouts.h"
#include "space/reverb/OrvelVerbInternal.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
using orvelverb::maximumCount;
// Provisional sizes that let the members be built before configure knows the real counts.
constexpr unsigned initialCount = 6;
constexpr unsigned initialBlock = 512;

// Used both for the support check and for creating the panners, so that the two agree on the type:
// 2 speakers give angular, 3 give vbap2d.
Pan::Type pannerTypeFor (unsigned numSpeakers) noexcept
{
    return numSpeakers <= 2 ? Pan::angular : Pan::vbap2d;
}

} // namespace

// The early stage is built with a single input, so it uses one delay line and its processInPlace
// can hand out views of that line.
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
    // The applied delays are read back from the stages rather than computed again, so they start
    // out equal to what the stages hold. sampleRateChanged later sets these copies again.
    earlyDelaysMs = early.getTapDelays();
    appliedEarlyDelays = earlyDelaysMs;
    appliedClusterDelays = cluster.getDelays();
    appliedReverbDelays = reverb.getDelays();
    reverb.setAirEnabled (true);
    reportedAirCutoff.store (reverb.getAirFrequency());
    // 1 / sqrt (N), which keeps the summed power of N equal, uncorrelated channels at that of one:
    // 0.25 for 16 channels.
    internalScale = std::sqrt (1.0f / static_cast<float> (numInternals));
    pointWorkChannels();
    // All four filters report to the same counter, so one comparison of shelfChanges covers a
    // change in any of them.
    for (unsigned f = 0; f < 4; ++f)
        filterOf (f).alsoCountChangesOn (&shelfChanges);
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
    // Counts of zero and counts beyond the fixed tables are refused before the panner is asked.
    if (numSources < 1 || numSources > maximumCount || numSpeakers < 1 || numSpeakers > maximumCount)
        return false;
    if (numInternalChannels < 2 || numInternalChannels > 16)
        return false;
    return Pan::isNumberOfSpeakersSupported (pannerTypeFor (numSpeakers), numSpeakers);
}

void OrvelVerb::configure (float rate, unsigned blockSize, unsigned numSources, unsigned numSpeakers)
{
    // Held for the whole call, because buffers, panners and counts are replaced together and a
    // block must not see half of them.
    ScopedEngineLock lock (*this);
    dropKeptGains();
    // The counts are taken once. On a configured engine numSources and numSpeakers are ignored,
    // and only the part after this block runs.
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
        // Two sources, because the early taps reach the speakers as a folded pair; the diffuse
        // panner takes one source per internal channel.
        earlyPanner.reset (Pan::createPanner (2, numSpeakers, type, Pan::early));
        diffusePanner.reset (Pan::createPanner (numInternals, numSpeakers, type, Pan::diffuse));
        // The panners exist all together or not at all. If one cannot be created, the others are
        // dropped and the engine stays unconfigured, so a later call can try again.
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
        // The resize may have moved the channel storage, which would leave the work pointers
        // dangling.
        pointWorkChannels();
        directFilter.setNumChannels (numSources);
        roomFilter.setNumChannels (1);
        earlyFilter.setNumChannels (2);
        clusterFilter.setNumChannels (numInternals);
        // The filters have just been given their channel counts, so the current settings are
        // applied to them again, at once.
        for (unsigned f = 0; f < 4; ++f)
            filterOf (f).setParameters (appliedFilters[f], true);

        {
            // The pending settings are shared between threads under this mutex; the inner scope
            // releases it before the work that follows.
            std::lock_guard<std::mutex> guard (pendingMutex);
            pending->resizeSources (numSources);
        }
        updateTapGains();

        configured = true;
        setNumInputsAndOutputs (numSources, numSpeakers);
        // Must come after setNumInputsAndOutputs, which updates numInputs. Four sources give a
        // scale of 2.
        sourceScale = std::sqrt (static_cast<float> (std::min (numInputs, maximumCount)));

        const olv::Point3Array layout = defaultLayout (numSources);
        for (unsigned i = 0; i < numSources; ++i)
            setSourcePosition (i, layout[i]);
    }
    setSampleRate (rate);
    setBufferSize (blockSize);
    clear();
    // Settings still waiting are taken over here instead of at the next preProcess.
    applyPending (true);
}

bool OrvelVerb::isConfigured() const
{
    return configured;
}

//==============================================================================
unsigned OrvelVerb::getNumInternals() const { return numInternals; }
// Before a successful configure this is the provisional count of 6, not a real number of sources;
// the same holds for the speakers.
unsigned OrvelVerb::getNumSources() const { return numInputs; }
unsigned OrvelVerb::getNumSpeakers() const { return numOutputs; }
const OrvelVerb::Parameters& OrvelVerb::getParameters() const { return parameters; }
const olv::Point3Array& OrvelVerb::getSourcePositions() const { return sourcePositions; }
const olv::Point3Array& OrvelVerb::getSpeakersPositions() const { return speakerPositions; }
const olv::Vector<float>& OrvelVerb::getTapGains() const { return tapGains; }
// Null until configure has succeeded, as are the other two panners, so callers have to check.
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
    // The cast is there just to obtain the channel pointers; foldChannelPointers takes the source
    // as const and does not write to it.
    foldChannelPointers (destination.getChannels(), destination.getNumChannels(),
                         const_cast<olv::AudioBuffer<float>&> (source).getChannels(), source.getNumChannels(), gain,
                         n);
}

void OrvelVerb::foldChannelPointers (float* const* destination, unsigned d, const float* const* source, unsigned m,
                                     float gain, unsigned n) noexcept
{
    // Guards the modulo operations below against a zero divisor.
    if (d == 0 || m == 0)
        return;
    const unsigned written = std::min (d, m);
    // The larger side sets the number of passes and the smaller side wraps around: with 2
    // destinations and 6 sources, source 5 meets destination 5 % 2 = 1.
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
    // Done before the base class step, so that the whole block runs with one set of settings.
    applyPending (false);
    olv::AudioProcessorWithOscInAudioInterrupt::preProcess (outputs, inputs, n);
}

// Has to be called after any resize of these buffers, as the table holds raw pointers into their
// storage.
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
    // Stays 0 unless the mix, cluster and late buffers have the same length, so a nonzero value is
    // valid for all three.
    work.samples = same ? static_cast<unsigned> (samples) : 0u;
    // Never 0, so a loop that advances by this many samples always ends.
    work.chunk = std::max (1u, static_cast<unsigned> (roomBus.getNumSamples()));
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
    dropKeptGains();
    // One index serves both arrays because configure resizes them together to the number of
    // sources.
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
    // Follows the delay update, since the gain needed for a given decay time depends on how long
    // each delay is.
    reverb.updateDecay (true);
    directFilter.setSampleRate (rate);
    earlyFilter.setSampleRate (rate);
    clusterFilter.setSampleRate (rate);
    roomFilter.setSampleRate (rate);
    // The panners do not exist before configure has succeeded, yet the rate can already change.
    for (Pan* panner : { directPanner.get(), earlyPanner.get(), diffusePanner.get() })
        if (panner != nullptr)
            panner->setSampleRate (rate);
    // Published again once the reverb has taken the new rate, so that readers do not keep a value
    // from the old one.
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
        // Runs on a normal return as well, and is the only refresh of the table in this method, so
        // the guard has to be declared before the resizes.
        ~Repoint() { engine.pointWorkChannels(); }
    } repoint { *this };
    // Only the length changes; each buffer keeps its channel count, which for filteredSources was
    // set by configure.
    for (olv::AudioBuffer<float>* buffer :
         { &earlyTaps, &clusterOutput, &lateOutput, &filteredSources, &roomBus, &earlyPair, &mix })
        buffer->resize (buffer->getNumChannels(), samples);
}

// Empties signal memory alone: delays, gains, filter settings and positions are not reset here, so
// the engine goes on from silence with the same sound.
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
