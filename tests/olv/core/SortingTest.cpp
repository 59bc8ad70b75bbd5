// The sort family against std::sort, and the set operations on index lists.
#include "dsp/common/Random.h"
#include "dsp/containers/Vector.h"
#include "dsp/math/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace VO = olv::VectorOps;

namespace {

// Values run from 0 to range - 1, so range must be positive; a range smaller than n forces
// duplicates.
std::vector<uint64_t> randomValues (olv::CRandom& rng, std::size_t n, int range)
{
    std::vector<uint64_t> v (n);
    for (auto& x : v)
        x = static_cast<uint64_t> (rng.next() % range);
    return v;
}

} // namespace

TEST (Sorting, EveryAlgorithmMatchesStdSort)
{
    // The algorithm is held as an int so that rows can carry values outside the named ones, such
    // as 7 and -1.
    struct Case { const char* name; int algorithm; bool nullAlgorithm; };
    const Case cases[] = {
        { "introsort", 0, false }, { "quicksort", 1, false }, { "heapsort", 2, false },
        { "insertion", 3, false }, { "value 7 means introsort", 7, false },
        { "value -1 means introsort", -1, false }, { "null means introsort", 0, true },
    };
    olv::CRandom rng (12345);
    for (const auto& c : cases)
    {
        const auto algorithm = static_cast<VO::SortAlgorithm> (c.algorithm);
        // Null is a choice of its own, meaning introsort; otherwise the pointer refers to the
        // local above, which outlives both sort calls and the in-place one.
        const VO::SortAlgorithm* choice = c.nullAlgorithm ? nullptr : &algorithm;
        // 17 elements is the longest input left to insertion sort alone, so 16 to 19 straddle that
        // limit, while 0 and 1 cover inputs with nothing to order.
        for (std::size_t n : { 0u, 1u, 2u, 3u, 16u, 17u, 18u, 19u, 33u, 100u, 200u, 1000u })
        {
            for (int range : { 3, 201 }) // many ties, and values 0..200
            {
                const std::vector<uint64_t> src = randomValues (rng, n, range);
                std::vector<uint64_t> expected = src;
                std::sort (expected.begin(), expected.end());

                // The spare last element holds 999, which no source value reaches (the largest is
                // 200), so a write one past n shows up.
                std::vector<uint64_t> asc (n + 1, 999), desc (n + 1, 999);
                VO::sortAscending (asc.data(), src.data(), n, choice);
                VO::sortDescending (desc.data(), src.data(), n, choice);
                // The comparison runs over the n expected values and so leaves out the spare
                // element of asc.
                EXPECT_TRUE (std::equal (expected.begin(), expected.end(), asc.begin()))
                    << c.name << " n=" << n << " range=" << range;
                EXPECT_TRUE (std::equal (expected.rbegin(), expected.rend(), desc.begin()))
                    << c.name << " descending n=" << n << " range=" << range;
                EXPECT_EQ (asc[n], 999u) << c.name; // nothing past the end
                EXPECT_EQ (desc[n], 999u) << c.name;

                // Source and destination may be the same array; the sort must not rely on a source
                // that stays intact.
                std::vector<uint64_t> inPlace = src;
                VO::sortDescending (inPlace.data(), inPlace.data(), n, choice);
                EXPECT_TRUE (std::equal (expected.rbegin(), expected.rend(), inPlace.begin())) << c.name;
            }
        }
    }
}

