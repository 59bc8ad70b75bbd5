/*
 * Brings loudspeakers onto a common sphere with matching delays, turns points and builds floor
 * rectangles. projectOntoSphere takes the largest loudspeaker distance as the radius, passes the
 * line from the origin through each loudspeaker to intersectLineWithSphere and keeps the nearer
 * meeting point. The rotation and corner functions work independently of this, and no state is
 * kept between calls.
 */
#include "dsp/geometry/PlaneGeometry.h"

#include "dsp/math/Matrix3x3.h"

#include <cmath>

namespace olv
{

bool intersectLineWithSphere (const Point3& c, float r, const Point3& p0, const Point3& p1,
                              Point3& q1, Point3& q2) noexcept
{
    const Point3 d = p1 - p0;
    const float a = dot (d, d);
    const float b = 2.0f * dot (p0 - c, d);
    const float k = dot (c, c) + dot (p0, p0) - 2.0f * dot (c, p0) - r * r;
    const float delta = b * b - 4.0f * a * k;

    if (delta < 0.0f)
        return false;

    if (delta == 0.0f)
    {
        const float t = -b / (2.0f * a);
        q1 = q2 = p0 + d * t;
        return true;
    }

    // q1 takes the larger parameter along d, so it is the meeting point further on in the
    // direction from p0 to p1.
    const float s = std::sqrt (delta);
    q1 = p0 + d * ((s - b) / (2.0f * a));
    q2 = p0 + d * ((-b - s) / (2.0f * a));
    return true;
}

void projectOntoSphere (const Point3Array& speakers, float& radius, Point3Array& projected,
                        Vector<float>& delaysMs)
{
    const auto n = speakers.size();

    if (n == 0)
    {
        radius = 0.0f;
        projected.resize (0);
        delaysMs.resize (0);
        return;
    }

    const float R = speakers.getMaxRadius();
    radius = R;
    projected.resize (n);
    delaysMs.resize (n);

    for (size_t i = 0; i < n; ++i)
    {
        const Point3& p = speakers[i];
        delaysMs[i] = 0.0f;
        projected[i] = p;

        // At the origin the line has no direction: the loudspeaker stays.
        if (p == Point3::zero())
            continue;

        Point3 q1, q2;

        if (intersectLineWithSphere (Point3::zero(), R, Point3::zero(), p, q1, q2))
        {
            // For loudspeakers at (0, 1, 0) and (0, 2, 0), R is 2. The first gets q1 = (0, 2, 0)
            // and q2 = (0, -2, 0), so d1 = 1, d2 = 3 and the delay is about 2.91 ms.
            const float d1 = (p - q1).getDistance();
            const float d2 = (p - q2).getDistance();
            projected[i] = d2 >= d1 ? q1 : q2;
            delaysMs[i] = std::fmin (d1, d2) * 1000.0f / kPlaneSpeedOfSound;
        }
    }
}

void rotatePoint (Point3& p, float a1, float a2, float a3) noexcept
{
    Matrix3x3 m;
    rotationMatrixFromYawPitchRoll (m, a3, a2, a1);
    const float v[3] = { p.x, p.y, p.z };
    float out[3];
    m.multiply (out, v);
    p = Point3 (out[0], out[1], out[2]);
}

void makeShoeboxCorners (Point3Array& corners, const Point3& p, const Point3& q) noexcept
{
    // Written as the swap test so that a comparison with NaN keeps A = p.
    const bool swap = p.x >= q.x || q.y >= p.y;
    // Whole points are exchanged, not single coordinates: p = (0, 0) and q = (2, 2) give A = (2,
    // 2), so point 0 can be the corner with the larger x.
    const Point3& A = swap ? q : p;
    const Point3& B = swap ? p : q;
    corners[0] = Point3 (A.x, A.y, 0.0f);
    corners[1] = Point3 (B.x, A.y, 0.0f);
    corners[2] = Point3 (B.x, B.y, 0.0f);
    corners[3] = Point3 (A.x, B.y, 0.0f);
}

Point3* getShoeboxOppositeCorner (Point3Array& corners) noexcept
{
    // Points into the array: writing through it moves this corner alone, and points 1 and 3 keep
    // their coordinates.
    return &corners[2];
}

const Point3* getShoeboxOppositeCorner (const Point3Array& corners) noexcept
{
    return &corners[2];
}

} // namespace olv
