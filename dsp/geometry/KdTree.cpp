/*
 * Builds a balanced k-d tree over 3-D points and answers nearest-neighbour queries with it. build
 * keeps the points in source order and sorts only an index permutation, so a node is a contiguous
 * range of perm and results are source indices. A search first scans a node near the query to get
 * a bound, then walks down from the root, skipping boxes that are no nearer than the bound.
 * Distances stay squared until output. The const searches write to the member stack, so two
 * queries on one tree must not run at the same time.
 */
#include "dsp/geometry/KdTree.h"

#include "dsp/common/Exception.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

namespace olv
{
namespace KdTreeHelper
{
namespace
{
constexpr float BIG = FLT_MAX; // 3.4028235e38
// Serves both the build tasks and the search stack. Searches count from entry 1, and their test
// numTasks + 2 < 50 keeps the highest index at 49.
constexpr int kStackSize = 50;

// Quickselect of the permutation range [l, r] (absolute positions) by the
// coordinate values, so that position k holds the point of that rank.
void select (unsigned* index, const float* value, int l, int r, int k) noexcept
{
    for (;;)
    {
        // With one or two points left, ordering the pair is enough to put rank k in place.
        if (r <= l + 1)
        {
            if (r == l + 1 && value[index[r]] < value[index[l]])
                std::swap (index[l], index[r]);
            return;
        }
        // Ordering entries l, l + 1 and r makes the pivot at l + 1 the median of three. The value
        // at r stops the upward scan and the pivot itself the downward one, so neither loop needs
        // a bounds check.
        const int mid = (l + r) / 2;
        std::swap (index[mid], index[l + 1]);
        if (value[index[l]] > value[index[r]])
            std::swap (index[l], index[r]);
        if (value[index[l + 1]] > value[index[r]])
            std::swap (index[l + 1], index[r]);
        if (value[index[l]] > value[index[l + 1]])
            std::swap (index[l], index[l + 1]);
        int i = l + 1, j = r;
        const unsigned pivotIndex = index[l + 1];
        const float a = value[pivotIndex];
        for (;;)
        {
            do ++i; while (value[index[i]] < a);
            do --j; while (value[index[j]] > a);
            if (j < i)
                break;
            std::swap (index[i], index[j]);
        }
        index[l + 1] = index[j];
        index[j] = pivotIndex;
        // The pivot now sits at its final rank j, and the side without k is dropped. When j equals
        // k both bounds move, l passes r and the next round returns.
        if (j >= k)
            r = j - 1;
        if (j <= k)
            l = i;
    }
}

// Restores the max-heap on distance after its top was replaced.
void siftDown (float* heap, unsigned* idx, int count) noexcept
{
    // Larger children move up into the hole until the new value fits; the children of entry j are
    // 2j + 1 and 2j + 2. Replacing the top of {9, 7, 8} by 3 lifts the 8 and gives {8, 7, 3}.
    const int n = count - 1;
    const float a = heap[0];
    const unsigned ia = idx[0];
    int jold = 0, j = 1;
    while (j <= n)
    {
        if (j < n && heap[j] < heap[j + 1])
            ++j;
        if (a >= heap[j])
            break;
        heap[jold] = heap[j];
        idx[jold] = idx[j];
        jold = j;
        j = 2 * j + 1;
    }
    heap[jold] = a;
    idx[jold] = ia;
}
} // namespace

KdTree::KdTree()
{
    stack.resize (kStackSize);
}

void KdTree::clear() noexcept
{
    points.releaseStorage();
    nodes.releaseStorage();
    perm.releaseStorage();
    inverse.releaseStorage();
    built = false;
}

void KdTree::build (const Vector<Point3>& source)
{
    const size_t n = source.size();
    // An empty source changes nothing, so a tree built earlier stays in use.
    if (n == 0)
        return;
    // select relies on ordered values, and a NaN compares false with everything.
    for (size_t i = 0; i < n; ++i)
        if (! source[i].isFinite())
            OLV_THROW ("k-d tree: point " + std::to_string (i) + " is not finite");
    // Keeps 2 * count, and with it every node index, within int.
    if (n > static_cast<size_t> (INT32_MAX / 2))
        OLV_THROW ("k-d tree: too many points");

    // Everything is built aside first, so that a failed allocation keeps the
    // previous tree.
    const int count = static_cast<int> (n);
    Vector<NPoint<3>> newPoints (n);
    Vector<unsigned> newPerm (n);
    for (size_t i = 0; i < n; ++i)
    {
        newPoints[i].x[0] = source[i].x;
        newPoints[i].x[1] = source[i].y;
        newPoints[i].x[2] = source[i].z;
        newPerm[i] = static_cast<unsigned> (i);
    }

    // m becomes the smallest power of two above count. For 5 points m is 8 and min (8, 10 - 4) - 1
    // gives 5 nodes: the root, its parts of 3 and 2 points, and the two parts of the 3.
    long long m = 1;
    while (m < count + 1)
        m *= 2;
    const int numNodes = static_cast<int> (std::max (3LL, std::min (m, 2LL * count - m / 2) - 1));
    Vector<NBoxNode<3>> newNodes (static_cast<size_t> (numNodes));

    // Values are grouped by dimension, point i along d at d * n + i, so that select can treat one
    // dimension as a plain array indexed by point.
    Vector<float> coords (3 * n);
    for (size_t i = 0; i < n; ++i)
        for (int d = 0; d < 3; ++d)
            coords[static_cast<size_t> (d) * n + i] = newPoints[i].x[d];

    NBoxNode<3>& root = newNodes[0];
    // The root box spans the float range and its descendants narrow it only at the splits, so the
    // boxes cover space without gaps and are not fitted to the points.
    for (int d = 0; d < 3; ++d)
    {
        root.lo[d] = -BIG;
        root.hi[d] = BIG;
    }
    root.first = 0;
    root.last = count - 1;
    int nextNode = 1;

    // Task stack of (node, dimension); depth stays below log2(n) + 2.
    std::pair<int, int> tasks[kStackSize];
    int numTasks = 0;
    tasks[numTasks++] = { 0, 0 };
    while (numTasks > 0)
    {
        const auto [t, d] = tasks[--numTasks];
        const int first = newNodes[static_cast<size_t> (t)].first;
        const int last = newNodes[static_cast<size_t> (t)].last;
        const int size = last - first + 1;
        const int h = (last - first) / 2;

        // The median of this node's own range: rank h counted from first.
        select (newPerm.data(), coords.data() + static_cast<size_t> (d) * n, first, last, first + h);
        const float v = coords[static_cast<size_t> (d) * n + newPerm[static_cast<size_t> (first + h)]];

        // For one or two points numNodes is 2, so the loop ends here at once and the root stays
        // the only leaf.
        if (nextNode + 2 > numNodes)
            break; // cannot happen with the node count above
        const int leftIndex = nextNode++;
        const int rightIndex = nextNode++;
        NBoxNode<3>& parent = newNodes[static_cast<size_t> (t)];
        NBoxNode<3>& left = newNodes[static_cast<size_t> (leftIndex)];
        NBoxNode<3>& right = newNodes[static_cast<size_t> (rightIndex)];
        for (int k = 0; k < 3; ++k)
        {
            left.lo[k] = right.lo[k] = parent.lo[k];
            left.hi[k] = right.hi[k] = parent.hi[k];
        }
        // The two boxes touch at the median value. Points equal to it along d may fall on either
        // side, and both closed boxes contain them.
        left.hi[d] = v;
        right.lo[d] = v;
        left.parent = right.parent = t;
        // The median goes to the left child, which gets h + 1 points against size - h - 1 on the
        // right: 5 points split into 3 and 2.
        left.first = first;
        left.last = first + h;
        right.first = first + h + 1;
        right.last = last;
        parent.left = leftIndex;
        parent.right = rightIndex;

        const int next = (d + 1) % 3;
        // Both tests amount to a child size of at least 3, so a leaf holds one or two points.
        if (h > 1 && numTasks < kStackSize)
            tasks[numTasks++] = { leftIndex, next };
        if (size - h > 3 && numTasks < kStackSize)
            tasks[numTasks++] = { rightIndex, next };
    }

    // Maps a source index back to its position in perm.
    Vector<unsigned> newInverse (n);
    for (size_t i = 0; i < n; ++i)
        newInverse[newPerm[i]] = static_cast<unsigned> (i);

    points.swap (newPoints);
    nodes.swap (newNodes);
    perm.swap (newPerm);
    inverse.swap (newInverse);
    built = true;
}

float KdTree::squaredDistance (unsigned pointIndex, const NPoint<3>& q) const noexcept
{
    const NPoint<3>& p = points[pointIndex];
    float s = 0.0f;
    for (int d = 0; d < 3; ++d)
    {
        const float diff = p.x[d] - q.x[d];
        s += diff * diff;
    }
    return s;
}

float KdTree::squaredDistanceToBox (const NBox<3>& box, const NPoint<3>& q) const noexcept
{
    // Sums only the axes on which q is outside the box, giving 0 inside and otherwise a lower
    // bound for every point in it. A box from 0 to 1 in x and q at x = 3, inside on the other
    // axes, give 4.
    float s = 0.0f;
    for (int d = 0; d < 3; ++d)
    {
        if (q.x[d] < box.lo[d])
        {
            const float diff = q.x[d] - box.lo[d];
            s += diff * diff;
        }
        if (q.x[d] > box.hi[d])
        {
            const float diff = q.x[d] - box.hi[d];
            s += diff * diff;
        }
    }
    return s;
}

int KdTree::locateLeaf (const NPoint<3>& q) const noexcept
{
    // Nodes do not store their split dimension; it is counted along with the depth and must cycle
    // from 0 as in build. A left of 0 marks a leaf, since node 0 is the root and never a child.
    int node = 0, d = 0;
    while (nodes[static_cast<size_t> (node)].left != 0)
    {
        const int left = nodes[static_cast<size_t> (node)].left;
        node = q.x[d] <= nodes[static_cast<size_t> (left)].hi[d] ? left : nodes[static_cast<size_t> (node)].right;
        d = (d + 1) % 3;
    }
    return node;
}

int KdTree::findNearest (float x, float y, float z) const noexcept
{
    if (! built || points.empty())
        return -1;
    const NPoint<3> q { { x, y, z } };
    float best = BIG;
    int result = -1;
    auto scan = [&] (const NBoxNode<3>& node) {
        for (int i = node.first; i <= node.last; ++i)
        {
            const unsigned p = perm[static_cast<size_t> (i)];
            const float d = squaredDistance (p, q);
            // If no squared distance is below BIG, as for a NaN query or one that overflows to
            // infinity, result stays -1.
            if (d < best)
            {
                best = d;
                result = static_cast<int> (p);
            }
        }
    };
    // The query's own leaf gives a small bound before the walk starts. The walk may scan it again
    // without effect, as only a strictly smaller distance replaces best.
    scan (nodes[static_cast<size_t> (locateLeaf (q))]);

    int* task = stack.data();
    int numTasks = 1;
    task[1] = 0;
    while (numTasks > 0)
    {
        const int k = task[numTasks--];
        const NBoxNode<3>& node = nodes[static_cast<size_t> (k)];
        if (squaredDistanceToBox (node, q) < best)
        {
            // A node's points are contiguous, so scanning them all is a
            // correct (slower) answer should the stack ever be full.
            if (node.left != 0 && numTasks + 2 < kStackSize)
            {
                task[++numTasks] = node.left;
                task[++numTasks] = node.right;
            }
            else
                scan (node);
        }
    }
    return result;
}

void KdTree::findKNearest (const Point3& query, unsigned k, Vector<unsigned>& indices, Vector<float>& distances) const
{
    // Creates a new work list on each call; a caller with many queries can keep one and use the
    // other overload.
    Vector<std::pair<float, unsigned>> work;
    findKNearest (query, k, indices, distances, work);
}

void KdTree::findKNearest (const Point3& query, unsigned k, Vector<unsigned>& indices, Vector<float>& distances,
                           Vector<std::pair<float, unsigned>>& work) const
{
    const unsigned n = getNumPoints();
    if (k == 0 || ! built || n == 0)
    {
        indices.resize (0);
        distances.resize (0);
        return;
    }
    const NPoint<3> q { { query.x, query.y, query.z } };

    if (k == 1)
    {
        const int nearest = findNearest (query);
        if (nearest < 0)
        {
            indices.resize (0);
            distances.resize (0);
            return;
        }
        indices.resize (1);
        distances.resize (1);
        indices[0] = static_cast<unsigned> (nearest);
        distances[0] = std::sqrt (squaredDistance (indices[0], q));
        return;
    }

    // For 2 to n - 1 neighbours the output arrays double as a max-heap of the best k so far. Slot
    // 0 holds the worst of them, which is the distance a new point or box must beat.
    if (k < n)
    {
        indices.resize (k);
        distances.resize (k);
        float* heap = distances.data();
        unsigned* idx = indices.data();
        std::fill (heap, heap + k, BIG);
        std::fill (idx, idx + k, 0u);
        const int count = static_cast<int> (k);
        // 1 to 0 is an empty range, so the first scan skips nothing.
        int skipFirst = 1, skipLast = 0; // the start node's range, once scanned
        auto scan = [&] (const NBoxNode<3>& node) {
            for (int i = node.first; i <= node.last; ++i)
            {
                if (i >= skipFirst && i <= skipLast)
                    continue;
                const unsigned p = perm[static_cast<size_t> (i)];
                const float d = squaredDistance (p, q);
                if (d < heap[0])
                {
                    heap[0] = d;
                    idx[0] = p;
                    siftDown (heap, idx, count);
                }
            }
        };

        // Climbs to the first node with more than k points, enough to fill the heap. For k = 3 of
        // 5 points, a node of 3 has last - first = 2 and is passed over, while the root has 4 and
        // is taken. As n > k, the climb ends at the root at the latest.
        int start = nodes[static_cast<size_t> (locateLeaf (q))].parent;
        while (nodes[static_cast<size_t> (start)].last - nodes[static_cast<size_t> (start)].first < count)
            start = nodes[static_cast<size_t> (start)].parent;
        scan (nodes[static_cast<size_t> (start)]);
        // From here on these positions are skipped, because a point met twice would take two heap
        // slots. That matters when a full stack causes an ancestor of start to be scanned whole.
        skipFirst = nodes[static_cast<size_t> (start)].first;
        skipLast = nodes[static_cast<size_t> (start)].last;

        int* task = stack.data();
        int numTasks = 1;
        task[1] = 0;
        while (numTasks > 0)
        {
            const int t = task[numTasks--];
            if (t == start)
                continue;
            const NBoxNode<3>& node = nodes[static_cast<size_t> (t)];
            if (squaredDistanceToBox (node, q) < heap[0])
            {
                if (node.left != 0 && numTasks + 2 < kStackSize)
                {
                    task[++numTasks] = node.left;
                    task[++numTasks] = node.right;
                }
                else
                    scan (node);
            }
        }

        // Slots never filled (a query beyond float range) are dropped.
        Vector<std::pair<float, unsigned>>& found = work;
        found.clear();
        found.reserve (k);
        for (unsigned i = 0; i < k; ++i)
            if (heap[i] < BIG)
                found.push_back ({ std::sqrt (squaredDistance (idx[i], q)), idx[i] });
        // Pairs compare by distance, then by index, so equal distances come out in index order.
        std::sort (found.begin(), found.end());
        indices.resize (found.size());
        distances.resize (found.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            distances[i] = found[i].first;
            indices[i] = found[i].second;
        }
        return;
    }

    // k at least the number of points: all of them, sorted.
    Vector<std::pair<float, unsigned>>& all = work;
    // The output has n entries even when k is larger, so callers must go by its size.
    all.resize (n);
    for (unsigned i = 0; i < n; ++i)
        all[i] = { std::sqrt (squaredDistance (i, q)), i };
    std::sort (all.begin(), all.end());
    indices.resize (n);
    distances.resize (n);
    for (unsigned i = 0; i < n; ++i)
    {
        distances[i] = all[i].first;
        indices[i] = all[i].second;
    }
}
} // namespace KdTreeHelper
} // namespace olv
