#pragma once

#include "space/pan/DbapPanning.h"

namespace Vort
{
/** DBAP in space: distances over x, y and z. The factory starts it on the
    default layout of its count. */
class DbapPanning3D : public DbapPanning
{
public:
    /** Allocates. */
    DbapPanning3D (unsigned numInputs, unsigned numOutputs);
    ~DbapPanning3D() override;

    bool isTwoDimensional() const override { return false; }

protected:
    /** New centroid, then every source. */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;
    void updateAllSources() override;

    friend class VDbapPanning;
};
} // namespace Vort
