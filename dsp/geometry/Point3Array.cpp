/*
 * Answers distance, plane and polygon questions about a list of points, computing each answer
 * afresh from the stored coordinates. getPlane picks a normal, getFirstAxis takes the direction
 * from point 0 to point 1, and getSecondAxis crosses the two. containsInPlane uses these axes as
 * 2-D coordinates for its crossing count. The order of the points therefore matters: it sets the
 * direction of the normal and the axes, and it defines the edges of the polygon.
 */
#include "dsp/geometry/Point3Array.h"

#include <cmath>

namespace olv
{
namespace
{
float squaredDistance (const Point3& a, const Point3& b) noexcept
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float squaredNorm (const Point3& p) noexcept { return p.x * p.x + p.y * p.y + p.z * p.z; }

// Divides by the norm when it is above 0.000001.
Point3 normalisedIfLong (Point3 p) noexcept
{
    const float n = p.getDistance();
    return n > 0.000001f ? p / n : p;
}

Plane3 makePlane (const Point3& normal, const Point3& through) noexcept
{
    // For a unit normal, d is the signed distance of the plane from the origin.
    return { normal.x, normal.y, normal.z, dot (normal, through) };
}

// The plane of two points: the one holding the line p0 p1 whose normal is as
// close to +z as possible (horizontal for a horizontal line).
Plane3 planeOfTwoPoints (const Point3& p0, const Point3& p1) noexcept
{
    const Point3 a = normalisedIfLong (p1 - p0);
    Point3 w (-a.z, 0.0f, a.x); // a x (0, 1, 0)
    const float wn = w.getDistance();
    // A line along y, or two coincident points, leaves w without length; +z then gives a
    // horizontal plane through p0.
    if (wn < 0.000001f)
        w = Point3 (0.0f, 0.0f, 1.0f);
    else
        w /= wn;
    const Point3 normal = normalisedIfLong (w - a * dot (a, w));
    return makePlane (normal, p0);
}
} // namespace

Point3Array::Point3Array (size_type n) { resize (n); }

Point3Array::Point3Array (const Point3* points, size_type n)
{
    resize (n);
    for (size_type i = 0; i < n; ++i)
        (*this)[i] = points[i];
}

Point3Array::Point3Array (const float* xyz, size_type n)
{
    resize (n);
    for (size_type i = 0; i < n; ++i)
        (*this)[i] = Point3 (xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
}

Point3Array::Point3Array (FourPoints)
{
    static const float xyz[] = { -1, 1, 0, 2, 1, 0, 2, -1, 0, -1, -1, 0 };
    *this = Point3Array (xyz, 4);
}

const Point3Array& Point3Array::emptyArray()
{
    static const Point3Array empty;
    return empty;
}

Point3 Point3Array::getCentroid() const noexcept
{
    if (empty())
        return {};
    Point3 sum;
    for (const auto& p : *this)
        sum += p;
    return sum / static_cast<float> (size());
}

unsigned Point3Array::findNearest (const Point3& position) const noexcept
{
    // An empty array also gives 0, so a caller must check the size before using the result as an
    // index.
    if (size() < 2)
        return 0;
    unsigned best = 0;
    float bestDistance = squaredDistance ((*this)[0], position);
    for (size_type i = 1; i < size(); ++i)
    {
        const float d = squaredDistance ((*this)[i], position);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = static_cast<unsigned> (i);
        }
    }
    return best;
}

float Point3Array::getMaxRadius() const noexcept
{
    float r = 0.0f;
    // fmax passes over a NaN length, so such a point does not affect the radius.
    for (const auto& p : *this)
        r = std::fmax (r, p.getDistance());
    return r;
}

float Point3Array::getMaxDistance (const Point3& position) const noexcept
{
    float largest = 0.0f;
    for (const auto& p : *this)
        largest = std::fmax (largest, (p - position).getDistance());
    return largest;
}

bool Point3Array::isHorizontal (float toleranceDegrees) const noexcept
{
    // The angle is seen from the origin, so sharing one height is not enough: (1, 0, 1) has
    // elevation 45.
    for (const auto& p : *this)
        if (! (std::fabs (p.getElevation()) <= toleranceDegrees))
            return false;
    return true;
}

bool Point3Array::isPlanar (float squaredTolerance) const noexcept
{
    if (empty())
        return false;
    if (size() <= 3)
        return true;
    const Point3& p0 = (*this)[0];
    const Point3 n = cross ((*this)[1] - p0, (*this)[2] - p0);
    // n is not of unit length, so s below is the distance times |n|; scaling the tolerance by
    // |n|^2 avoids a square root. With n = (0, 0, 4), a point 0.5 off the plane gives s * s = 4
    // against a limit of 0.16 for a tolerance of 0.01. Collinear first points make both sides 0,
    // which passes.
    const float limit = squaredTolerance * squaredNorm (n);
    for (size_type i = 3; i < size(); ++i)
    {
        const float s = dot ((*this)[i] - p0, n);
        if (s * s > limit)
            return false;
    }
    return true;
}

Plane3 Point3Array::getPlane() const noexcept
{
    const size_type n = size();
    if (n == 0)
        return {};
    const Point3* p = data();
    if (n == 1)
        return { 0.0f, 1.0f, 0.0f, p[0].y };
    if (n == 3)
    {
        const Point3 c = cross (p[1] - p[0], p[2] - p[0]);
        const float cn = c.getDistance();
        if (cn > 0.0f)
            return makePlane (c / cn, p[0]);
        // Three collinear or coincident points: the two-point rule.
    }
    else if (n > 3)
    {
        // The first triple whose cross product is longer than about 0.0001 decides, so nearly
        // collinear triples are passed over. The default four points give (0, 0, -6) at once,
        // hence the normal (0, 0, -1).
        for (size_type i = 0; i < n; ++i)
            for (size_type j = i + 1; j < n; ++j)
                for (size_type k = j + 1; k < n; ++k)
                {
                    const Point3 c = cross (p[j] - p[i], p[k] - p[i]);
                    if (squaredNorm (c) > 9.9999999e-09f)
                        return makePlane (c / c.getDistance(), p[i]);
                }
    }
    return planeOfTwoPoints (p[0], p[1]);
}

Point3 Point3Array::getFirstAxis() const noexcept
{
    if (size() < 2)
        return { 1.0f, 0.0f, 0.0f };
    const Point3 d = (*this)[1] - (*this)[0];
    if (d == Point3())
        return { 1.0f, 0.0f, 0.0f };
    return normalisedIfLong (d);
}

Point3 Point3Array::getSecondAxis() const noexcept
{
    if (size() < 2)
        return { 0.0f, 1.0f, 0.0f };
    Point3 v = cross (getPlane().getNormal(), getFirstAxis());
    v.normalize();
    return v;
}

Point3 Point3Array::getLastPoint() const noexcept
{
    return empty() ? Point3 (1.0f, 0.0f, 0.0f) : back();
}

bool Point3Array::containsInPlane (const Point3& position, float squaredTolerance) const noexcept
{
    if (size() < 3)
        return false;
    const Point3 u = getFirstAxis();
    const Point3 v = getSecondAxis();
    const Point3 w = cross (u, v);
    const float s = dot ((*this)[0] - position, w);
    if (s * s > squaredTolerance)
        return false;

    // Plane coordinates relative to the position; no vertex exactly on the ray.
    auto reduce = [&] (const Point3& p, float& a, float& b) {
        const Point3 r = p - position;
        a = dot (r, u);
        b = dot (r, v);
        // A vertex is moved to the same side for both edges that share it, so a ray through a
        // vertex does not count it inconsistently.
        if (std::fabs (b) < 0.0001f)
            b = -0.0001f;
    };

    float a0, b0;
    // Starting from the last point includes the closing edge, so the first point need not be
    // repeated at the end.
    reduce (getLastPoint(), a0, b0);
    unsigned crossings = 0;
    for (const auto& p : *this)
    {
        float a1, b1;
        reduce (p, a1, b1);
        if (b0 * b1 < 0.0f)
        {
            if (a0 > 0.0f && a1 > 0.0f)
                ++crossings;
            else if (std::fmax (a0, a1) > 0.0f && b1 - b0 != 0.0f)
            {
                // t is where the edge meets the line of the ray: from (-1, 1) to (3, -1), t = 0.5
                // and the first coordinate there is 1, ahead of the position, so the edge counts.
                const float t = -b0 / (b1 - b0);
                if (t >= 0.0f && t <= 1.0f && a0 + (a1 - a0) * t > 0.0f)
                    ++crossings;
            }
        }
        a0 = a1;
        b0 = b1;
    }
    return (crossings & 1u) != 0;
}
} // namespace olv
