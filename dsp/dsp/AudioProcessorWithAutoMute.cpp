/*
 * Answers the base driver's connection questions from flags held in `analyzer`. Count changes
 * arrive through the inlet and outlet hooks, host connections through `setConnections`, and in
 * each block `analyseInlets` runs before the driver asks whether an outlet is connected.
 */
#include "dsp/dsp/AudioProcessorWithAutoMute.h"

#include <algorithm>

namespace olv
{
// The analyser gets the counts directly, since the base constructor calls no hooks.
AudioProcessorWithAutoMute::AudioProcessorWithAutoMute (unsigned numInputsIn, unsigned numOutputsIn)
    : AudioProcessorBase (numInputsIn, numOutputsIn), analyzer (numInputsIn, numOutputsIn)
{
}

AudioProcessorWithAutoMute::~AudioProcessorWithAutoMute() = default;

bool AudioProcessorWithAutoMute::isAnyOutletConnected() const
{
    return std::any_of (analyzer.outletConnected.begin(), analyzer.outletConnected.end(),
                        [] (std::uint16_t f) { return f != 0; });
}

void AudioProcessorWithAutoMute::setNumInlets (unsigned n)
{
    analyzer.setNumInlets (n);
}

void AudioProcessorWithAutoMute::setNumOutlets (unsigned n)
{
    if (n == analyzer.outletConnected.size())
        return;
    analyzer.outletConnected.resize (n);
    // Old flags are overwritten too: going from 2 outlets flagged {1, 0} to 3 gives {1, 1, 1},
    // until `setConnections` runs again.
    std::fill (analyzer.outletConnected.begin(), analyzer.outletConnected.end(), std::uint16_t (1));
}

void AudioProcessorWithAutoMute::analyseInlets (float** inputs, unsigned n)
{
    // Passed on in each block, so the analyser follows rate changes without a `sampleRateChanged`
    // override.
    analyzer.setSampleRate (sampleRate);
    analyzer.analyse (inputs, n);
}

void AudioProcessorWithAutoMute::setConnections (const short* counts)
{
    ScopedEngineLock lock (*this);
    const std::size_t numInlets = analyzer.inletConnected.size();
    const std::size_t numOutlets = analyzer.outletConnected.size();
    // With 2 inlets and 2 outlets, counts {1, 0, 3, 0} give inlet flags {1, 0} and outlet flags
    // {1, 0}. The table must hold an entry for each flag.
    for (std::size_t i = 0; i < numInlets; ++i)
        analyzer.inletConnected[i] = counts[i] > 0 ? 1 : 0;
    for (std::size_t o = 0; o < numOutlets; ++o)
        analyzer.outletConnected[o] = counts[numInlets + o] > 0 ? 1 : 0;
}

void AudioProcessorWithAutoMute::setAutoMuteActive (bool on)
{
    analyzer.setActive (on);
}

void AudioProcessorWithAutoMute::setAutoMuteAttack (float seconds)
{
    analyzer.setSampleRate (sampleRate);
    analyzer.setAttack (seconds);
}

bool AudioProcessorWithAutoMute::areAllConnected() const
{
    const auto connected = [] (std::uint16_t f) { return f != 0; };
    return std::all_of (analyzer.inletConnected.begin(), analyzer.inletConnected.end(), connected)
           && std::all_of (analyzer.outletConnected.begin(), analyzer.outletConnected.end(), connected);
}

} // namespace olv
