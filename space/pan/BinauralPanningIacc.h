#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/filters/BiquadCascade.h"
#include "dsp/dsp/filters/FadedCascade.h"
#include "space/pan/BinauralPanning.h"

namespace Vort
{
/** The binaural diffuse panner: positions play no part. The sources are
    summed into two channels (sources 0 and 1 always, whatever their state;
    every further active, unmuted source i into channel i mod 2), and the
    interaural coherence of the pair is set by filtering their sum (mid) and
    difference (side) with fixed two-section cascades chosen by the sample
    rate: left = mid + side, right = mid - side.

    process renders only while every inlet and outlet is connected.
    Threads: see Vort::BinauralPanning. */
class BinauralPanningIACC : public BinauralPanning
{
public:
    /** Allocates; the factory builds it with at least two inputs. */
    BinauralPanningIACC (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningIACC() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    void setCrossfadeDuration (float ms) override;
    float getCrossfadeDuration() const override { return midFilter.crossfadeTime; }
    void setCrossfadeType (const olv::Crossfade::Type& t) override;
    olv::Crossfade::Type getCrossfadeType() const override { return midFilter.type; }

    /** The two sections of the mid and side filters at a rate (the 44100 Hz
        row for a rate outside the table). Allocates. */
    static olv::BiquadCascade midCoefficients (float rate);
    static olv::BiquadCascade sideCoefficients (float rate);

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned, const olv::Point3&, bool, bool) override {}

private:
    void renderPiece (float** out, float** in, unsigned offset, unsigned n) noexcept;

    olv::Vector<float> midBuffer;
    olv::FadedCascade midFilter;
    olv::Vector<float> sideBuffer;
    olv::FadedCascade sideFilter;
    olv::AudioBuffer<float> channelSums;
};
} // namespace Vort
