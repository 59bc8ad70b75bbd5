#pragma once

#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** A coincident pair of cardioids at +-45 degrees on two outputs (left,
    right; see StereoLaws::xyGains). Every source is computed at
    construction. */
class StereoXYPanning : public AmplitudePanning
{
public:
    /** Allocates. */
    StereoXYPanning (unsigned numInputs, unsigned numOutputs);

    bool isTwoDimensional() const override { return false; }

protected:
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;
};
} // namespace Vort
