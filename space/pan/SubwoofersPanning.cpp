/*
 * Low-passes every source and spreads the results over the subwoofers, or sums them when there is
 * one output. Both process methods lead to run, which filters a piece into the scratch buffer and
 * then hands it to the inner panner or the sum. Positions and loudspeakers are passed straight to
 * the inner panner, which holds the gains. The scratch length sets the piece size, so it must
 * never be 0.
 */
#include "space/pan/SubwoofersPanning.h"

#include <algorithm>

namespace Vort
{
namespace
{
constexpr float kCutoffHz = 125.0f;
constexpr float kQ = 0.7f;
constexpr float kMaxInterpolationMs = 200.0f;
} // namespace

// The inner panner gets at least two outputs even when this one has fewer; it is then built but
// not run. The pointer lists are sized here once, so run only fills them in.
SubwoofersPanning::SubwoofersPanning (unsigned numInputs, unsigned numOutputs)
    : Pan (numInputs, numOutputs),
      lowPass (numInputs, 1),
      subwooferPanner (numInputs, std::max (numOutputs, 2u)),
      filtered (numInputs, 512),
      inputPieces (numInputs),
      filteredPieces (numInputs),
      outputPieces (std::max (numOutputs, 2u))
{
    for (unsigned c = 0; c < numInputs; ++c)
    {
        lowPass.setBandType (c, 0, olv::BiquadCookbook::lowpass, false);
        lowPass.setBandQ (c, 0, kQ, false);
        // The cookbook low-pass does not use the gain, so 0 leaves its response alone.
        lowPass.setBandGain (c, 0, 0.0f, false);
        lowPass.setBandFrequency (c, 0, kCutoffHz, false);
    }
}

SubwoofersPanning::~SubwoofersPanning() = default;

void SubwoofersPanning::sampleRateChanged (float rate)
{
    lowPass.setSampleRate (rate);
    subwooferPanner.setSampleRate (rate);
}

void SubwoofersPanning::bufferSizeChanged (unsigned n)
{
    lowPass.setBufferSize (n);
    subwooferPanner.setBufferSize (n);
    // At least one sample, because run steps through the block by this length.
    filtered.resize (getNumInputs(), std::max (n, 1u));
}

// The scratch buffer needs no clearing: run overwrites each piece of it before reading.
void SubwoofersPanning::clearState()
{
    lowPass.clear();
    subwooferPanner.clear();
}

void SubwoofersPanning::setInterpolationTime (float ms)
{
    // Must come before the clamp, since NaN would pass through both max and min. Finite values are
    // limited: 500 becomes 200 and -5 becomes 0.
    checkFinite (ms, "interpolation time");
    subwooferPanner.setInterpolationTime (std::min (std::max (ms, 0.0f), kMaxInterpolationMs));
}

float SubwoofersPanning::getInterpolationTime() const
{
    return subwooferPanner.getInterpolationTime();
}

void SubwoofersPanning::updateSource (unsigned source, const olv::Point3& p, bool immediate)
{
    // With one output the sum ignores positions, so the inner panner is not fed.
    if (getNumOutputs() >= 2)
        subwooferPanner.setSourcePosition (source, p, immediate, false);
}

void SubwoofersPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    if (getNumOutputs() >= 2)
        subwooferPanner.setSpeakersPositions (speakers);
}

//==============================================================================
void SubwoofersPanning::run (float** out, float** in, unsigned n, bool accumulate) noexcept
{
    const unsigned numInputs = getNumInputs(), numOutputs = getNumOutputs();
    if (numOutputs == 0)
        return;
    const unsigned chunk = (unsigned) filtered.getNumSamples();
    for (unsigned start = 0; start < n; start += chunk)
    {
        const unsigned m = std::min (chunk, n - start);
        for (unsigned c = 0; c < numInputs; ++c)
        {
            // The input pointer moves on with start, while the filtered pointer returns to the
            // start of the scratch channel for every piece.
            inputPieces[c] = in[c] + start;
            filteredPieces[c] = filtered.getChannel (c);
        }
        // One call per piece, in time order, because the filters carry their state from piece to
        // piece.
        lowPass.process (filteredPieces.data(), inputPieces.data(), m);

        if (numOutputs < 2)
        {
            float* y = out[0] + start;
            if (! accumulate)
                std::fill (y, y + m, 0.0f);
            // A plain sum without scaling: three filtered sources at 0.5 add up to 1.5.
            for (unsigned c = 0; c < numInputs; ++c)
            {
                const float* x = filteredPieces[c];
                for (unsigned k = 0; k < m; ++k)
                    y[k] += x[k];
            }
            continue;
        }
        for (unsigned j = 0; j < numOutputs; ++j)
            outputPieces[j] = out[j] + start;
        if (accumulate)
            subwooferPanner.processAccumulate (outputPieces.data(), filteredPieces.data(), m);
        else
            subwooferPanner.process (outputPieces.data(), filteredPieces.data(), m);
    }
}

void SubwoofersPanning::process (float** out, float** in, unsigned n)
{
    run (out, in, n, false);
}

void SubwoofersPanning::processAccumulate (float** out, float** in, unsigned n)
{
    run (out, in, n, true);
}
} // namespace Vort
