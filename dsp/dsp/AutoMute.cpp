// Connection status and inlet-activity analysis of the automute processors.

#include "dsp/dsp/InletsActivityAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace olv
{
InletsOutletsConnectionsStatus::InletsOutletsConnectionsStatus (unsigned numInlets, unsigned numOutlets)
{
    inletConnected.resize (numInlets);
    outletConnected.resize (numOutlets);
    std::fill (inletConnected.begin(), inletConnected.end(), std::uint16_t (1));
    std::fill (outletConnected.begin(), outletConnected.end(), std::uint16_t (1));
}

InletsOutletsConnectionsStatus::~InletsOutletsConnectionsStatus() = default;

// Both hooks are empty because the base keeps nothing but the flags. InletsActivityAnalyzer
// overrides them to keep its own arrays in step.
void InletsOutletsConnectionsStatus::numInletsChanged (unsigned) {}
void InletsOutletsConnectionsStatus::reset() {}

// The order matters: numInletsChanged sizes the derived arrays before reset fills them. An
// unchanged count returns early and keeps the connection flags and silence counters.
void InletsOutletsConnectionsStatus::setNumInlets (unsigned n)
{
    if (n == inletConnected.size())
        return;
    inletConnected.resize (n);
    numInletsChanged (n);
    std::fill (inletConnected.begin(), inletConnected.end(), std::uint16_t (1));
    reset();
}

// ---------------------------------------------------------------------------
InletsActivityAnalyzer::InletsActivityAnalyzer (unsigned numInlets, unsigned numOutlets)
    : InletsOutletsConnectionsStatus (numInlets, numOutlets)
{
    // Sized here as well, because numInletsChanged is called from setNumInlets and not during
    // construction.
    inletActive.resize (numInlets);
    silentSamples.resize (numInlets);
    std::fill (inletActive.begin(), inletActive.end(), std::uint16_t (1));
}

void InletsActivityAnalyzer::numInletsChanged (unsigned n)
{
    inletActive.resize (n);
    silentSamples.resize (n);
}

void InletsActivityAnalyzer::reset()
{
    std::fill (silentSamples.begin(), silentSamples.end(), std::uint64_t (0));
    std::fill (inletActive.begin(), inletActive.end(), std::uint16_t (1));
}

// The defaults trace as 20 s to 20000, back to 20, then times 44100 to 882000, the initial
// thresholdSamples. The cast drops a fraction of a sample.
void InletsActivityAnalyzer::updateThreshold() noexcept
{
    // In single precision, in this order of operations.
    float samples = attackSeconds * 1000.0f;
    samples = samples * 0.001f;
    samples = samples * sampleRate;
    thresholdSamples = static_cast<std::uint64_t> (samples);
}

void InletsActivityAnalyzer::setAttack (float seconds) noexcept
{
    // A NaN would fail the test below, switch automute on and reach the integer cast in
    // updateThreshold, which has no defined result for it.
    if (std::isnan (seconds) || std::isinf (seconds))
        return;
    if (seconds <= 0.0f)
    {
        active = false;
        return;
    }
    active = true;
    // 0.2 s becomes 1 s and 600 s becomes 500 s.
    attackSeconds = std::min (std::max (seconds, 1.0f), 500.0f);
    updateThreshold();
}

void InletsActivityAnalyzer::setSampleRate (float rate) noexcept
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative rates.
    if (rate == sampleRate || ! (rate > 0.0f) || std::isinf (rate))
        return;
    sampleRate = rate;
    updateThreshold();
}

void InletsActivityAnalyzer::analyse (float** inputs, unsigned n) noexcept
{
    const std::size_t numInlets = inletConnected.size();
    if (! active)
    {
        // With automute off the activity flags mirror the connections, so a disconnected inlet
        // still reads as inactive.
        for (std::size_t i = 0; i < numInlets; ++i)
            inletActive[i] = inletConnected[i] != 0 ? 1 : 0;
        return;
    }

    for (std::size_t i = 0; i < numInlets; ++i)
    {
        // The input pointer of a disconnected inlet is not read, and its silence counter keeps its
        // value.
        if (inletConnected[i] == 0)
        {
            inletActive[i] = 0;
            continue;
        }

        const float* x = inputs[i];
        bool heard = false;
        for (unsigned k = 0; k < n; ++k)
        {
            if (! (x[k] == 0.0f)) // a NaN counts as a sample
            {
                heard = true;
                break;
            }
        }

        if (heard)
        {
            silentSamples[i] = 0;
            inletActive[i] = 1;
        }
        else
            silentSamples[i] += n;

        // At a threshold of 44100 and blocks of 512, 86 silent blocks count 44032 and the inlet
        // stays active; the 87th reaches 44544, is cut to 44100 and marks it inactive. Cutting the
        // counter also keeps long silence from overflowing it.
        if (silentSamples[i] >= thresholdSamples)
        {
            silentSamples[i] = thresholdSamples;
            inletActive[i] = 0;
        }
    }
}

} // namespace olv
