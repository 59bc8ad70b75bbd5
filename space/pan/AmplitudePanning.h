#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/matrix/SignalMatrix.h"
#include "space/pan/Pan.h"

namespace Vort
{
/** The base of every panner that places a source by gains alone: one gain
    per source and loudspeaker held in an olv::SignalMatrix (input-major: the
    row of source i starts at numOutputs * i) that glides to new gains over
    the interpolation time, a per-source spread, and the gain law
    computeGains of the concrete class.

    Spread: in a two-dimensional panner the spread s (percent, 99 at most
    inside the sums) widens the source over a width of s/100 * 180 degrees
    (the opposite direction weighted s/100, six rotated directions); in a
    three-dimensional one s is an angle in degrees (twelve rotated
    directions). Either way the row keeps the power of the single direction.

    Threads: see Vort::Pan. updateSource writes a target row without
    allocating. */
class AmplitudePanning : public Pan
{
public:
    /** Interpolation time 30 ms. Allocates. */
    AmplitudePanning (unsigned numInputs, unsigned numOutputs);
    ~AmplitudePanning() override;

    // audio thread
    /** Zeroes the connected outputs, then adds every source. */
    void process (float** out, float** in, unsigned n) override;
    /** Adds every source times its current gains into the outputs. */
    void processAccumulate (float** out, float** in, unsigned n) override;

    // main thread
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    /** Also hands the connection flags to the gain matrix. */
    void setConnections (const short* counts) override;
    /** Clamps to 0..200 ms. Throws "interpolation time is not finite". */
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    /** Clamps to 0..100 %; a changed value recomputes the source (ramped).
        Throws "spread is not finite". */
    void setSourceSpread (unsigned source, float percent) override;
    float getSourceSpread (unsigned source) const noexcept { return sourceSpread[source]; }
    bool isAmplitudePanning() const override { return true; }

    /** Sets the loudspeakers to Vort::defaultLayout of numOutputs and calls
        updateSpeakers. Allocates. */
    void applyDefaultLayout();

    /** The target gains, input-major. */
    const olv::Vector<float>& getTargetGains() const noexcept { return gainMatrix.getTargetGains(); }
    const olv::SignalMatrix& getGainMatrix() const noexcept { return gainMatrix; }

protected:
    void updateSource (unsigned source, const olv::Point3& position, bool immediate) override;
    /** The numOutputs gains of one direction into gains; the source index lets
        a law read per-source settings. Never allocates. */
    virtual void computeGains (const olv::Point3& position, float* gains, unsigned source) = 0;

    olv::SignalMatrix gainMatrix;
    olv::Vector<float> sourceSpread;
    olv::Vector<float> directionGains;

private:
    void spread2D (const olv::Point3& p, float* row, unsigned source);
    void spread3D (const olv::Point3& p, float* row, unsigned source);
    void addDirection (const olv::Point3& p, float* row, unsigned source, float weight);

    olv::Vector<float> rowGains;
};
} // namespace Vort
