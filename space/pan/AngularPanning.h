#pragma once

#include "space/pan/AmplitudePanning.h"
#include "space/pan/AngularLaw.h"

namespace Vort
{
/** The angular law in the horizontal plane: each source between the two
    loudspeakers that surround it in angle, with a cosine/sine law (see
    Vort::AngularLaw). Starts on the default layout of its loudspeaker count.
    Elevation and distance are ignored. */
class AngularPanning : public AmplitudePanning
{
public:
    /** Allocates. */
    AngularPanning (unsigned numInputs, unsigned numOutputs);
    ~AngularPanning() override;

    bool isTwoDimensional() const override { return true; }

protected:
    /** Rebuilds the angle table and recomputes every source; never
        allocates. */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    olv::Vector<AngularLaw::Entry> speakerAngles;
    unsigned numAngles = 0;
};
} // namespace Vort
