#pragma once

#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** Speaker-placement-corrected amplitude panning (SPCAP) in the horizontal
    plane: every loudspeaker gets the cardioid 0.5 (cos (angle to the
    source) + 1), divided by how crowded its neighbourhood is (0.5 times
    the sum of the cardioids towards every loudspeaker, itself included),
    the row normalised to unit power. Elevation and distance are ignored.
    When every cardioid is 0 (a single loudspeaker opposite the source) each
    loudspeaker gets 1/sqrt (L). Starts on the default layout of its count. */
class SPCAmplitudePanning : public AmplitudePanning
{
public:
    /** Allocates. */
    SPCAmplitudePanning (unsigned numInputs, unsigned numOutputs);
    ~SPCAmplitudePanning() override;

    bool isTwoDimensional() const override { return true; }
    /** The crowding weight of loudspeaker k. */
    float getSpeakerWeight (unsigned k) const noexcept { return speakerWeights[k]; }

protected:
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    olv::Vector<float> speakerAngles;
    olv::Vector<float> speakerWeights;
    olv::Vector<float> rawGains;
    olv::Vector<float> correctedGains;
};
} // namespace Vort
