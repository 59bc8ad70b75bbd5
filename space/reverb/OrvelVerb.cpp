#include "space/reverb/OrvelVerb.h"

namespace Vort
{
struct OrvelVerb::Pending
{
};

OrvelVerb::OrvelVerb (unsigned numInternalChannels)
    : olv::AudioProcessorWithOscInAudioInterrupt (6, 6),
      numInternals (numInternalChannels),
      early (numInternalChannels, 1),
      cluster (numInternalChannels),
      reverb (numInternalChannels),
      directFilter (6),
      roomFilter (1),
      earlyFilter (2),
      clusterFilter (numInternalChannels),
      filteredSources (6, 512),
      roomBus (1, 512),
      earlyPair (2, 512),
      mix (numInternalChannels, 512),
      earlyTaps (numInternalChannels, 512),
      clusterOutput (numInternalChannels, 512),
      lateOutput (numInternalChannels, 512),
      earlyDelgen (numInternalChannels, 20.0f, 40.0f, 0.5f),
      clusterDelgen (numInternalChannels, 20.0f, 40.0f, 0.5f),
      directDistanceGains (6),
      roomDistanceGains (6),
      sourcePositions (6),
      speakerPositions (6),
      tapGains (numInternalChannels, 1.0f),
      pending (std::make_unique<Pending>())
{
    reverb.setAirEnabled (true);
}

OrvelVerb::~OrvelVerb() = default;

bool OrvelVerb::isConfigurationSupported (unsigned, unsigned, unsigned) { return false; }
void OrvelVerb::configure (float, unsigned, unsigned, unsigned) {}
bool OrvelVerb::isConfigured() const { return configured; }

void OrvelVerb::setDirectFilterParameters (const olv::HLShelfParameters&) {}
void OrvelVerb::setRoomFilterParameters (const olv::HLShelfParameters&) {}
void OrvelVerb::setEarlyFilterParameters (const olv::HLShelfParameters&) {}
void OrvelVerb::setClusterFilterParameters (const olv::HLShelfParameters&) {}
void OrvelVerb::setEarlyStart (float) {}
void OrvelVerb::setEarlyEnd (float) {}
void OrvelVerb::setEarlyDistribution (float) {}
void OrvelVerb::setEarlyWidth (float) {}
void OrvelVerb::setEarlyShape (float) {}
void OrvelVerb::setClusterStart (float) {}
void OrvelVerb::setClusterEnd (float) {}
void OrvelVerb::setClusterDistribution (float) {}
void OrvelVerb::setReverbStart (float) {}
void OrvelVerb::setModalDensity (float) {}
void OrvelVerb::setReverbParameters (const Vort::Reverb::DecayParameters&, float) {}
void OrvelVerb::setReverbGain (float) {}
void OrvelVerb::setAirAbsorption (bool) {}
void OrvelVerb::setAirCutoff (float) {}
void OrvelVerb::setInfinite (bool) {}
void OrvelVerb::setSourcePosition (unsigned, const olv::Point3&) {}
void OrvelVerb::setSpeakersPositions (const olv::Point3Array&) {}
void OrvelVerb::completeTransitions() {}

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

void OrvelVerb::foldChannels (olv::AudioBuffer<float>&, const olv::AudioBuffer<float>&, float) {}

void OrvelVerb::preProcess (float** outputs, float** inputs, unsigned n)
{
    olv::AudioProcessorWithOscInAudioInterrupt::preProcess (outputs, inputs, n);
}

void OrvelVerb::process (float** outputs, float**, unsigned n)
{
    for (unsigned c = 0; c < numOutputs; ++c)
        for (unsigned k = 0; k < n; ++k)
            outputs[c][k] = 0.0f;
}

std::string OrvelVerb::getInletDescription (int) const { return {}; }
std::string OrvelVerb::getOutletDescription (int) const { return "dumpout"; }

bool OrvelVerb::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    return processBaseOscMessage (message, origin);
}

olv::OSCBundle OrvelVerb::getState() const
{
    olv::OSCBundle state;
    state.addBundle (getDspState());
    return state;
}

void OrvelVerb::sampleRateChanged (float) {}
void OrvelVerb::bufferSizeChanged (unsigned) {}
void OrvelVerb::clearState() {}

void OrvelVerb::processChunk (float**, float**, unsigned, unsigned) noexcept {}
void OrvelVerb::applyPending() noexcept {}

} // namespace Vort