TEST (Sorting, IntrosortAndIntElements)
{
    olv::CRandom rng (99);
    for (std::size_t n : { 0u, 1u, 17u, 18u, 200u, 5000u })
    {
        std::vector<uint64_t> x = randomValues (rng, n, 201);
        std::vector<uint64_t> expected = x;
        std::sort (expected.begin(), expected.end());
        // Called directly, introsort works in place and takes no algorithm choice.
        VO::introsort (x.data(), n);
        EXPECT_EQ (x, expected) << n;

        std::vector<int> ints (n);
        // The values run from -200 to 200, so a comparison that treated elements as unsigned would
        // put the negative ones last.
        for (auto& v : ints)
            v = rng.next() % 401 - 200;
        std::vector<int> intsExpected = ints;
        std::sort (intsExpected.begin(), intsExpected.end());
        std::vector<int> sorted (n);
        // The choice is passed by address, so the constant needs a named copy.
        const auto heap = VO::heapsortAlgorithm;
        VO::sortAscending (sorted.data(), ints.data(), n, &heap);
        EXPECT_EQ (sorted, intsExpected) << n;
        VO::sortAscending (sorted.data(), ints.data(), n, nullptr);
        EXPECT_EQ (sorted, intsExpected) << n;
    }
    // Already sorted and reversed inputs: the worst cases of the plain
    // partition; introsort falls back to heapsort.
    std::vector<uint64_t> ramp (3000);
    // Fills the array with 3000 down to 1, strictly descending and without ties.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = ramp.size() - i;
    VO::introsort (ramp.data(), ramp.size());
    EXPECT_TRUE (std::is_sorted (ramp.begin(), ramp.end()));
}

TEST (Sorting, SortIndicesOrdersByValue)
{
    const double three[] = { 2.0, 1.0, 3.0 };
    uint64_t idx[3];
    // Each output entry is a position in the source, not a rank: the smallest value, 1.0, sits at
    // index 1, so idx[0] is 1.
    VO::sortIndices (idx, three, 3);
    EXPECT_EQ (idx[0], 1u);
    EXPECT_EQ (idx[1], 0u);
    EXPECT_EQ (idx[2], 2u);
    const double one[] = { 5.0 };
    // idx[0] still holds 1 from the call before, so reading 0 proves that a single element is
    // written too.
    VO::sortIndices (idx, one, 1);
    EXPECT_EQ (idx[0], 0u);

    // 17 values are ordered by insertion sort alone, which keeps equal values
    // in index order.
    const double ties[17] = { 3, 1, 2, 1, 3, 0, 2, 1, 0, 3, 2, 1, 0, 0, 3, 2, 1 };
    uint64_t tieIdx[17];
    VO::sortIndices (tieIdx, ties, 17);
    // The reference order comes from a stable sort of 0 to 16. The zeros sit at 5, 8, 12 and 13,
    // so the result must begin with exactly these, in that order.
    std::vector<uint64_t> stable (17);
    for (uint64_t i = 0; i < 17; ++i)
        stable[i] = i;
    std::stable_sort (stable.begin(), stable.end(), [&] (uint64_t a, uint64_t b) { return ties[a] < ties[b]; });
    EXPECT_TRUE (std::equal (stable.begin(), stable.end(), tieIdx));

    olv::CRandom rng (7);
    // Above 17 elements the order among equal values is left open, so the loop checks two
    // properties instead of one fixed result: the output is a permutation, and the values it
    // visits never decrease.
    for (std::size_t n : { 18u, 50u, 1000u })
    {
        std::vector<double> values (n);
        // Multiples of 0.5 from 0 to 100 are exact in double. With only 201 possible values, 1000
        // elements must contain ties.
        for (auto& v : values)
            v = (rng.next() % 201) * 0.5;
        std::vector<uint64_t> order (n);
        VO::sortIndices (order.data(), values.data(), n);
        // Sorted, a permutation of the indices reads 0, 1, 2 and so on; a lost or repeated index
        // breaks the run. This check comes first because the next loop uses the entries as
        // subscripts, and a failed ASSERT leaves the test before that.
        std::vector<uint64_t> seen = order;
        std::sort (seen.begin(), seen.end());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ (seen[i], i) << "not a permutation, n=" << n;
        for (std::size_t i = 1; i < n; ++i)
            ASSERT_LE (values[order[i - 1]], values[order[i]]) << "n=" << n << " at " << i;
    }
}

