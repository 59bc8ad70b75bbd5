#pragma once

#include "dsp/containers/Complex.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace olv {
namespace VectorOps {

/** The sort algorithms of the sort family. Any value other than 1, 2 and 3
    (and a null algorithm pointer) means introsort. */
enum SortAlgorithm : int
{
    introsortAlgorithm = 0,
    quicksortAlgorithm = 1,
    heapsortAlgorithm = 2,
    insertionSortAlgorithm = 3
};

namespace detail {

/** Ranges of at most this many positions past lo (17 elements) are finished
    by insertion sort in the introsort. */
constexpr int64_t kIntrosortThreshold = 16;

/** Orders the elements of an array by a key: less (a, b) on the elements. */
template <typename T, typename Less>
struct Sorter
{
    T* x;
    Less less;

    /** Hole partition on [lo, hi] with pivot x[lo]; values equal to the pivot
        go right. Returns the pivot's final index. */
    int64_t partition (int64_t lo, int64_t hi) const
    {
        const T pivot = x[lo];
        T moving = x[hi];
        int64_t left = lo, right = hi;
        while (left < right)
        {
            if (less (moving, pivot))
            {
                x[left] = moving;
                ++left;
                moving = x[left];
            }
            else
            {
                x[right] = moving;
                --right;
                moving = x[right];
            }
        }
        x[left] = pivot;
        return left;
    }

    /** Stable insertion sort of [lo, hi]. */
    void insertionSort (int64_t lo, int64_t hi) const
    {
        for (int64_t i = lo + 1; i <= hi; ++i)
        {
            const T value = x[i];
            int64_t j = i - 1;
            while (j >= lo && less (value, x[j]))
            {
                x[j + 1] = x[j];
                --j;
            }
            x[j + 1] = value;
        }
    }

    /** Moves x[lo + k] down the max-heap of [lo, lo + count). */
    void siftDown (int64_t lo, int64_t k, int64_t count) const
    {
        for (;;)
        {
            const int64_t l = 2 * k + 1;
            if (l >= count)
                return;
            int64_t child = l;
            const int64_t r = l + 1;
            if (r < count && less (x[lo + l], x[lo + r]))
                child = r; // equal children: the left one
            if (! less (x[lo + k], x[lo + child]))
                return;
            std::swap (x[lo + k], x[lo + child]);
            k = child;
        }
    }

    /** Heapsort of [lo, hi]: each extracted maximum goes to the range's end. */
    void heapsort (int64_t lo, int64_t hi) const
    {
        const int64_t count = hi - lo + 1;
        if (count < 2)
            return;
        for (int64_t k = count / 2 - 1; k >= 0; --k)
            siftDown (lo, k, count);
        for (int64_t end = count - 1; end > 0; --end)
        {
            std::swap (x[lo], x[lo + end]);
            siftDown (lo, 0, end);
        }
    }

    /** Quicksort of [lo, hi]: recursion on the left part, loop on the right. */
    void quicksort (int64_t lo, int64_t hi) const
    {
        while (lo < hi)
        {
            const int64_t p = partition (lo, hi);
            quicksort (lo, p - 1);
            lo = p + 1;
        }
    }

    void introsortLoop (int64_t lo, int64_t hi, long budget) const
    {
        while (hi - lo > kIntrosortThreshold)
        {
            if (budget == 1)
            {
                heapsort (lo, hi);
                return;
            }
            --budget;
            const int64_t p = partition (lo, hi);
            introsortLoop (lo, p - 1, budget);
            lo = p + 1;
        }
        insertionSort (lo, hi);
    }

    void introsort (int64_t n) const
    {
        if (n < 2)
            return;
        introsortLoop (0, n - 1, std::lrint (std::log2 (static_cast<double> (n))));
    }

    void sort (int64_t n, const SortAlgorithm* algorithm) const
    {
        const int choice = algorithm != nullptr ? static_cast<int> (*algorithm) : 0;
        switch (choice)
        {
            case quicksortAlgorithm: if (n >= 2) quicksort (0, n - 1); break;
            case heapsortAlgorithm: if (n >= 2) heapsort (0, n - 1); break;
            case insertionSortAlgorithm: if (n >= 2) insertionSort (0, n - 1); break;
            default: introsort (n); break;
        }
    }
};

template <typename T>
struct NaturalLess
{
    bool operator() (const T& a, const T& b) const noexcept { return a < b; }
};

template <typename T>
inline void reverseInPlace (T* x, uint64_t n) noexcept
{
    if (n < 2)
        return;
    for (uint64_t i = 0, j = n - 1; i < j; ++i, --j)
        std::swap (x[i], x[j]);
}

template <typename T>
inline void copyUnlessSame (T* dst, const T* src, uint64_t n) noexcept
{
    if (dst != src)
        for (uint64_t i = 0; i < n; ++i)
            dst[i] = src[i];
}

} // namespace detail

/** Sorts x ascending by introsort: partitions with a depth budget of
    lrint (log2 (n)), heapsort when the budget runs out, insertion sort for
    ranges of 17 or fewer elements. For integer elements (uint64_t, int). */
template <typename T>
inline void introsort (T* x, uint64_t n) noexcept
{
    detail::Sorter<T, detail::NaturalLess<T>> { x, {} }.introsort (static_cast<int64_t> (n));
}

/** Copies src to dst (no copy when they are the same array) and sorts dst
    ascending with the given algorithm (null: introsort). */
template <typename T>
inline void sortAscending (T* dst, const T* src, uint64_t n, const SortAlgorithm* algorithm) noexcept
{
    detail::copyUnlessSame (dst, src, n);
    detail::Sorter<T, detail::NaturalLess<T>> { dst, {} }.sort (static_cast<int64_t> (n), algorithm);
}

/** As sortAscending, then reverses dst (largest first). */
template <typename T>
inline void sortDescending (T* dst, const T* src, uint64_t n, const SortAlgorithm* algorithm) noexcept
{
    sortAscending (dst, src, n, algorithm);
    detail::reverseInPlace (dst, n);
}

/** Fills indices with 0 to n-1 ordered so that values[indices[k]] ascend
    (the introsort above, comparing the referenced values). */
void sortIndices (uint64_t* indices, const double* values, uint64_t n) noexcept;

/** Sorts by imaginary part, the larger first (qsort; equal parts compare
    equal, so their order is unspecified). */
void sortByImaginaryDescending (Complex<double>* x, uint64_t n) noexcept;

/** Sorts by real part, the smaller first (qsort). */
void sortByRealAscending (Complex<double>* x, uint64_t n) noexcept;

} // namespace VectorOps
} // namespace olv
