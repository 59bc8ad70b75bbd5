#include "dsp/geometry/VbapTriplets.h"

#include "dsp/common/Exception.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace olv
{
namespace
{
constexpr float kInitialThreshold = 0.01f;
constexpr size_t kMaxCandidates = 1000000;
constexpr float kArcTolerance = 0.01f;
constexpr float kInsideTolerance = -0.001f;
constexpr float kInvertTolerance = 0.000001f;

// Volume measure of three directions: the triple product over the sum of the
// angles between them (0 when that sum is tiny).
float volumeMeasure (const Point3& a, const Point3& b, const Point3& c) noexcept
{
    const float angles = VbapTriplets::angleBetween (a, c) + VbapTriplets::angleBetween (a, b)
                       + VbapTriplets::angleBetween (b, c);
    if (! (angles > 0.00001f))
        return 0.0f;
    return std::fabs (dot (cross (a, b), c)) / angles;
}

// Whether the arc k-l must give way to the (shorter) arc i-j: the arcs cross,
// or i or j lies on the arc k-l.
bool arcsCross (const Point3& ai, const Point3& aj, const Point3& ak, const Point3& al) noexcept
{
    const Point3 w = cross (cross (ai, aj), cross (ak, al));
    // All four on one great circle: there is no single crossing point.
    if (w == Point3())
        return false;
    const Point3 nw = -w;
    auto angle = VbapTriplets::angleBetween;
    const float dij = angle (ai, aj), dkl = angle (ak, al);
    const float diW = angle (ai, w), djW = angle (w, aj), diN = angle (ai, nw), djN = angle (nw, aj);
    const float dkW = angle (ak, w), dlW = angle (w, al), dkN = angle (ak, nw), dlN = angle (nw, al);
    const bool onArcIJ_W = std::fabs (dij - (diW + djW)) <= kArcTolerance;
    const bool onArcIJ_N = std::fabs (dij - (diN + djN)) <= kArcTolerance;
    const bool onArcKL_W = std::fabs (dkl - (dkW + dlW)) <= kArcTolerance;
    const bool onArcKL_N = std::fabs (dkl - (dkN + dlN)) <= kArcTolerance;

    // k or l at the crossing point: the arc k-l ends on i-j and stays.
    for (const float d : { dkW, dlW, dkN, dlN })
        if (d <= kArcTolerance)
            return false;
    // i or j at the crossing point: the arc k-l passes through that
    // loudspeaker when the point lies on it, and then it goes.
    if (diW <= kArcTolerance || djW <= kArcTolerance)
        return onArcKL_W;
    if (diN <= kArcTolerance || djN <= kArcTolerance)
        return onArcKL_N;
    return (onArcIJ_W && onArcKL_W) || (onArcIJ_N && onArcKL_N);
}

Matrix3x3 columnsOf (const Point3& a, const Point3& b, const Point3& c) noexcept
{
    Matrix3x3 m;
    const float va[3] = { a.x, a.y, a.z }, vb[3] = { b.x, b.y, b.z }, vc[3] = { c.x, c.y, c.z };
    m.setColumn (0, va);
    m.setColumn (1, vb);
    m.setColumn (2, vc);
    return m;
}

Point3 multiply (const Matrix3x3& m, const Point3& p) noexcept
{
    const float v[3] = { p.x, p.y, p.z };
    float out[3];
    m.multiply (out, v);
    return { out[0], out[1], out[2] };
}
} // namespace

float VbapTriplets::angleBetween (const Point3& a, const Point3& b) noexcept
{
    const float na = a.getDistance(), nb = b.getDistance();
    if (na == 0.0f && nb == 0.0f)
        return 0.0f;
    if (na == 0.0f)
        return std::fabs (std::atan2 (b.y, b.x));
    if (nb == 0.0f)
        return std::fabs (std::atan2 (a.y, a.x));
    const float c = std::clamp (dot (a, b) / (na * nb), -1.0f, 1.0f);
    return std::fabs (std::acos (c));
}

VbapTriplets::VbapTriplets (unsigned numLoudSpeakers)
{
    loudSpeakers.resize (numLoudSpeakers);
}

bool VbapTriplets::setLoudSpeakers (const Point3Array& positions)
{
    const size_t n = loudSpeakers.size();
    if (positions.size() < n)
        OLV_THROW ("vbap triplets: " + std::to_string (positions.size()) + " positions for "
                   + std::to_string (n) + " loudspeakers");
    for (size_t i = 0; i < n; ++i)
    {
        loudSpeakers[i].index = static_cast<std::uint32_t> (i);
        loudSpeakers[i].position = positions[i];
    }
    dirty = true;
    planar = positions.isPlanar (0.0001f);
    return planar;
}

void VbapTriplets::update()
{
    if (! dirty)
        return;
    triangulate();
    dirty = false;
}

unsigned VbapTriplets::getNumTriplets()
{
    update();
    return static_cast<unsigned> (triplets.size());
}

void VbapTriplets::getTripletSpeakers (unsigned i, unsigned& a, unsigned& b, unsigned& c) const noexcept
{
    const Triplet& t = triplets[i];
    a = t.speakers[0];
    b = t.speakers[1];
    c = t.speakers[2];
}

void VbapTriplets::triangulate()
{
    triplets.resize (0);
    const size_t n = std::min<size_t> (loudSpeakers.size(), 65536);
    if (n < 3)
        return;

    // Unit directions; a loudspeaker at the origin keeps (0, 0, 0).
    // The work lists are members: a later setup of the same size reuses
    // their storage.
    Vector<Point3>& dir = workDirections;
    Vector<unsigned char>& usable = workUsable;
    dir.resize (n);
    usable.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const Point3& p = loudSpeakers[i].position;
        const float len = p.getDistance();
        usable[i] = len > 0.0f && std::isfinite (len) ? 1 : 0;
        dir[i] = usable[i] ? p / len : Point3();
    }

    // 1. Raise the volume threshold until the candidates fit the cap.
    float threshold = kInitialThreshold;
    for (;;)
    {
        size_t count = 0;
        for (size_t i = 0; i < n && count <= kMaxCandidates; ++i)
            for (size_t j = i + 1; j < n && count <= kMaxCandidates; ++j)
                for (size_t k = j + 1; k < n; ++k)
                    if (volumeMeasure (dir[i], dir[j], dir[k]) > threshold && ++count > kMaxCandidates)
                        break;
        if (count <= kMaxCandidates)
            break;
        threshold *= 5.0f;
    }

    // 2. Candidate triplets and their connections.
    Vector<int>& connection = workConnections;
    connection.resize (n * n);
    std::fill (connection.begin(), connection.end(), -1);
    auto connected = [&] (size_t a, size_t b) -> int& { return connection[a * n + b]; };
    auto setConnection = [&] (size_t a, size_t b, int v) { connected (a, b) = v; connected (b, a) = v; };
    Vector<Triplet>& candidates = workCandidates;
    candidates.clear();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                if (volumeMeasure (dir[i], dir[j], dir[k]) > threshold)
                {
                    setConnection (i, j, 1);
                    setConnection (i, k, 1);
                    setConnection (j, k, 1);
                    Triplet t;
                    t.speakers[0] = static_cast<std::uint16_t> (i);
                    t.speakers[1] = static_cast<std::uint16_t> (j);
                    t.speakers[2] = static_cast<std::uint16_t> (k);
                    candidates.push_back (t);
                }

    // 3. Connected pairs from the shortest to the longest. Each pair, taken
    //    in lexicographic order, goes in front of the pairs of equal length
    //    already listed, so ties end up in reverse lexicographic order.
    Vector<Pair>& pairs = workPairs;
    pairs.clear();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (connected (i, j) == 1)
                pairs.push_back ({ angleBetween (dir[i], dir[j]), static_cast<std::uint32_t> (i), static_cast<std::uint32_t> (j) });
    // Every pair is distinct, so this order is total and an in-place sort
    // (which needs no buffer) gives it exactly.
    std::sort (pairs.begin(), pairs.end(), [] (const Pair& a, const Pair& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });

    // 4. Shorter connections win over longer ones that cross them. Pairs that
    //    were never connected play no further part, so only connected ones
    //    are tested.
    for (const Pair& p : pairs)
    {
        const size_t f = p.first, s = p.second;
        if (connected (f, s) != 1)
            continue;
        for (size_t j = 0; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
            {
                if (j == f || j == s || k == f || k == s || connected (j, k) != 1)
                    continue;
                if (arcsCross (dir[f], dir[s], dir[j], dir[k]))
                    setConnection (j, k, -1);
            }
    }

    // 5. Keep the triplets whose edges all survive and that hold no other
    //    loudspeaker; 6. their inverse matrices.
    for (Triplet& t : candidates)
    {
        const size_t a = t.speakers[0], b = t.speakers[1], c = t.speakers[2];
        if (connected (a, b) == -1 || connected (a, c) == -1 || connected (b, c) == -1)
            continue;
        Matrix3x3 inverse = columnsOf (dir[a], dir[b], dir[c]);
        const bool inverted = inverse.invert (kInvertTolerance);
        bool holdsAnother = false;
        if (inverted)
            for (size_t m = 0; m < n && ! holdsAnother; ++m)
            {
                if (m == a || m == b || m == c || ! usable[m])
                    continue;
                const Point3 g = multiply (inverse, dir[m]);
                holdsAnother = g.x >= kInsideTolerance && g.y >= kInsideTolerance && g.z >= kInsideTolerance;
            }
        if (holdsAnother)
            continue;
        t.matrix = inverse; // the uninverted matrix when the inversion failed
        triplets.push_back (t);
    }
}

void VbapTriplets::computeGains (const Point3& direction, float gains[3], unsigned speakers[3]) const noexcept
{
    float best = -100000.0f;
    int bestNegatives = 3;
    bool chosen = false;
    for (const Triplet& t : triplets)
    {
        const Point3 g = multiply (t.matrix, direction);
        const int negatives = (g.x < -0.01f) + (g.y < -0.01f) + (g.z < -0.01f);
        const float smallest = std::min ({ g.x, g.y, g.z });
        if (smallest > best && negatives <= bestNegatives)
        {
            gains[0] = g.x;
            gains[1] = g.y;
            gains[2] = g.z;
            for (int i = 0; i < 3; ++i)
                speakers[i] = t.speakers[i];
            best = smallest;
            bestNegatives = negatives;
            chosen = true;
        }
    }
    if (! chosen)
    {
        for (int i = 0; i < 3; ++i)
        {
            gains[i] = 0.0f;
            speakers[i] = 0;
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        gains[i] = std::max (gains[i], 0.0f);
}
} // namespace olv
