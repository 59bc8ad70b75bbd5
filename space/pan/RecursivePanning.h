#pragma once

#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** Recursive panning ("panr") over 4 to 8 or 12 loudspeakers: the four-corner
    square law (see SquareLaw), each pair of neighbouring weights split
    recursively into three until every loudspeaker has its weight; the
    square roots give unit power. Outputs run clockwise from front left
    (for 8: front left, front, front right, right, back right, back, back
    left, left). The corners follow four of the loudspeakers' azimuths (for
    12 the circular mean of two neighbours each). Starts at -45, 45, 135 and
    -135 degrees with every source straight ahead, computed at once. */
class RecursivePanning : public AmplitudePanning
{
public:
    /** Allocates. */
    RecursivePanning (unsigned numInputs, unsigned numOutputs);
    ~RecursivePanning() override;

    bool isTwoDimensional() const override { return false; }
    /** Navigation degrees: front left, front right, back right, back left. */
    const float* getCornerAzimuths() const noexcept { return cornerAzimuths; }

protected:
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    float cornerAzimuths[4] = { -45.0f, 45.0f, 135.0f, -135.0f };
};
} // namespace Vort
