#pragma once
// olv::KdTreeHelper::KdTree: nearest and k-nearest searches among a fixed
// set of 3-D points (the k-d tree of Numerical Recipes, third edition).

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"

#include <utility>

namespace olv
{
namespace KdTreeHelper
{
/** A point of DIM floats. */
template <int DIM>
struct NPoint
{
    float x[DIM] = {};
};

/** An axis-aligned box from lo to hi. */
template <int DIM>
struct NBox
{
    float lo[DIM] = {};
    float hi[DIM] = {};

    NBox() = default;
    NBox (const NBox&) = default;
    NBox& operator= (const NBox&) = default;
    virtual ~NBox() = default;
};

/** A node of the tree: its box, parent and children (node indices; left 0
    means a leaf) and the range first..last of the permutation it holds. */
template <int DIM>
struct NBoxNode : NBox<DIM>
{
    int parent = 0;
    int left = 0;
    int right = 0;
    int first = 0;
    int last = 0;
};

/** A balanced tree of boxes built by median splits cycling through x, y, z.

    Distances while searching are squared Euclidean distances in single
    precision. Results are indices in the caller's order. A query whose
    squared distances exceed the float range (coordinates beyond about 1e19)
    finds nothing (-1).

    Thread: not safe for concurrent use (the searches share the tree's own
    stack); a build must not overlap a search. findNearest allocates nothing;
    build allocates; findKNearest allocates its outputs. */
class KdTree
{
public:
    /** An empty tree. */
    KdTree();
    virtual ~KdTree() = default;

    /** Replaces the points and rebuilds the tree. An empty vector changes
        nothing. Throws olv::Exception "k-d tree: point N is not finite" for a
        point with a NaN or infinite coordinate, keeping the previous tree. */
    void build (const Vector<Point3>& points);

    /** Empties the tree: no points, searches find nothing. */
    void clear() noexcept;

    /** Number of points in the tree. */
    unsigned getNumPoints() const noexcept { return static_cast<unsigned> (points.size()); }

    /** Index of the point nearest to the query; -1 when there is none. */
    int findNearest (float x, float y, float z) const noexcept;
    int findNearest (const Point3& query) const noexcept { return findNearest (query.x, query.y, query.z); }

    /** The k nearest points in ascending order of distance, with their
        Euclidean distances; all points when k is at least their number;
        empty outputs for k = 0 or an empty tree. */
    void findKNearest (const Point3& query, unsigned k, Vector<unsigned>& indices, Vector<float>& distances) const;
    /** The same with the caller's work list: allocates nothing once indices,
        distances and work each hold capacity for min (k, getNumPoints())
        entries. */
    void findKNearest (const Point3& query, unsigned k, Vector<unsigned>& indices, Vector<float>& distances,
                       Vector<std::pair<float, unsigned>>& work) const;
    void findKNearest (float x, float y, float z, unsigned k, Vector<unsigned>& indices, Vector<float>& distances) const
    {
        findKNearest (Point3 (x, y, z), k, indices, distances);
    }

private:
    int locateLeaf (const NPoint<3>& q) const noexcept;
    float squaredDistance (unsigned pointIndex, const NPoint<3>& q) const noexcept;
    float squaredDistanceToBox (const NBox<3>& box, const NPoint<3>& q) const noexcept;

    Vector<NPoint<3>> points;
    Vector<NBoxNode<3>> nodes;
    Vector<unsigned> perm;
    Vector<unsigned> inverse;
    bool built = false;
    mutable Vector<int> stack;
};
} // namespace KdTreeHelper
} // namespace olv
