#pragma once

#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** A coincident mid/side pair on two outputs: output 0 "mid", output 1
    "side" (see StereoLaws::msGains). Every source is computed at
    construction, so a source straight ahead sounds at once. */
class StereoMSPanning : public AmplitudePanning
{
public:
    /** Allocates. */
    StereoMSPanning (unsigned numInputs, unsigned numOutputs);

    /** "mid", "side", "dumpout" for another output, "" outside them. */
    std::string getOutletDescription (int i) const override;
    bool isTwoDimensional() const override { return false; }

protected:
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;
};
} // namespace Vort
