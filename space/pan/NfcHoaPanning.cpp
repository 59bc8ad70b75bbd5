/*
 * Encodes mono sources into ambisonic channels, with each order filtered for the source's
 * distance. NFCHOAPanning holds one NFCHOAPanningOneSource per input, and each block clears the
 * outputs and lets every active, unmuted source add its share. Within a source the input is split
 * into one signal per order, optionally blended with a high-passed copy, then spread by a ramped
 * matrix onto the channels of that order. Position changes arrive through Pan, which stores them
 * and calls updateSource; distance steers the filters and the blend, direction steers the matrix.
 * Settings go to all sources alike, so getters read the first one.
 */
#include "space/pan/NfcHoaPanning.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"
#include "dsp/text/StringHelper.h"
#include "space/pan/AccumulateChannels.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
// Reported only by a panner without sources, where there is no matrix to ask.
constexpr float kDefaultInterpolationMs = 30.0f;

/** The first channel of order n and the channel count of that order. */
void channelsOfOrder (unsigned n, unsigned dimension, unsigned& first, unsigned& count)
{
    // In 2-D, order 0 has one channel and each higher order a pair: n = 2 gives first = 3, count =
    // 2, so channels 3 and 4. In 3-D, order n starts after the n * n channels of the lower orders:
    // n = 2 gives first = 4, count = 5, so channels 4 to 8.
    if (dimension == 2)
    {
        first = n == 0 ? 0 : 2 * n - 1;
        count = n == 0 ? 1 : 2;
    }
    else
    {
        first = n * n;
        count = 2 * n + 1;
    }
}

std::unique_ptr<HOAPanning> makeEncoder (unsigned order, unsigned dimension)
{
    // The channel count is derived from the order, so the encoder's gains line up one to one with
    // the matrix columns.
    const unsigned k = olv::Ambisonics::getNumChannels (order, (int) dimension);
    std::unique_ptr<Pan> p (Pan::createPanner (1, k, dimension == 2 ? Pan::hoa2d : Pan::hoa3d, Pan::direct));
    // The factory returns a base pointer, and a NullPanning when it cannot build the type, so the
    // cast is what detects failure. On the throw, p still owns the object and deletes it.
    auto* hoa = dynamic_cast<HOAPanning*> (p.get());
    if (hoa == nullptr)
        OLV_THROW ("cannot build an NFC-HOA panner for " + olv::StringHelper::toString (k) + " outputs");
    // Ownership moves only after the cast has succeeded; releasing earlier would leak the panner
    // on the throw above.
    p.release();
    return std::unique_ptr<HOAPanning> (hoa);
}
} // namespace

NFCHOAPanningOneSource::NFCHOAPanningOneSource (unsigned orderToUse, unsigned dimensionToUse)
    : olv::AudioProcessorWithOscInAudioInterrupt (1, olv::Ambisonics::getNumChannels (orderToUse, (int) dimensionToUse)),
      order (orderToUse),
      dimension (dimensionToUse),
      scaledInput (1, 1),
      filterBank (orderToUse),
      highPassBank (orderToUse, dimensionToUse),
      encoder (makeEncoder (orderToUse, dimensionToUse)),
      channelMatrix (orderToUse + 1, olv::Ambisonics::getNumChannels (orderToUse, (int) dimensionToUse)),
      channelGains (olv::Ambisonics::getNumChannels (orderToUse, (int) dimensionToUse), 0.0f),
      highPassRamps (orderToUse + 1),
      directRamps (orderToUse + 1),
      outputPointers (olv::Ambisonics::getNumChannels (orderToUse, (int) dimensionToUse), nullptr)
{
    // Everything starts at zero because setPosition later writes only the cells that link an order
    // to its own channels; the other cells keep this zero for good.
    channelMatrix.setGains (0.0f, true);
    // The order buffers have no size from the initialiser list, and scaledInput holds one sample.
    // A size of at least 1 here gives them their working length before the first block.
    setSampleRateAndBufferSize (getSampleRate(), std::max (getBufferSize(), 1u), true);
}

NFCHOAPanningOneSource::~NFCHOAPanningOneSource() = default;

