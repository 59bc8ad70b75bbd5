// Nearest-point queries of the k-d tree against a linear scan, and the VBAP
// triangulation for growing loudspeaker counts.

#include "dsp/geometry/KdTree.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/geometry/VbapTriplets.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Three independent normal components have no preferred direction, so scaling them to length 1
// spreads the points evenly over the sphere. The same seed and count give the same points.
olv::Vector<olv::Point3> randomSpherePoints (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> g;
    olv::Vector<olv::Point3> pts;
    while (pts.size() < n)
    {
        olv::Point3 p (g (rng), g (rng), g (rng));
        // Very short vectors are thrown away, since normalising them would divide by a length near
        // zero. The loop goes on until n points are accepted, so the result is not shortened.
        if (p.getDistance() > 1e-3f)
        {
            p.normalize();
            pts.push_back (p);
        }
    }
    return pts;
}

void BM_KdTreeNearest (benchmark::State& state)
{
    const auto pts = randomSpherePoints (static_cast<size_t> (state.range (0)), 1);
    // A different seed from the points, so the queries do not simply repeat points stored in the
    // tree.
    const auto queries = randomSpherePoints (1024, 2);
    olv::KdTreeHelper::KdTree tree;
    // Building happens before the loop; only the queries are timed.
    tree.build (pts);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (tree.findNearest (queries[i]));
        // Works as a wrap-around because 1024 is a power of two: 1023 + 1 = 1024, and 1024 & 1023
        // is 0. The mask must change with the query count.
        i = (i + 1) & 1023;
    }
}

// Uses the same seeds and sizes as BM_KdTreeNearest, so both answer identical queries on identical
// points.
void BM_LinearScanNearest (benchmark::State& state)
{
    const auto pts = randomSpherePoints (static_cast<size_t> (state.range (0)), 1);
    const auto queries = randomSpherePoints (1024, 2);
    olv::Point3Array array (pts.data(), pts.size());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (array.findNearest (queries[i]));
        i = (i + 1) & 1023;
    }
}

void BM_KdTreeKNearest (benchmark::State& state)
{
    const auto pts = randomSpherePoints (static_cast<size_t> (state.range (0)), 1);
    const auto queries = randomSpherePoints (1024, 2);
    olv::KdTreeHelper::KdTree tree;
    tree.build (pts);
    // Declared outside the loop so that the result vectors are not constructed anew for each
    // query.
    olv::Vector<unsigned> idx;
    olv::Vector<float> dist;
    size_t i = 0;
    for (auto _ : state)
    {
        tree.findKNearest (queries[i], 3, idx, dist);
        benchmark::DoNotOptimize (idx.data());
        i = (i + 1) & 1023;
    }
}

void BM_VbapTriangulation (benchmark::State& state)
{
    const unsigned n = static_cast<unsigned> (state.range (0));
    const olv::Point3Array speakers = olv::Point3Array::makeEqualAreaSphere (n);
    for (auto _ : state)
    {
        // A new object per pass makes each triangulation start from scratch, so its construction
        // and destruction are timed as well. The loudspeaker layout is made once, outside.
        olv::VbapTriplets t (n);
        t.setLoudSpeakers (speakers);
        benchmark::DoNotOptimize (t.getNumTriplets());
    }
}
} // namespace

BENCHMARK (BM_KdTreeNearest)->Arg (710)->Arg (10000);
BENCHMARK (BM_LinearScanNearest)->Arg (710)->Arg (10000);
BENCHMARK (BM_KdTreeKNearest)->Arg (710)->Arg (10000);
BENCHMARK (BM_VbapTriangulation)->Arg (8)->Arg (16)->Arg (32)->Arg (64)->Unit (benchmark::kMillisecond);
