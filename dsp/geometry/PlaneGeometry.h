#pragma once
// Small geometric functions of the plane view: lines and spheres, the
// projection of loudspeakers onto the sphere of the farthest one, the
// rotation of a position and the corners of the room rectangle.

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

namespace olv
{
/** Speed of sound of the alignment delays, in m/s. */
constexpr float kPlaneSpeedOfSound = 343.2f;

/** Meets the line through p0 and p1 with the sphere of middle c and radius
    r (metres). With d = p1 - p0, a = |d|^2, b = 2 (p0 - c).d and
    k = |c|^2 + |p0|^2 - 2 c.p0 - r^2: discriminant D = b^2 - 4ak < 0 gives
    false and leaves q1, q2 as they are; D = 0 gives q1 = q2 = p0 - b/(2a) d;
    D > 0 gives q1 = p0 + (sqrt D - b)/(2a) d, q2 = p0 + (-b - sqrt D)/(2a) d.
    Single precision. */
bool intersectLineWithSphere (const Point3& c, float r, const Point3& p0, const Point3& p1,
                              Point3& q1, Point3& q2) noexcept;

/** Projects each loudspeaker along its direction from the origin onto the
    sphere of the farthest one. radius becomes that largest distance R;
    projected and delaysMs are resized to the number of loudspeakers; a
    loudspeaker at distance rho goes to R times its direction with the delay
    (R - rho) * 1000 / 343.2 ms (the nearer meeting point; the first on a tie).
    A loudspeaker at the origin stays there with delay 0. Allocates. */
void projectOntoSphere (const Point3Array& speakers, float& radius, Point3Array& projected,
                        Vector<float>& delaysMs);

/** p becomes M p with M = Rz(a3) Ry(a2) Rx(a1) (radians, right-hand rule). */
void rotatePoint (Point3& p, float a1, float a2, float a3) noexcept;

/** Writes points 0 to 3 of corners (which holds at least four points): with
    A = p, B = q when p.x < q.x and q.y < p.y, else A = q, B = p, the points
    (A.x, A.y), (B.x, A.y), (B.x, B.y), (A.x, B.y), all with z = 0. A comparison with NaN keeps A = p. */
void makeShoeboxCorners (Point3Array& corners, const Point3& p, const Point3& q) noexcept;

/** Point 2 of the corners (at least four points): the corner opposite point 0. */
Point3* getShoeboxOppositeCorner (Point3Array& corners) noexcept;
const Point3* getShoeboxOppositeCorner (const Point3Array& corners) noexcept;
} // namespace olv
