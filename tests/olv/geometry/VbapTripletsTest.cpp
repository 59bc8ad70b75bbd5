// VBAP loudspeaker triplets: tiling of the sphere, gains, radius invariance.

#include "dsp/common/Exception.h"
#include "dsp/geometry/VbapTriplets.h"
#include "space/geometry/AngleBetween.h"
#include "space/geometry/Layouts.h"

#include "PointArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

using olv::Point3;
using olv::Point3Array;
using olv::VbapTriplets;

namespace
{
using geomtest::makeArray;

// Opposite loudspeakers are neighbours in the list, so a face takes one index from each of (0, 1),
// (2, 3) and (4, 5). The tests below rely on 0, 2 and 4 being +x, +y and +z.
const Point3Array octahedron = makeArray ({ { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } });

Point3Array icosahedron()
{
    // With the golden ratio g = 1.618 the points (0, +-1, +-g) and their cyclic shifts are the 12
    // corners. Their radius is sqrt (1 + g * g) = 1.902, not 1.
    const float g = (1.0f + std::sqrt (5.0f)) / 2.0f;
    Point3Array a;
    for (const float s1 : { -1.0f, 1.0f })
        for (const float s2 : { -1.0f, 1.0f })
        {
            a.push_back ({ 0, s1, s2 * g });
            a.push_back ({ s1, s2 * g, 0 });
            a.push_back ({ s2 * g, 0, s1 });
        }
    return a;
}

// The reference calculations run in double, so that their own rounding stays far below the float
// results they judge.
struct Vec { double x, y, z; };
Vec unit (const Point3& p)
{
    // A point at the origin has no direction and would give NaN, so callers must not pass one.
    const double n = std::sqrt (double (p.x) * p.x + double (p.y) * p.y + double (p.z) * p.z);
    return { p.x / n, p.y / n, p.z / n };
}
double dotd (const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec crossd (const Vec& a, const Vec& b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

// Area of the spherical triangle of three unit vectors (Van Oosterom and Strackee).
double sphericalArea (const Vec& a, const Vec& b, const Vec& c)
{
    // For three perpendicular unit vectors this is 2 * atan2 (1, 1) = pi / 2, an eighth of the
    // sphere. The fabs makes the order of the corners irrelevant, and atan2 copes with a zero or
    // negative second argument, which large triangles give.
    return 2.0 * std::atan2 (std::fabs (dotd (a, crossd (b, c))), 1.0 + dotd (a, b) + dotd (b, c) + dotd (c, a));
}

// Unclamped gains of direction d in the base a, b, c (Cramer's rule, double).
std::array<double, 3> solve (const Vec& a, const Vec& b, const Vec& c, const Vec& d)
{
    // The determinant is 0 when the three directions lie in one plane, so only real triplets may
    // come here. For d = a the result is 1, 0, 0; a negative entry means that d lies outside the
    // triplet.
    const double det = dotd (a, crossd (b, c));
    return { dotd (d, crossd (b, c)) / det, dotd (a, crossd (d, c)) / det, dotd (a, crossd (b, d)) / det };
}

Vec randomDirection (std::mt19937& rng)
{
    // Three independent normal values have no preferred direction, so scaling them to length 1
    // covers the sphere evenly. Very short vectors are drawn again rather than divided by a tiny
    // length.
    std::normal_distribution<double> g;
    for (;;)
    {
        const Vec v { g (rng), g (rng), g (rng) };
        const double n = std::sqrt (dotd (v, v));
        if (n > 1e-3)
            return { v.x / n, v.y / n, v.z / n };
    }
}

// The triplets tile the sphere, and each direction lies in the triplet
// computeGains chooses, its gains reproducing the direction.
void expectTiling (const Point3Array& speakers, const std::string& name)
{
    VbapTriplets t (static_cast<unsigned> (speakers.size()));
    EXPECT_FALSE (t.setLoudSpeakers (speakers)) << name;
    const unsigned numTriplets = t.getNumTriplets();
    // A failed ASSERT leaves only this helper, so a caller that loops over layouts goes on with
    // the next one.
    ASSERT_GT (numTriplets, 0u) << name;
    double total = 0;
    for (unsigned i = 0; i < numTriplets; ++i)
    {
        unsigned a, b, c;
        t.getTripletSpeakers (i, a, b, c);
        // Indices inside a triplet ascend. Other tests build on this when they compare triplets or
        // look at the last index alone.
        EXPECT_LT (a, b);
        EXPECT_LT (b, c);
        total += sphericalArea (unit (speakers[a]), unit (speakers[b]), unit (speakers[c]));
    }
    // A gap makes the sum fall short of 12.566 and an overlap makes it too large. The two could
    // cancel out, which the random directions below would show.
    EXPECT_NEAR (total, 4.0 * M_PI, 1e-3) << name;

    std::mt19937 rng (static_cast<unsigned> (speakers.size()));
    for (int i = 0; i < 2000; ++i)
    {
        const Vec d = randomDirection (rng);
        float gains[3];
        unsigned idx[3];
        t.computeGains (Point3 (float (d.x), float (d.y), float (d.z)), gains, idx);
        const auto g = solve (unit (speakers[idx[0]]), unit (speakers[idx[1]]), unit (speakers[idx[2]]), d);
        for (int k = 0; k < 3; ++k)
        {
            // A direction close to an edge may come out slightly outside in double although the
            // float choice was right, hence the small negative allowance.
            ASSERT_GE (g[k], -1e-3) << name << " direction " << i;
            // The returned gains are clamped at 0, so a true gain of -0.00005 is expected back as
            // 0.
            EXPECT_NEAR (gains[k], std::max (0.0, g[k]), 1e-4) << name;
        }
        // Sum of g_i d_i is parallel to d.
        Vec s { 0, 0, 0 };
        for (int k = 0; k < 3; ++k)
        {
            const Vec u = unit (speakers[idx[k]]);
            s = { s.x + gains[k] * u.x, s.y + gains[k] * u.y, s.z + gains[k] * u.z };
        }
        const double n = std::sqrt (dotd (s, s));
        // A cosine above 1 - 1e-5 means an angle below about 0.0045 radians, a quarter of a
        // degree.
        EXPECT_GT (dotd (s, d) / n, 1.0 - 1e-5) << name;
    }
}
} // namespace

TEST (VbapTriplets, AngleBetween)
{
    struct Case { const char* name; Point3 a, b; float expected; };
    const float pi = 3.1415927f;
    // With a vector at the origin there is no angle between the two, so the size of the other
    // one's azimuth stands in: (0, -1, 0) gives pi / 2, not -pi / 2. Lengths do not count, as (1,
    // 2, 3) and (2, 4, 6) show.
    const Case cases[] = {
        { "zero and a vector: its azimuth", { 0, 0, 0 }, { 0, -1, 0 }, pi / 2 },
        { "vector and zero", { -1, 0, 0 }, { 0, 0, 0 }, pi },
        { "two zeros", { 0, 0, 0 }, { 0, 0, 0 }, 0.0f },
        { "opposite", { 1, 0, 0 }, { -2, 0, 0 }, pi },
        { "same", { 1, 2, 3 }, { 2, 4, 6 }, 0.0f },
        { "right angle", { 0, 0, 5 }, { 0, 3, 0 }, pi / 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (Vort::angleBetween (c.a, c.b), c.expected, 1e-3f) << c.name;
        EXPECT_GE (Vort::angleBetween (c.a, c.b), 0.0f) << c.name;
    }
}

TEST (VbapTriplets, OctahedronHasOneTripletPerFace)
{
    VbapTriplets t (6);
    EXPECT_FALSE (t.setLoudSpeakers (octahedron));
    ASSERT_EQ (t.getNumTriplets(), 8u);
    float g[3];
    unsigned idx[3];
    t.computeGains (Point3 (1, 1, 1), g, idx);
    std::set<unsigned> chosen (idx, idx + 3);
    EXPECT_EQ (chosen, (std::set<unsigned> { 0, 2, 4 }));
    // The gains rebuild the direction as passed, length included: 1 * x + 1 * y + 1 * z = (1, 1,
    // 1). A unit vector the same way would give 0.577 each.
    for (const float v : g)
        EXPECT_NEAR (v, 1.0f, 1e-6f);
}

TEST (VbapTriplets, TripletsTileTheSphere)
{
    expectTiling (octahedron, "octahedron");
    expectTiling (icosahedron(), "icosahedron");
    for (unsigned n = 8; n <= 50; ++n)
        expectTiling (Point3Array::makeEqualAreaSphere (n), "equal area " + std::to_string (n));
}

TEST (VbapTriplets, SameTripletsAndGainsAtAnyRadius)
{
    // Directions moved off the symmetric equal-area set, so that no two
    // connections tie in length and the triangulation is unique.
    Point3Array base = Point3Array::makeEqualAreaSphere (20);
    std::mt19937 jitter (11);
    std::uniform_real_distribution<float> nudge (-4.0f, 4.0f);
    for (auto& p : base)
    {
        p.incrementAzimuth (nudge (jitter));
        p.incrementElevation (nudge (jitter));
    }
    VbapTriplets reference (20);
    reference.setLoudSpeakers (base);
    const unsigned numTriplets = reference.getNumTriplets();
    ASSERT_GT (numTriplets, 0u);

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> r (0.2f, 10.0f);
    // Here each loudspeaker gets its own factor between 0.2 and 10, so only the directions match
    // the base.
    Point3Array mixed = base;
    for (auto& p : mixed)
        p *= r (rng);
    // The -1 is no radius but the mark for the mixed set.
    for (const float radius : { 0.2f, 1.0f, 10.0f, -1.0f })
    {
        Point3Array scaled = base;
        if (radius > 0)
            for (auto& p : scaled)
                p *= radius;
        else
            scaled = mixed;
        VbapTriplets t (20);
        t.setLoudSpeakers (scaled);
        // Must stop here on a mismatch, because the loop below asks t for triplets by the
        // reference's count.
        ASSERT_EQ (t.getNumTriplets(), numTriplets) << radius;
        for (unsigned i = 0; i < numTriplets; ++i)
        {
            unsigned a, b, c, a2, b2, c2;
            t.getTripletSpeakers (i, a, b, c);
            reference.getTripletSpeakers (i, a2, b2, c2);
            // The triplets have to come in the same sequence too, not just form the same set.
            EXPECT_TRUE (a == a2 && b == b2 && c == c2) << radius << " triplet " << i;
        }
        for (int i = 0; i < 200; ++i)
        {
            const Vec d = randomDirection (rng);
            const Point3 dir (float (d.x), float (d.y), float (d.z));
            float g1[3], g2[3];
            unsigned i1[3], i2[3];
            t.computeGains (dir, g1, i1);
            reference.computeGains (dir, g2, i2);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ (i1[k], i2[k]);
                EXPECT_NEAR (g1[k], g2[k], 1e-5f) << radius;
            }
        }
    }

    // An octahedron at 0.2 m still has its eight triplets.
    Point3Array small = octahedron;
    for (auto& p : small)
        p *= 0.2f;
    VbapTriplets t (6);
    t.setLoudSpeakers (small);
    EXPECT_EQ (t.getNumTriplets(), 8u);
}

TEST (VbapTriplets, PlanarSetupsHaveNoTriplets)
{
    for (unsigned n = 1; n <= 12; ++n)
    {
        const Point3Array layout = Vort::defaultLayout (n);
        VbapTriplets t (n);
        // True reports a planar setup, for which no triplets are built.
        EXPECT_TRUE (t.setLoudSpeakers (layout)) << n;
        EXPECT_EQ (t.getNumTriplets(), 0u) << n;
        // Starting from 5 shows that computeGains writes zeros itself when there are no triplets.
        float g[3] = { 5, 5, 5 };
        unsigned idx[3] = { 5, 5, 5 };
        t.computeGains (Point3 (0, 1, 0), g, idx);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (g[k], 0.0f);
            EXPECT_EQ (idx[k], 0u);
        }
    }
}

TEST (VbapTriplets, DirectionOutsideEveryTriplet)
{
    // A dome above the horizon: straight down lies outside every triplet.
    Point3Array dome;
    // Six loudspeakers 60 degrees apart, raised by 10 degrees, with the one added after the loop
    // straight above them.
    for (int i = 0; i < 6; ++i)
    {
        Point3 p (0, 1, 0);
        p.setAzimuth (60.0f * i);
        p.setElevation (10.0f);
        dome.push_back (p);
    }
    dome.push_back (Point3 (0, 0, 1));
    VbapTriplets t (7);
    EXPECT_FALSE (t.setLoudSpeakers (dome));
    const unsigned n = t.getNumTriplets();
    ASSERT_GT (n, 0u);
    float g[3];
    unsigned idx[3];
    t.computeGains (Point3 (0, 0, -1), g, idx);
    for (const float v : g)
        EXPECT_GE (v, 0.0f);
    // The chosen one has the largest smallest gain of all triplets.
    const auto smallestGain = [&] (unsigned a, unsigned b, unsigned c) {
        // Seen from straight down each triplet should have a negative gain. The smallest of the
        // three tells how far outside the direction lies, and the triplet where it is nearest to 0
        // is the best choice.
        const auto s = solve (unit (dome[a]), unit (dome[b]), unit (dome[c]), { 0, 0, -1 });
        return std::min ({ s[0], s[1], s[2] });
    };
    double best = -1e9;
    for (unsigned i = 0; i < n; ++i)
    {
        unsigned a, b, c;
        t.getTripletSpeakers (i, a, b, c);
        best = std::max (best, smallestGain (a, b, c));
    }
    // Compares the gain, not the indices: the ring is symmetric, so several triplets can be
    // equally good.
    EXPECT_NEAR (smallestGain (idx[0], idx[1], idx[2]), best, 1e-5);
}

TEST (VbapTriplets, TooFewPositionsAreRefused)
{
    VbapTriplets t (6);
    t.setLoudSpeakers (octahedron);
    EXPECT_EQ (t.getNumTriplets(), 8u);
    try
    {
        // The check on the count has to come before the old setup is given up, since the eight
        // triplets and the planar flag must survive the exception.
        t.setLoudSpeakers (Point3Array (4));
        ADD_FAILURE() << "no exception";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_STREQ (e.what(), "vbap triplets: 4 positions for 6 loudspeakers");
    }
    EXPECT_FALSE (t.isPlanar());
    EXPECT_EQ (t.getNumTriplets(), 8u);
}

TEST (VbapTriplets, LoudspeakerAtTheOriginJoinsNoTriplet)
{
    Point3Array withZero = octahedron;
    withZero.push_back (Point3());
    VbapTriplets t (7);
    t.setLoudSpeakers (withZero);
    ASSERT_EQ (t.getNumTriplets(), 8u);
    for (unsigned i = 0; i < 8; ++i)
    {
        unsigned a, b, c;
        t.getTripletSpeakers (i, a, b, c);
        // Looking at c is enough: the indices ascend and 6 is the highest one.
        EXPECT_NE (c, 6u);
    }
}

TEST (VbapTriplets, TripletHoldingAnotherLoudspeakerIsDropped)
{
    // Speaker 3 lies inside the triangle of speakers 0, 1, 2.
    const float s = 1.0f / std::sqrt (3.0f);
    const Point3Array speakers = makeArray ({ { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { s, s, s }, { -s, -s, -s } });
    VbapTriplets t (5);
    EXPECT_FALSE (t.setLoudSpeakers (speakers));
    const unsigned n = t.getNumTriplets();
    ASSERT_GT (n, 0u);
    bool sawInner = false;
    for (unsigned i = 0; i < n; ++i)
    {
        unsigned a, b, c;
        t.getTripletSpeakers (i, a, b, c);
        // The directions of 0, 1 and 2 enclose speaker 3, so that triplet would pass over a nearer
        // loudspeaker.
        EXPECT_FALSE (a == 0 && b == 1 && c == 2);
        // With five loudspeakers and ascending indices, 3 can only be the last index or the middle
        // one before 4.
        sawInner = sawInner || c == 3 || b == 3;
    }
    EXPECT_TRUE (sawInner);
    // Straight at speaker 3: all of its gain there.
    float g[3];
    unsigned idx[3];
    t.computeGains (Point3 (1, 1, 1), g, idx);
    // Speaker 3 points along (1, 1, 1) with length 1, so a gain of sqrt (3) rebuilds the direction
    // and the other two have nothing to add.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR (g[k], idx[k] == 3 ? std::sqrt (3.0f) : 0.0f, 1e-5f);
}
