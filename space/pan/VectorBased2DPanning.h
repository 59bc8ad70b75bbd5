#pragma once

#include "space/pan/AmplitudePanning.h"
#include "space/pan/Vbap2DLaw.h"

namespace Vort
{
/** Vector-base panning in the horizontal plane: each source on the two
    neighbouring loudspeakers of the ring that enclose its direction (see
    Vort::Vbap2DLaw); the concrete class normalises the two coefficients.
    Loudspeaker heights are ignored.

    With more than two loudspeakers a layout is rejected when it is not
    planar or does not surround the listener (the origin): updateSpeakers
    then marks the setup invalid, keeps the last accepted ring, silences
    every source and throws. The next accepted layout makes it valid again.
    The constructors of the concrete classes start on the default layout. */
class VectorBased2DPanning : public AmplitudePanning
{
public:
    using Point2D = Vbap2DLaw::Point2D;
    using Matrix2D = Vbap2DLaw::Matrix2D;

    /** Allocates. */
    VectorBased2DPanning (unsigned numInputs, unsigned numOutputs);
    ~VectorBased2DPanning() override;

    bool isTwoDimensional() const override { return true; }
    /** False while the last layout handed in was rejected. */
    bool isSetupValid() const noexcept { return setupValid; }
    const olv::Vector<Point2D>& getPoints() const noexcept { return points; }
    const olv::Vector<Matrix2D>& getPairs() const noexcept { return pairs; }

    /** Normalises the numOutputs gains of one direction. */
    virtual void normalizeGains (float* gains) = 0;

protected:
    /** Checks, sorts and pairs the ring, then recomputes every source.
        Throws olv::Exception for a rejected layout. Never allocates. */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    olv::Vector<Point2D> points;
    olv::Vector<Matrix2D> pairs;
    olv::Vector<Point2D> candidatePoints;
    olv::Vector<Matrix2D> candidatePairs;
    bool setupValid = true;
};
} // namespace Vort
