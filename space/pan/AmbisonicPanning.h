#pragma once

#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** First-order B-format encoder: 3 outputs (W X Y, horizontal) or 4 (W X Y Z,
    periphonic). X points right (+x), Y to the front (+y), Z up (+z). The
    outputs are ambisonic channels, not loudspeaker feeds: the loudspeaker
    positions play no part. Every source is encoded at its stored position
    when the panner is built. Threads: see Vort::AmplitudePanning. */
class AmbisonicPanning : public AmplitudePanning
{
public:
    /** Allocates; encodes every source at once. */
    AmbisonicPanning (unsigned numInputs, unsigned numOutputs);
    ~AmbisonicPanning() override;

    /** "W", "X", "Y", "Z" below numOutputs; the empty text otherwise. */
    std::string getOutletDescription (int i) const override;
    /** True unless there are 4 outputs. */
    bool isTwoDimensional() const override { return getNumOutputs() != 4; }

protected:
    /** 3 outputs: W = sqrt(1 - 2/3 cos^2 el), X, Y = sqrt(2/3) cos el (cos az,
        sin az); 4 outputs: W = 1/sqrt(3), X, Y, Z = sqrt(2) (cos el cos az,
        cos el sin az, sin el). Any other count writes nothing. */
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;
};
} // namespace Vort
