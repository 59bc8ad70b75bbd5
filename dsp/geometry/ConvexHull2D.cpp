#include "dsp/geometry/ConvexHull2D.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace olv
{
namespace
{
using Entry = ConvexHull2D::Point2D;

// Orientation of b relative to a around the pivot: > 0 when a comes first
// (counterclockwise order seen from the pivot).
float turn (const Entry& a, const Entry& b) noexcept
{
    return (a.x - a.pivotX) * (b.y - a.pivotY) - (b.x - a.pivotX) * (a.y - a.pivotY);
}

float squaredDistanceToPivot (const Entry& e) noexcept
{
    const float dx = e.x - e.pivotX, dy = e.y - e.pivotY;
    return dx * dx + dy * dy;
}
} // namespace

void ConvexHull2D::compute (const Point3Array& points)
{
    input = points;
    const size_t n = input.size();
    work.resize (n);
    hull.resize (0);
    if (n < 2)
    {
        hull = input;
        return;
    }

    for (size_t i = 0; i < n; ++i)
    {
        Entry e;
        e.x = input[i].x;
        e.y = input[i].y;
        e.index = static_cast<std::uint32_t> (i + 1);
        work[i] = e;
    }

    // Pivot: smallest y, then largest x, then the first in input order.
    size_t pivot = 0;
    for (size_t i = 1; i < n; ++i)
        if (work[i].y < work[pivot].y || (work[i].y == work[pivot].y && work[i].x > work[pivot].x))
            pivot = i;
    std::swap (work[0], work[pivot]);
    for (auto& e : work)
    {
        e.pivotX = work[0].x;
        e.pivotY = work[0].y;
        e.pivotZ = 0.0f;
    }

    // Around the pivot by angle, then by distance, then by index: a pure
    // ordering without side effects (a sort may compare an entry with
    // itself). Duplicates of the pivot come first; a stable merge sort stays
    // in bounds even when rounding makes nearly collinear entries compare
    // inconsistently.
    std::stable_sort (work.begin() + 1, work.end(), [] (const Entry& a, const Entry& b) {
        const float da = squaredDistanceToPivot (a), db = squaredDistanceToPivot (b);
        if ((da == 0.0f) != (db == 0.0f))
            return da == 0.0f;
        if (da != 0.0f)
        {
            const float s = turn (a, b);
            if (s != 0.0f)
                return s > 0.0f;
        }
        return std::tie (da, a.index) < std::tie (db, b.index);
    });

    // Per ray from the pivot keep the farthest entry (of equal ones the
    // higher index, which sorts last); duplicates of the pivot lie on every
    // ray and go too, unless nothing follows them.
    size_t kept = 1;
    for (size_t i = 1; i < n; ++i)
    {
        const bool sameRayAsNext = i + 1 < n && turn (work[i], work[i + 1]) == 0.0f;
        if (! sameRayAsNext)
            work[kept++] = work[i];
    }
    work.resize (kept);

    // Scan: a stack of indices into the work list.
    Vector<size_t> stack;
    stack.push_back (0);
    if (kept > 1)
        stack.push_back (1);
    for (size_t i = 2; i < kept;)
    {
        if (stack.size() < 2)
        {
            stack.push_back (i++);
            continue;
        }
        const Entry& a = work[stack[stack.size() - 2]];
        const Entry& b = work[stack.back()];
        const Entry& c = work[i];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0.0f)
            stack.push_back (i++);
        else
            stack.pop_back();
    }

    hull.resize (stack.size());
    for (size_t k = 0; k < stack.size(); ++k)
    {
        const Entry& e = work[stack[stack.size() - 1 - k]];
        hull[k] = Point3 (e.x, e.y, 0.0f);
    }
}

Point3Array ConvexHull2D::computeHull (const Point3Array& points)
{
    ConvexHull2D h;
    h.compute (points);
    return h.getHull();
}

bool ConvexHull2D::contains (const Point3& p) const noexcept
{
    const size_t m = hull.size();
    for (size_t i = 0; i < m; ++i)
    {
        const Point3& a = hull[i];
        const Point3& b = hull[(i + 1) % m];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) > 0.0f)
            return false;
    }
    return true;
}
} // namespace olv