// Each matrix row n receives gains only for its own channels. At order 2 in 2-D the matrix is 3 x
// 5: row 0 feeds channel 0, row 1 feeds 1 and 2, row 2 feeds 3 and 4. The encoder contributes
// direction gains alone; it never processes audio here.
void NFCHOAPanningOneSource::setPosition (const olv::Point3& p, bool immediate)
{
    const float rs = std::sqrt (p.x * p.x + p.y * p.y + p.z * p.z);
    filterBank.setSourceDistance (rs, immediate);
    highPassBank.setRadius (rs, immediate);
    encoder->computeGains (p, channelGains.data(), 0);
    for (unsigned n = 0; n <= order; ++n)
    {
        unsigned first = 0, count = 0;
        channelsOfOrder (n, dimension, first, count);
        for (unsigned c = first; c < first + count; ++c)
            channelMatrix.setGain (n, c, channelGains[c], immediate);
    }
    // Must follow setSourceDistance, because the targets are computed from the distance read back
    // from the filter bank, not from rs.
    updateMixTargets (immediate);
}

void NFCHOAPanningOneSource::setReferenceRadius (float metres, bool immediate)
{
    filterBank.setReferenceRadius (metres, immediate);
    updateMixTargets (immediate);
}

void NFCHOAPanningOneSource::updateMixTargets (bool immediate)
{
    // Both radii come from the filter bank, so the blend matches the values the filters actually
    // hold.
    const float r = static_cast<float> (filterBank.getSourceDistance());
    const float R = static_cast<float> (filterBank.getReferenceRadius());
    // For r = 0.5 and R = 2 the high-passed share is 1 - 0.25 = 0.75 and the direct share 0.25. At
    // r = R the share reaches 0, so there is no jump when a source crosses the reference radius;
    // beyond it the share stays 0.
    highPassShare = R >= r ? 1.0f - r / R : 0.0f;
    highPassRamps.setTarget (highPassShare, immediate);
    directRamps.setTarget (1.0f - highPassShare, immediate);
}

void NFCHOAPanningOneSource::setInterpolationTime (float ms)
{
    // All three take the same time so that direction and blend finish moving together;
    // getInterpolationTime reads the matrix alone and relies on this.
    channelMatrix.setRampTime (ms);
    highPassRamps.setRampTime (ms);
    directRamps.setRampTime (ms);
}

void NFCHOAPanningOneSource::processInto (float** out, const float* in, unsigned n, bool accumulate) noexcept
{
    // scaledInput sets the piece length for all the work buffers, which bufferSizeChanged keeps at
    // one size. With a capacity of 64, a block of 150 runs as 64, 64 and 22. The floor of 1 keeps
    // the loop advancing.
    const unsigned capacity = std::max<unsigned> (1u, (unsigned) scaledInput.getNumSamples());
    const unsigned k = (unsigned) outputPointers.size();
    for (unsigned offset = 0; offset < n; offset += capacity)
    {
        const unsigned m = std::min (capacity, n - offset);
        float* scaled = scaledInput.getChannel (0);
        // The factor 0.25 is undone by the 4.0 after the blend, so the level is unchanged overall.
        for (unsigned i = 0; i < m; ++i)
            scaled[i] = 0.25f * in[offset + i];

        float* scaledPointer[] = { scaled };
        filterBank.process (orderSignals.getChannels(), scaledPointer, m);
        if (isHighPassActive())
        {
            // The high-pass input must be taken before directRamps scales orderSignals in place;
            // in the other order the high-passes would receive a signal already reduced by the
            // direct share.
            highPassRamps.process (highPassInput.getChannels(), orderSignals.getChannels(), m);
            directRamps.process (orderSignals.getChannels(), orderSignals.getChannels(), m);
            highPassBank.process (highPassOutput.getChannels(), highPassInput.getChannels(), m);
            // Adds the filtered share back to the direct one. Order 0 passes its high-pass
            // unchanged, so its two shares add up to the original signal.
            accumulateChannels (orderSignals, highPassOutput, 1.0f, m);
        }
        for (unsigned c = 0; c <= order; ++c)
        {
            float* s = orderSignals.getChannel (c);
            for (unsigned i = 0; i < m; ++i)
                s[i] *= 4.0f;
        }
        // The matrix writes from index 0, so the pointers are moved to the current piece. The
        // vector was sized to K at construction, which keeps this free of allocation.
        for (unsigned c = 0; c < k; ++c)
            outputPointers[c] = out[c] + offset;
        if (accumulate)
            channelMatrix.processAccumulate (outputPointers.data(), orderSignals.getChannels(), m);
        else
            channelMatrix.processReplace (outputPointers.data(), orderSignals.getChannels(), m);
    }
}

