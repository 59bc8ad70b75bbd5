/*
 * Finds the smallest and largest element by one linear scan, and tests for duplicates by relying
 * on equal values being neighbours once the array is sorted.
 */
#include "dsp/math/IntArrays.h"

#include "dsp/containers/Vector.h"
#include "dsp/math/Sorting.h"

#include <algorithm>

namespace olv
{

int32_t getMinValue (const int32_t* values, int n) noexcept
{
    int32_t v = values[0];
    for (int i = 1; i < n; ++i)
        v = std::min (v, values[i]);
    return v;
}

int32_t getMaxValue (const int32_t* values, int n) noexcept
{
    int32_t v = values[0];
    for (int i = 1; i < n; ++i)
        v = std::max (v, values[i]);
    return v;
}

bool containsDuplicates (const int32_t* values, int n, bool sorted)
{
    if (n < 2)
        return false;

    Vector<int32_t> copy;

    if (! sorted)
    {
        copy.resize (static_cast<size_t> (n)); // failures: olv::Exception
        const VectorOps::SortAlgorithm introsort = VectorOps::introsortAlgorithm;
        // Sorting writes into copy and leaves the caller's array as it was: {3, 1, 3} becomes {1,
        // 3, 3}, and the loop finds the pair at i = 2.
        VectorOps::sortAscending (copy.data(), values, static_cast<uint64_t> (n), &introsort);
        values = copy.data();
    }

    for (int i = 1; i < n; ++i)
        if (values[i] == values[i - 1])
            return true;

    return false;
}

} // namespace olv
