#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/multichannel/MultiEqualizer.h"
#include "space/pan/Pan.h"
#include "space/pan/Vbap2DPanning.h"

namespace Vort
{
/** Low-frequency feeds: every source low-passed (RBJ cookbook low-pass,
    125 Hz, Q 0.7), then distributed over the subwoofers with 2-D VBAP (an
    inner Vbap2DPanning over max (numOutputs, 2) outputs); with a single
    output, that output carries the sum of the filtered sources whatever
    their positions. With two or more outputs the loudspeaker positions must
    be given for the VBAP part to pan meaningfully; its setup errors pass to
    the caller.

    Blocks longer than the block size run in pieces (no allocation on the
    audio thread). */
class SubwoofersPanning : public Pan
{
public:
    /** Allocates. */
    SubwoofersPanning (unsigned numInputs, unsigned numOutputs);
    ~SubwoofersPanning() override;

    // audio thread
    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;

    // main thread
    void sampleRateChanged (float rate) override;
    /** Allocates. */
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    /** The ramp time of the VBAP gains, clamped to 0..200 ms. Throws
        "interpolation time is not finite". */
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    bool isTwoDimensional() const override { return true; }

    const Vbap2DPanning& getSubwooferPanner() const noexcept { return subwooferPanner; }

protected:
    void updateSource (unsigned source, const olv::Point3& position, bool immediate) override;
    void updateSpeakers (const olv::Point3Array& speakers) override;

private:
    void run (float** out, float** in, unsigned n, bool accumulate) noexcept;

    olv::MultiEqualizer lowPass;
    Vbap2DPanning subwooferPanner;
    olv::AudioBuffer<float> filtered;
    olv::Vector<float*> inputPieces;
    olv::Vector<float*> filteredPieces;
    olv::Vector<float*> outputPieces;
};
} // namespace Vort
