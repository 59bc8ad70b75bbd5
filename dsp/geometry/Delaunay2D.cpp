/*
 * Builds a plane Delaunay triangulation by adding points in x, then y order, so that each new
 * point lies outside the hull made so far. delaunayTriangulate sorts the points, makes a fan of
 * triangles from the first points that are not all in line, then joins each further point to the
 * hull edges facing it and lets swapEdges repair the diagonals. The node and neighbour lists carry
 * the state between these steps, with the hull kept as a linked list of negative neighbour
 * entries. One hull edge ending at the newest point is handed on as the start of the next search.
 */
#include "dsp/geometry/Delaunay2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace olv
{

namespace
{
/** Corner e + 1 of a triangle (corner 1 after corner 3); e from 1 to 3. */
inline int nextCorner (int e) noexcept { return e == 3 ? 1 : e + 1; }
/** Corner e - 1 (corner 3 before corner 1). */
inline int previousCorner (int e) noexcept { return e == 1 ? 3 : e - 1; }

// Takes 1-based t and e, so t = 2, e = 3 is entry 5. The neighbour list has the same layout and is
// read through the same function, with e then naming an edge instead of a corner.
inline int& node (int* nodes, int t, int e) noexcept { return nodes[3 * (t - 1) + e - 1]; }
inline int node (const int* nodes, int t, int e) noexcept { return nodes[3 * (t - 1) + e - 1]; }
inline double px (const double* xy, int p) noexcept { return xy[2 * (p - 1)]; }
inline double py (const double* xy, int p) noexcept { return xy[2 * (p - 1) + 1]; }

/** True when point a comes before point b in the order by x, then y. */
inline bool before (const double* xy, int a, int b) noexcept
{
    // The comparison is exact, without a tolerance, which keeps it a strict order as the heap sort
    // needs.
    return px (xy, a) < px (xy, b) || (px (xy, a) == px (xy, b) && py (xy, a) < py (xy, b));
}

/** Side of point m against the edge (t, e) of the node list. */
int sideOfEdge (double x, double y, const double* xy, const int* nodes, int t, int e) noexcept
{
    // Corners run counter-clockwise, so a triangle lies to the left of its own edges; +1 on a hull
    // edge means that the point sees that edge from outside.
    const int a = node (nodes, t, e);
    const int b = node (nodes, t, nextCorner (e));
    return sideOfLine (x, y, px (xy, a), py (xy, a), px (xy, b), py (xy, b), 0.0);
}

/** Walks from edge ee of triangle tt through neighbours across edges that
    end at point v, to the boundary edge ending there; returns its slot. */
int& boundarySlotEndingAt (int* nodes, int* neighbours, int tt, int ee, int v) noexcept
{
    // Each step crosses into the next triangle around v and picks its edge that ends at v: edge 3
    // when v is corner 1, edge 1 when v is corner 2, else edge 2. v must lie on the hull, or the
    // walk would circle without end.
    while (node (neighbours, tt, ee) > 0)
    {
        tt = node (neighbours, tt, ee);
        ee = node (nodes, tt, 1) == v ? 3 : node (nodes, tt, 2) == v ? 1 : 2;
    }
    return node (neighbours, tt, ee);
}

/** Points the neighbour entry of triangle s that held from at to. */
void replaceNeighbour (int* neighbours, int s, int from, int to) noexcept
{
    for (int e = 1; e <= 3; ++e)
        if (node (neighbours, s, e) == from)
        {
            node (neighbours, s, e) = to;
            return;
        }
}
} // namespace

int sideOfLine (double xu, double yu, double xa, double ya, double xb, double yb, double dv) noexcept
{
    const double dx = xb - xa, dy = yb - ya;
    const double dxu = xu - xa, dyu = yu - ya;
    const double tolabs = kDelaunayTolerance
                        * std::max ({ std::fabs (dx), std::fabs (dy), std::fabs (dxu), std::fabs (dyu), std::fabs (dv) });
    // With dv = 0 this is minus the cross product of b - a and u - a. For a = (0, 0), b = (1, 0),
    // u = (0, 1) it is 0 * 0 - 1 * 1 = -1, so u is on the left.
    const double t = dy * dxu - dx * dyu + dv * std::sqrt (dx * dx + dy * dy);

    if (t > tolabs)
        return 1;
    if (t >= -tolabs)
        return 0;
    return -1;
}

int chooseDiagonal (double x0, double y0, double x1, double y1,
                    double x2, double y2, double x3, double y3) noexcept
{
    const double dx10 = x1 - x0, dy10 = y1 - y0;
    const double dx12 = x1 - x2, dy12 = y1 - y2;
    const double dx30 = x3 - x0, dy30 = y3 - y0;
    const double dx32 = x3 - x2, dy32 = y3 - y2;
    double tola = kDelaunayTolerance * std::max ({ std::fabs (dx10), std::fabs (dy10), std::fabs (dx30), std::fabs (dy30) });
    const double tolb = kDelaunayTolerance * std::max ({ std::fabs (dx12), std::fabs (dy12), std::fabs (dx32), std::fabs (dy32) });
    // ca and cb carry the signs of the cosines of the angles at p0 and p2. Two acute angles sum to
    // less than 180 degrees, which puts p2 outside the circle through p0, p1 and p3, so p1-p3 is
    // right; two obtuse ones call for p0-p2.
    const double ca = dx10 * dx30 + dy10 * dy30;
    const double cb = dx12 * dx32 + dy12 * dy32;

    if (ca > tola && cb > tolb)
        return -1;
    if (ca < -tola && cb < -tolb)
        return 1;

    tola = std::max (tola, tolb);
    // In the mixed cases the sine of the angle sum decides. s is that sine times the four edge
    // lengths, by sin (A + C) = sin A cos C + cos A sin C; it is positive below 180 degrees. For a
    // unit square ca and cb are 0, so s is 0 and neither diagonal is preferred.
    const double s = (dx10 * dy30 - dx30 * dy10) * cb + (dx32 * dy12 - dx12 * dy32) * ca;

    if (s > tola)
        return -1;
    if (s < -tola)
        return 1;
    return 0;
}

void sortIndexXY (int n, const double* xy, int* permutation) noexcept
{
    for (int i = 0; i < n; ++i)
        permutation[i] = i + 1;

    // Heap sort of the point numbers, largest to the end.
    auto siftDown = [&] (int root, int size)
    {
        for (;;)
        {
            int child = 2 * root + 1;
            if (child >= size)
                return;
            // The later of the two children moves up, so that the other one is still in order
            // below its new parent.
            if (child + 1 < size && before (xy, permutation[child], permutation[child + 1]))
                ++child;
            if (! before (xy, permutation[root], permutation[child]))
                return;
            std::swap (permutation[root], permutation[child]);
            root = child;
        }
    };

    // Entries from n / 2 on have no children, so sifting starts at the last one that has: for n =
    // 4 that is entry 1, whose child is entry 3.
    for (int i = n / 2 - 1; i >= 0; --i)
        siftDown (i, n);

    for (int end = n - 1; end > 0; --end)
    {
        std::swap (permutation[0], permutation[end]);
        siftDown (0, end);
    }
}

void permutePoints (int n, const int* permutation, double* xy) noexcept
{
    // Marks visited entries by their sign in a working copy of the
    // permutation kept in the caller's array would change it; the marks go
    // in a local list instead.
    std::vector<char> done ((size_t) n, 0);

    // Each pass follows one cycle. For {2, 3, 1} point 1 is saved, slot 1 takes point 2 and slot 2
    // takes point 3; the source of slot 3 is the start, already overwritten, so it takes the saved
    // copy.
    for (int start = 1; start <= n; ++start)
    {
        if (done[(size_t) start - 1])
            continue;

        const double tx = px (xy, start), ty = py (xy, start);
        int put = start;

        for (;;)
        {
            done[(size_t) put - 1] = 1;
            const int get = permutation[put - 1];

            if (get == start)
            {
                xy[2 * (put - 1)] = tx;
                xy[2 * (put - 1) + 1] = ty;
                break;
            }

            xy[2 * (put - 1)] = px (xy, get);
            xy[2 * (put - 1) + 1] = py (xy, get);
            put = get;
        }
    }
}

void invertPermutation (int n, int* permutation)
{
    std::vector<int> inverse ((size_t) n);

    // For example {3, 1, 2} becomes {2, 3, 1}, and permutePoints with the second undoes
    // permutePoints with the first.
    for (int i = 1; i <= n; ++i)
        inverse[(size_t) permutation[i - 1] - 1] = i;

    std::copy (inverse.begin(), inverse.end(), permutation);
}

void findVisibleEdges (double x, double y, const double* xy, const int* nodes, const int* neighbours,
                       int& leftTri, int& leftEdge, int& rightTri, int& rightEdge) noexcept
{
    const bool leftKnown = leftTri != 0;

    if (! leftKnown)
    {
        leftTri = rightTri;
        leftEdge = rightEdge;
    }

    // The right end: follow the boundary links while the next edge is visible.
    for (;;)
    {
        // A link l unpacks to triangle l / 3 and edge l % 3 + 1, so an entry of -5 means triangle
        // 1, edge 3. The loop leaves the right end on the last visible edge. The point must lie
        // outside the hull, so that some edge is hidden and the loop ends.
        const int l = -node (neighbours, rightTri, rightEdge);
        const int t = l / 3, e = l % 3 + 1;

        if (sideOfEdge (x, y, xy, nodes, t, e) <= 0)
            break;

        rightTri = t;
        rightEdge = e;
    }

    if (leftKnown)
        return;

    // The left end: walk clockwise from edge to edge through the neighbours.
    int t = leftTri, e = leftEdge;

    for (;;)
    {
        // b is the corner where the current edge starts. Hull links run forward only, so the hull
        // edge before it, the one ending at b, is reached by turning through the triangles around
        // b.
        const int b = node (nodes, t, e);
        e = previousCorner (e);

        while (node (neighbours, t, e) > 0)
        {
            t = node (neighbours, t, e);
            e = node (nodes, t, 1) == b ? 3 : node (nodes, t, 2) == b ? 1 : 2;
        }

        if (sideOfEdge (x, y, xy, nodes, t, e) <= 0)
            break;
    }

    // The left end is the hidden edge just before the visible chain, not the first visible one,
    // because the caller has to rewrite the link stored in it.
    leftTri = t;
    leftEdge = e;
}

bool swapEdges (int m, int& top, int& boundaryTri, int& boundaryEdge, int n, const double* xy,
                int* nodes, int* neighbours, int* stack) noexcept
{
    const double x = px (xy, m), y = py (xy, m);

    while (top > 0)
    {
        // Every stacked triangle has m as a corner, so the last case needs no test. e becomes the
        // edge opposite m, which runs from a to b.
        const int t = stack[--top];
        int e, b;

        if (node (nodes, t, 1) == m)      { e = 2; b = node (nodes, t, 3); }
        else if (node (nodes, t, 2) == m) { e = 3; b = node (nodes, t, 1); }
        else                              { e = 1; b = node (nodes, t, 2); }

        const int a = node (nodes, t, e);
        const int u = node (neighbours, t, e);

        if (u <= 0)
            continue;   // the edge opposite m lies on the hull

        int f, c;

        if (node (neighbours, u, 1) == t)      { f = 1; c = node (nodes, u, 3); }
        else if (node (neighbours, u, 2) == t) { f = 2; c = node (nodes, u, 1); }
        else                                   { f = 3; c = node (nodes, u, 2); }

        // The quadrilateral is m, a, c, b, with c the far corner of u, so +1 asks for m-c in place
        // of a-b. On 0, with the four points on one circle, the edge stays; swapping there could
        // go back and forth.
        if (chooseDiagonal (x, y, px (xy, a), py (xy, a), px (xy, c), py (xy, c), px (xy, b), py (xy, b)) != 1)
            continue;

        const int em1 = previousCorner (e), ep1 = nextCorner (e);
        const int fm1 = previousCorner (f), fp1 = nextCorner (f);

        // t turns from (a, b, m) into (a, c, m) and u from (b, a, c) into (b, m, c), one corner
        // overwritten in each. The neighbour r across b-m passes to u and s across a-c passes to
        // t; both are read before their slots are reused.
        node (nodes, t, ep1) = c;
        node (nodes, u, fp1) = m;
        const int r = node (neighbours, t, ep1);
        const int s = node (neighbours, u, fp1);
        node (neighbours, t, ep1) = u;
        node (neighbours, u, fp1) = t;
        node (neighbours, t, e) = s;
        node (neighbours, u, f) = r;

        // The edges now opposite m are b-c in u and a-c in t. These are to be tested next, so each
        // triangle goes back on the stack if it has a neighbour there.
        if (node (neighbours, u, fm1) > 0)
        {
            if (top >= n)
                return false;
            stack[top++] = u;
        }

        if (s > 0)
        {
            replaceNeighbour (neighbours, s, u, t);

            if (top >= n)
                return false;
            stack[top++] = t;
        }
        else
        {
            // Hull edge a-c has moved from u to t. The start edge follows if it was this one, and
            // the hull edge before it, which ends at a, must link to the new owner or the hull
            // list would break.
            if (u == boundaryTri && fp1 == boundaryEdge)
            {
                boundaryTri = t;
                boundaryEdge = e;
            }

            boundarySlotEndingAt (nodes, neighbours, t, em1, a) = -(3 * t + e - 1);
        }

        if (r > 0)
        {
            replaceNeighbour (neighbours, r, t, u);
        }
        else
        {
            // The same for hull edge b-m, which moved from t to u; its predecessor on the hull
            // ends at b.
            if (t == boundaryTri && ep1 == boundaryEdge)
            {
                boundaryTri = u;
                boundaryEdge = f;
            }

            boundarySlotEndingAt (nodes, neighbours, u, fm1, b) = -(3 * u + f - 1);
        }
    }

    return true;
}

bool delaunayTriangulate (int n, double* xy, int& numTriangles, int* nodes, int* neighbours)
{
    // Stays 0 on every false return, when the lists may hold part of a triangulation in the sorted
    // numbering.
    numTriangles = 0;

    if (n < 3)
        return false;

    std::vector<int> permutation ((size_t) n);
    std::vector<int> stack ((size_t) n);

    // Restores the input order of the coordinates whatever the outcome.
    struct Restore
    {
        int n; double* xy; std::vector<int>& permutation;
        ~Restore()
        {
            invertPermutation (n, permutation.data());
            permutePoints (n, permutation.data(), xy);
        }
    };

    sortIndexXY (n, xy, permutation.data());
    permutePoints (n, permutation.data(), xy);
    // Declared after permutation, so it is destroyed first and can still use it. Its destructor
    // turns permutation into the inverse, which must not happen before the corner numbers are
    // translated at the end.
    Restore restore { n, xy, permutation };

    // Neighbours in sorted order must differ in x or in y.
    for (int i = 2; i <= n; ++i)
    {
        bool distinct = false;

        for (int k = 0; k < 2 && ! distinct; ++k)
        {
            const double a = xy[2 * (i - 2) + k], b = xy[2 * (i - 1) + k];
            const double cmax = std::max (std::fabs (a), std::fabs (b));
            // The + 1.0 keeps a margin for coordinates near zero. For 1 and 1 + 1e-14 the margin
            // is about 4.4e-14, more than the difference, so they count as equal in this
            // coordinate.
            distinct = kDelaunayTolerance * (cmax + 1.0) < std::fabs (a - b);
        }

        if (! distinct)
            return false;
    }

    // The first point off the line through points 1 and 2.
    int m1 = 1, m2 = 2, j = 3, lr = 0;

    for (;; ++j)
    {
        if (j > n)
            return false;

        // Points 1 and 2 stay the reference while j advances, so points 3 to j - 1 are on their
        // line when the loop stops.
        lr = sideOfLine (px (xy, j), py (xy, j), px (xy, m1), py (xy, m1), px (xy, m2), py (xy, m2), 0.0);

        if (lr != 0)
            break;
    }

    int m = j;
    // The j - 1 points on the line form j - 2 segments, and each makes a triangle with point j as
    // its apex.
    int count = j - 2;
    int leftTri, leftEdge;

    if (lr == -1)
    {
        // Apex left of the line. For j = 4 the triangles are (1, 2, 4) and (2, 3, 4), sharing edge
        // 2-4, and the hull edges 1-2, 2-3, 3-4 and 4-1 hold the links -6, -7, -5 and -3.
        node (nodes, 1, 1) = m1; node (nodes, 1, 2) = m2; node (nodes, 1, 3) = m;
        node (neighbours, 1, 3) = -3;

        for (int i = 2; i <= count; ++i)
        {
            m1 = m2;
            m2 = i + 1;
            node (nodes, i, 1) = m1; node (nodes, i, 2) = m2; node (nodes, i, 3) = m;
            node (neighbours, i - 1, 1) = -3 * i;
            node (neighbours, i - 1, 2) = i;
            node (neighbours, i, 3) = i - 1;
        }

        node (neighbours, count, 1) = -3 * count - 1;
        node (neighbours, count, 2) = -5;
        leftTri = count;
        leftEdge = 2;
    }
    else
    {
        // Apex right of the line: each segment is taken backwards to keep the corners
        // counter-clockwise, so j = 4 gives (2, 1, 4) and (3, 2, 4). The start edge 1-4 again ends
        // at the apex.
        node (nodes, 1, 1) = m2; node (nodes, 1, 2) = m1; node (nodes, 1, 3) = m;
        node (neighbours, 1, 1) = -4;

        for (int i = 2; i <= count; ++i)
        {
            m1 = m2;
            m2 = i + 1;
            node (nodes, i, 1) = m2; node (nodes, i, 2) = m1; node (nodes, i, 3) = m;
            node (neighbours, i - 1, 3) = i;
            node (neighbours, i, 1) = -3 * i + 3;
            node (neighbours, i, 2) = i - 1;
        }

        node (neighbours, count, 3) = -3 * count;
        node (neighbours, 1, 2) = -3 * count - 2;
        leftTri = 1;
        leftEdge = 2;
    }

    int top = 0;

    for (int i = j + 1; i <= n; ++i)
    {
        m = i;
        const double x = px (xy, m), y = py (xy, m);
        int rightTri, rightEdge;

        // The start edge ends at the previous point, the last in sorted order so far, so the new
        // point sees this edge or the one after it. If it sees this one, the left end is still
        // unknown and leftTri = 0 asks for it; if not, this edge is itself the left end.
        if (sideOfEdge (x, y, xy, nodes, leftTri, leftEdge) > 0)
        {
            rightTri = leftTri;
            rightEdge = leftEdge;
            leftTri = 0;
        }
        else
        {
            const int l = -node (neighbours, leftTri, leftEdge);
            rightTri = l / 3;
            rightEdge = l % 3 + 1;
        }

        findVisibleEdges (x, y, xy, nodes, neighbours, leftTri, leftEdge, rightTri, rightEdge);

        const int first = count + 1;
        int l = -node (neighbours, leftTri, leftEdge);

        for (;;)
        {
            const int t = l / 3, e = l % 3 + 1;
            // Read before the slot is overwritten with the new triangle's number. It leads to the
            // next visible edge, and after the last one to the first hidden edge.
            l = -node (neighbours, t, e);
            const int b = node (nodes, t, e);
            const int a = node (nodes, t, nextCorner (e));

            ++count;
            node (neighbours, t, e) = count;
            // The hull edge runs from b to a, and the new triangle takes it reversed to be
            // counter-clockwise. Its edges 2 and 3 point to the triangles made just before and
            // after it; the two outermost entries are replaced by hull links below.
            node (nodes, count, 1) = a; node (nodes, count, 2) = b; node (nodes, count, 3) = m;
            node (neighbours, count, 1) = t;
            node (neighbours, count, 2) = count - 1;
            node (neighbours, count, 3) = count + 1;

            if (top >= n)
                return false;
            stack[(size_t) top++] = count;

            if (t == rightTri && e == rightEdge)
                break;
        }

        // Splices the two new hull edges in: left end, edge 2 of first into m, edge 3 of count out
        // of m, then the old successor of the right end. With a single visible edge first and
        // count are the same triangle.
        node (neighbours, leftTri, leftEdge) = -3 * first - 1;
        node (neighbours, first, 2) = -3 * count - 2;
        node (neighbours, count, 3) = -l;
        leftTri = first;
        leftEdge = 2;

        if (! swapEdges (m, top, leftTri, leftEdge, n, xy, nodes, neighbours, stack.data()))
            return false;
    }

    // Corner numbers back to the input numbering.
    for (int k = 0; k < 3 * count; ++k)
        nodes[k] = permutation[(size_t) nodes[k] - 1];

    numTriangles = count;
    return true;
}

} // namespace olv
