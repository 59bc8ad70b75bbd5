#pragma once

#include "dsp/dsp/matrix/StaticSignalMatrix.h"
#include "dsp/math/Matrix.h"
#include "space/pan/Pan.h"

namespace Vort
{
/** Spreads decorrelated channels (a diffuse field) over the loudspeakers with
    one fixed matrix that depends only on the two channel counts. Inputs fall
    into four groups (input i in group i mod 4); each loudspeaker takes the
    inputs of one group (of several when there are fewer than four outputs),
    chosen through the shuffler's default loudspeaker permutation so that
    neighbours carry different groups, each at 1/sqrt(inputs feeding it): unit
    power per loudspeaker. Positions, spread and interpolation play no part.

    Thread: built on the main thread (allocates); process and
    processAccumulate on the audio thread, never allocating. */
class DiffusePanning : public Pan
{
public:
    /** Builds the matrix for the two counts, fixed for the panner's life. Allocates. */
    DiffusePanning (unsigned numInputs, unsigned numOutputs);
    ~DiffusePanning() override;

    /** The numInputs x numOutputs gains, computed in single precision: the
        product (A B) K of the group matrix A, the reversed diagonal B (0.5)
        and the loudspeaker selection K from the default permutation, with
        every column scaled to unit norm (an all-zero column stays zero). */
    static olv::Matrix<float> buildMatrix (unsigned numInputs, unsigned numOutputs);

    //==================================================================
    // audio thread

    /** Zeroes the connected outputs, then adds every input with its gain. */
    void process (float** out, float** in, unsigned n) override;
    /** Adds every input with its gain; gains of 0.0001 or less in magnitude are skipped. */
    void processAccumulate (float** out, float** in, unsigned n) override;

    //==================================================================
    // main thread
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;
    bool isTwoDimensional() const override { return false; }
    /** Ignored: the matrix never changes. */
    void setInterpolationTime (float) override {}
    float getInterpolationTime() const override { return 0.0f; }

    /** The gains in use, input-major (input i, output o at i * numOutputs + o). */
    const olv::Vector<float>& getGains() const noexcept { return diffuseMatrix.getGains(); }

protected:
    void updateSource (unsigned, const olv::Point3&, bool) override {}
    void updateSpeakers (const olv::Point3Array&) override {}

private:
    olv::StaticSignalMatrix diffuseMatrix;
};
} // namespace Vort