void NFCHOAPanningOneSource::process (float** outputs, float** inputs, unsigned n)
{
    if (isInletActive (0))
        processInto (outputs, inputs[0], n, false);
}

void NFCHOAPanningOneSource::sampleRateChanged (float rate)
{
    filterBank.setSampleRate (rate);
    highPassBank.setSampleRate (rate);
    channelMatrix.setSampleRate (rate);
    highPassRamps.setSampleRate (rate);
    directRamps.setSampleRate (rate);
}

void NFCHOAPanningOneSource::bufferSizeChanged (unsigned n)
{
    // The work buffers and processors share this size, since processInto cuts its pieces to fit
    // them all at once.
    const unsigned size = std::max (n, 1u);
    scaledInput.resize (1, size);
    orderSignals.resize (order + 1, size);
    highPassInput.resize (order + 1, size);
    highPassOutput.resize (order + 1, size);
    filterBank.setBufferSize (size);
    highPassBank.setBufferSize (size);
    channelMatrix.setBufferSize (size);
    highPassRamps.setBufferSize (size);
    directRamps.setBufferSize (size);
}

void NFCHOAPanningOneSource::clearState()
{
    scaledInput.clear();
    orderSignals.clear();
    highPassInput.clear();
    highPassOutput.clear();
    filterBank.clearState();
    highPassBank.clearState();
    channelMatrix.clearState();
    highPassRamps.clearState();
    directRamps.clearState();
}

//==============================================================================
int NFCHOAPanning::orderFor (unsigned numOutputs, unsigned dimension) noexcept
{
    // Five channels in 2-D give order 2, and sixteen in 3-D give order 3. The result is signed so
    // that -1 can mark a count that fits no order or exceeds the largest.
    const std::int32_t order = olv::Ambisonics::getOrderFromNumChannels (numOutputs, (int) dimension);
    return (order < 0 || order > (std::int32_t) nfc::largestOrder) ? -1 : order;
}

NFCHOAPanning::NFCHOAPanning (unsigned numInputs, unsigned numOutputs, unsigned dimensionToUse)
    : Pan (numInputs, numOutputs), dimension (dimensionToUse)
{
    const int n = orderFor (numOutputs, dimension);
    // Checked before the cast to unsigned, which would turn -1 into a huge order.
    if (n < 0)
        OLV_THROW ("cannot build an NFC-HOA panner for " + olv::StringHelper::toString (numOutputs) + " outputs");
    order = (unsigned) n;
    sources.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
    {
        if (dimension == 2)
            sources.push_back (std::make_unique<NFCHOAPanning2DOneSource> (order));
        else
            sources.push_back (std::make_unique<NFCHOAPanning3DOneSource> (order));
        // Brings each source to the panner's own rate and block size before its position is set,
        // so the filters are designed for the right rate.
        sources.back()->setSampleRateAndBufferSize (getSampleRate(), std::max (getBufferSize(), 1u), true);
    }
    // Reference radius 1 m and every source at its stored position, both at
    // once, so that a source left at the front is heard as it should from
    // the first block.
    for (unsigned i = 0; i < numInputs; ++i)
    {
        sources[i]->setReferenceRadius (1.0f, true);
        sources[i]->setPosition (sourcePositions[i], true);
    }
}

NFCHOAPanning::~NFCHOAPanning() = default;

void NFCHOAPanning::process (float** out, float** in, unsigned n)
{
    // Sources only add, so the outputs have to be zeroed once before the first of them.
    clearOutputs (out, n);
    processAccumulate (out, in, n);
}

void NFCHOAPanning::processAccumulate (float** out, float** in, unsigned n)
{
    // A skipped source is not run at all, so its filters and ramps stand still until it is heard
    // again.
    for (unsigned i = 0; i < (unsigned) sources.size(); ++i)
        if (isInletActive ((int) i) && ! isSourceMuted (i))
            sources[i]->processInto (out, in[i], n, true);
}

