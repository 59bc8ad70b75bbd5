#pragma once

#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** Three-loudspeaker ("L", "R", "S") and four-loudspeaker ("L", "C", "R",
    "S") surround over the square law (see SquareLaw): the front pair (and
    the centre, split from it) by the square's front corners, the surround
    output by (1 - y) / 2; the square roots of the weights give unit power.
    The front corners follow the azimuths of loudspeakers 0 and 1 (three
    outputs) or 0 and 2 (four); the back corners stay at 180 degrees.
    Starts at -30 and 30 degrees with every source straight ahead, computed
    at once. */
class SurroundPanning : public AmplitudePanning
{
public:
    /** Allocates. */
    SurroundPanning (unsigned numInputs, unsigned numOutputs);
    ~SurroundPanning() override;

    /** "L", "R", "S" or "L", "C", "R", "S"; "dumpout" for another count; ""
        outside the outputs. */
    std::string getOutletDescription (int i) const override;
    bool isTwoDimensional() const override { return false; }
    /** Navigation degrees: front left, front right, back right, back left. */
    const float* getCornerAzimuths() const noexcept { return cornerAzimuths; }

protected:
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    float cornerAzimuths[4] = { -30.0f, 30.0f, 180.0f, 180.0f };
};
} // namespace Vort
