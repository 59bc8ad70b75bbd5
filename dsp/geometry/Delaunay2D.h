#pragma once
// The plane Delaunay triangulation by sorted incremental insertion with
// diagonal edge swaps (the method of the DTRIS2 routine of B. Joe's GEOMPACK).
//
// Conventions of every function here: points and triangles are numbered
// from 1; coordinates are 2n doubles, x then y of each point. The node list
// holds three corners per triangle, counter-clockwise. In the neighbour
// list, entry 3 (t - 1) + e - 1 belongs to the edge of triangle t from its
// corner e to corner e + 1 (corner 3 to corner 1 for e = 3): a positive
// entry is the triangle across that edge; a boundary edge holds
// -(3 s + f - 1), the next boundary edge (edge f of triangle s) in the
// counter-clockwise list around the convex hull.

namespace olv
{
/** Tolerance of the geometric tests: 100 times the double epsilon. */
constexpr double kDelaunayTolerance = 2.220446049250313e-14;

/** Which side of the directed line a -> b the point u lies on, moved by the
    distance dv: +1 right, -1 left, 0 within tol * max(|dx|, |dy|, |dxu|,
    |dyu|, |dv|) of it. */
int sideOfLine (double xu, double yu, double xa, double ya, double xb, double yb, double dv) noexcept;

/** For the quadrilateral p0 p1 p2 p3 (counter-clockwise): +1 when the
    diagonal p0-p2 is the Delaunay one, -1 for p1-p3, 0 when the four
    points lie on one circle (within the tolerance). */
int chooseDiagonal (double x0, double y0, double x1, double y1,
                    double x2, double y2, double x3, double y3) noexcept;

/** Fills permutation (n entries, 1-based point numbers) with the ascending
    order of the points by x, ties by y (heap sort). */
void sortIndexXY (int n, const double* xy, int* permutation) noexcept;

/** Reorders the points in place so that new point i is old point
    permutation[i] (cycles are followed; permutation is restored). */
void permutePoints (int n, const int* permutation, double* xy) noexcept;

/** Replaces the permutation (1-based, n entries) by its inverse. */
void invertPermutation (int n, int* permutation);

/** Walks the boundary from the right-end candidate (rightTri, rightEdge)
    counter-clockwise while (x, y) is right of the next edge; when leftTri
    is 0 also finds the left end by walking clockwise from the right-end
    candidate through the neighbours. Updates the four ends. */
void findVisibleEdges (double x, double y, const double* xy, const int* nodes, const int* neighbours,
                       int& leftTri, int& leftEdge, int& rightTri, int& rightEdge) noexcept;

/** Takes triangles off the stack (stack[0 .. top - 1]) and swaps the edge
    opposite point m while chooseDiagonal asks for it, keeping the boundary
    start (boundaryTri, boundaryEdge) valid. False when the stack would
    hold more than n entries. */
bool swapEdges (int m, int& top, int& boundaryTri, int& boundaryEdge, int n, const double* xy,
                int* nodes, int* neighbours, int* stack) noexcept;

/** Triangulates the n points of xy (2n doubles, restored to their input
    order on return). nodes and neighbours need room for 3 (2n - 2) ints
    each. True on success, with numTriangles set; false when n is below 3,
    two points coincide within the tolerance, all points lie on one line,
    or the swap stack would overflow. Allocates its working arrays. */
bool delaunayTriangulate (int n, double* xy, int& numTriangles, int* nodes, int* neighbours);
} // namespace olv