TEST (Sorting, ComplexSorts)
{
    using C = olv::Complex<double>;
    // The real and imaginary parts rank these elements differently: after the first sort the real
    // parts read 2, -3, 0.5, 1, -1, so the second sort has real work to do.
    C x[] = { { 1, -2 }, { -3, 5 }, { 0.5, 0 }, { 2, 5.5 }, { -1, -7 } };
    VO::sortByImaginaryDescending (x, 5);
    const double imags[] = { 5.5, 5, 0, -2, -7 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (x[i].im, imags[i]);
    VO::sortByRealAscending (x, 5);
    const double reals[] = { -3, -1, 0.5, 1, 2 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (x[i].re, reals[i]);

    // The member function orders by the real part, ascending, and must carry the imaginary part
    // along: (4, 1) moves from first to last as a whole.
    olv::Vector<C> v { { 4, 1 }, { -2, 3 }, { 1, 0 } };
    v.sortByReal();
    EXPECT_EQ (v[0], C (-2, 3));
    EXPECT_EQ (v[2], C (4, 1));
    olv::Vector<C> single { { 9, 9 } };
    single.sortByReal();
    EXPECT_EQ (single[0], C (9, 9));
}

TEST (Sorting, RemoveIndices)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> indices;
        // The expected return value, which counts elements taken out rather than indices passed
        // in.
        uint64_t removed;
        olv::Vector<uint64_t> left;
    };
    // Indices refer to positions before the removal, in whatever order they come. A repeated index
    // counts once, so { 1, 3, 1, 1 } removes 2. One index out of range cancels the whole call: {
    // 0, 5 } on five elements leaves even element 0 in place.
    const Case cases[] = {
        { "none", {}, 0, { 10, 11, 12, 13, 14 } },
        { "one", { 2 }, 1, { 10, 11, 13, 14 } },
        { "unordered", { 4, 0, 2 }, 3, { 11, 13 } },
        { "repeated", { 1, 3, 1, 1 }, 2, { 10, 12, 14 } },
        { "index equal to the size", { 0, 5 }, 0, { 10, 11, 12, 13, 14 } },
        { "all", { 0, 1, 2, 3, 4 }, 5, {} },
    };
    for (const auto& c : cases)
    {
        // Removal changes the vector, so each row starts from a new one.
        olv::Vector<uint64_t> v { 10, 11, 12, 13, 14 };
        EXPECT_EQ (VO::removeIndices (v, c.indices.data(), c.indices.size()), c.removed) << c.name;
        EXPECT_EQ (v, c.left) << c.name;
    }
    olv::Vector<double> d { 0.5, 1.5, 2.5 };
    const uint64_t first[] = { 0 };
    EXPECT_EQ (VO::removeIndices (d, first, 1), 1u);
    EXPECT_EQ (d, (olv::Vector<double> { 1.5, 2.5 }));
}

TEST (Sorting, DuplicatesAndUniqueValues)
{
    // The first occurrence of each value stays where it was in the order; the result is not
    // sorted.
    olv::Vector<uint64_t> v { 3, 1, 3, 2, 1 };
    v.removeDuplicates();
    EXPECT_EQ (v, (olv::Vector<uint64_t> { 3, 1, 2 }));
    olv::Vector<uint64_t> one { 4 };
    one.removeDuplicates();
    EXPECT_EQ (one, (olv::Vector<uint64_t> { 4 }));

    const olv::Vector<uint64_t> src { 5, 5, 2, 2, 5, 7 };
    // With false a value is compared with all those already kept, so the 5 at position 4 is
    // dropped. With true it is compared only with its neighbour, a 2, and stays.
    EXPECT_EQ (VO::uniqueValues (src, false), (olv::Vector<uint64_t> { 5, 2, 7 }));
    EXPECT_EQ (VO::uniqueValues (src, true), (olv::Vector<uint64_t> { 5, 2, 5, 7 })); // adjacent only
    EXPECT_TRUE (VO::uniqueValues (olv::Vector<uint64_t>(), false).empty());
    EXPECT_TRUE (VO::emptyUint64Vector().empty());
    // Repeated calls return the same object, so callers can hold a reference to it.
    EXPECT_EQ (&VO::emptyUint64Vector(), &VO::emptyUint64Vector());
}