void NFCHOAPanning::sampleRateChanged (float rate)
{
    for (auto& s : sources)
        s->setSampleRate (rate);
}

void NFCHOAPanning::bufferSizeChanged (unsigned n)
{
    for (auto& s : sources)
        s->setBufferSize (std::max (n, 1u));
}

void NFCHOAPanning::clearState()
{
    for (auto& s : sources)
        s->clearState();
}

void NFCHOAPanning::setInterpolationTime (float ms)
{
    // Checked before the lock and the loop, so a refused value leaves every source as it was.
    checkFinite (ms, "interpolation time");
    ScopedEngineLock lock (*this);
    for (auto& s : sources)
        s->setInterpolationTime (ms);
}

float NFCHOAPanning::getInterpolationTime() const
{
    return sources.empty() ? kDefaultInterpolationMs : sources.front()->getInterpolationTime();
}

olv::Ambisonics::Normalization NFCHOAPanning::getNormalization() const
{
    return sources.empty() ? olv::Ambisonics::getDefaultNormalization ((int) dimension)
                           : sources.front()->getEncoder().getNormalization();
}

void NFCHOAPanning::setNormalization (const olv::Ambisonics::Normalization& value)
{
    checkNormalization (value, dimension);
    ScopedEngineLock lock (*this);
    for (unsigned i = 0; i < (unsigned) sources.size(); ++i)
    {
        // Sources already using this normalisation keep their gains and start no new ramp.
        if (sources[i]->getEncoder().getNormalization() == value)
            continue;
        sources[i]->getEncoder().setNormalization (value);
        // The gains in the matrix were computed with the old normalisation, so the stored position
        // is applied again; not immediate, so they ramp to the new values.
        sources[i]->setPosition (sourcePositions[i], false);
    }
}

void NFCHOAPanning::setNfcStagesActive (bool active)
{
    // No lock is needed: each flag is atomic, and processInto reads it once per piece.
    for (auto& s : sources)
        s->setHighPassActive (active);
}

void NFCHOAPanning::setNfcReferenceRadius (float metres)
{
    checkFinite (metres, "nfc reference radius");
    ScopedEngineLock lock (*this);
    for (auto& s : sources)
        s->setReferenceRadius (metres, false);
}

void NFCHOAPanning::setEncodingMode (const olv::String& name)
{
    setEncodingMode (HoaEncodingVector::modeFromString (name));
}

void NFCHOAPanning::setEncodingMode (const HoaEncodingVector::Mode& mode)
{
    ScopedEngineLock lock (*this);
    for (auto& s : sources)
        s->getEncoder().setEncodingMode (mode);
}

void NFCHOAPanning::getInfoLines (std::vector<olv::String>& lines) const
{
    lines.clear();
    // Without sources the lines fall back to a radius of 1 m, high pass off and precise mode.
    const bool any = ! sources.empty();
    const float radius = any ? (float) sources.front()->getFilterBank().getReferenceRadius() : 1.0f;
    const bool highPass = any && sources.front()->isHighPassActive();
    const auto mode = any ? sources.front()->getEncoder().getEncodingMode() : HoaEncodingVector::Mode::precise;
    appendHoaInfoLines (lines, "", order, getNormalization(), true, highPass, radius, mode);
}

std::string NFCHOAPanning::getOutletDescription (int i) const
{
    // Indices are zero-based but shown from one: i = 0 reads "output #1".
    if (i < 0 || i >= (int) getNumOutputs())
        return "dumpout";
    return "output #" + olv::StringHelper::toString (i + 1) + " : "
           + olv::Ambisonics::getChannelName ((unsigned) i, (int) dimension, olv::Ambisonics::ChannelOrdering::ACN,
                                              true);
}

bool NFCHOAPanning::isDesignPending() const noexcept
{
    // One unfinished high-pass in one source is enough to report pending.
    for (const auto& s : sources)
        if (s->getHighPassBank().isDesignPending())
            return true;
    return false;
}

void NFCHOAPanning::updateSource (unsigned source, const olv::Point3& position, bool immediate)
{
    // setSourcePosition has already checked the position, stored it and taken the engine lock.
    sources[source]->setPosition (position, immediate);
}
} // namespace Vort
