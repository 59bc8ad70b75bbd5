#pragma once
// olv::VbapTriplets: loudspeaker triangles for 3-D vector-base amplitude
// panning (triplet selection after Pulkki, "Virtual sound source positioning
// using vector base amplitude panning", JAES 1997) and the gains of a
// direction.

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/math/Matrix3x3.h"

#include <cstdint>

namespace olv
{
/** Divides a 3-D loudspeaker setup into non-overlapping triplets and picks,
    for a direction, the triplet and its three gains.

    The triangulation works on the loudspeakers' unit directions, so the same
    setup gives the same triplets and gains at any radius (or with mixed
    distances); a loudspeaker at the origin joins no triplet. Gains are not
    normalised. A setup of fewer than three loudspeakers, or one in a single
    plane through the origin, has no triplets. At most 65536 loudspeakers.

    Thread: a plain object; setLoudSpeakers and update allocate (update
    reuses its work lists, so a later setup needing no more room allocates
    nothing), computeGains does not. */
class VbapTriplets
{
public:
    /** One loudspeaker triangle: the inverse of the matrix whose columns are
        the three loudspeaker directions, and their indices, ascending. */
    struct Triplet
    {
        Matrix3x3 matrix;
        std::uint16_t speakers[3] = { 0, 0, 0 };
    };

    /** One loudspeaker: its index and position as given. */
    struct LoudSpeaker
    {
        std::uint32_t index = 0;
        Point3 position;
    };

    /** n loudspeakers at the origin, no triplets, dirty, not planar. */
    explicit VbapTriplets (unsigned numLoudSpeakers);
    virtual ~VbapTriplets() = default;

    /** Takes the positions of the n loudspeakers (the first n points), marks
        the triplets for rebuilding and returns whether the whole array is
        planar (Point3Array::isPlanar with 0.0001). Throws olv::Exception
        "vbap triplets: N positions for M loudspeakers" when the array holds
        fewer than n points, changing nothing. */
    bool setLoudSpeakers (const Point3Array& positions);

    /** Rebuilds the triplets and their inverse matrices when dirty. */
    void update();

    /** update, then the number of triplets. */
    unsigned getNumTriplets();

    /** The three loudspeaker indices of triplet i (below getNumTriplets). */
    void getTripletSpeakers (unsigned i, unsigned& a, unsigned& b, unsigned& c) const noexcept;

    /** The triplet with the largest smallest gain for the direction (and no
        more gains below -0.01 than the best so far), its gains with negatives
        clamped to 0, and its loudspeaker indices. All zero without triplets.
        Uses the triplets as they are: call update after a change. */
    void computeGains (const Point3& direction, float gains[3], unsigned speakers[3]) const noexcept;

    /** True when the last positions given were planar. */
    bool isPlanar() const noexcept { return planar; }

    /** The angle between two vectors in radians, never negative; with one
        vector at the origin the magnitude of the other's mathematical azimuth,
        with both 0. */
    static float angleBetween (const Point3& a, const Point3& b) noexcept;

private:
    void triangulate();

    bool dirty = true;
    Vector<Triplet> triplets;
    Vector<LoudSpeaker> loudSpeakers;
    bool planar = false;

    // Work lists of the triangulation, kept so that a later setup of the same
    // size allocates nothing.
    struct Pair { float distance; std::uint32_t first, second; };
    Vector<Point3> workDirections;
    Vector<unsigned char> workUsable;
    Vector<int> workConnections;
    Vector<Triplet> workCandidates;
    Vector<Pair> workPairs;
};
} // namespace olv
