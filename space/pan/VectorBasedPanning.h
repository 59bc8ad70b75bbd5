#pragma once

#include "dsp/geometry/VbapTriplets.h"
#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** Vector-base panning in three dimensions: each source on the loudspeaker
    triplet that encloses its direction (olv::VbapTriplets, after Pulkki
    1997); the concrete class normalises the three gains. Only the direction
    of a source counts; a source at the origin is silent.

    A new panner holds the default layout of its count in the triplets,
    unchecked; that layout is horizontal, so every source is silent until a
    three-dimensional setup is given. A planar layout (any of three
    loudspeakers among them) is rejected: updateSpeakers marks the setup
    invalid, keeps the last accepted triplets, silences every source and
    throws "cannot build a 3-D vbap : the loudspeaker setup is planar.". The
    next accepted layout makes it valid again.

    Triangulation and inversion run lazily, at the first gain row or info
    request after a layout change; they reuse their work lists, so a later
    layout of the same count needs no new memory. */
class VectorBasedPanning : public AmplitudePanning
{
public:
    /** Allocates. */
    VectorBasedPanning (unsigned numInputs, unsigned numOutputs);
    ~VectorBasedPanning() override;

    bool isTwoDimensional() const override { return false; }
    /** The two panning lines, then "Triplet #k : a b c " per triplet (all
        numbered from 1), after bringing the triangulation up to date.
        Allocates. */
    void getInfoLines (std::vector<olv::String>& lines) const override;
    /** False while the last layout handed in was rejected. */
    bool isSetupValid() const noexcept { return setupValid; }

    /** Normalises the numOutputs gains of one direction. */
    virtual void normalizeGains (float* gains) = 0;

protected:
    /** Rejects a planar layout (throws), else hands it to the triplets and
        recomputes every source. */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    mutable olv::VbapTriplets triplets;
    bool setupValid = true;

    friend class VDbapPanning;
};
} // namespace Vort
