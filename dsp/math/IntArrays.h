#pragma once

#include <cstdint>

namespace olv
{
/** The smallest of n 32-bit integers (n at least 1); the first element when
    n is below 2. */
int32_t getMinValue (const int32_t* values, int n) noexcept;

/** The largest of n 32-bit integers (n at least 1); the first element when
    n is below 2. */
int32_t getMaxValue (const int32_t* values, int n) noexcept;

/** True when two of the n integers are equal. False when n is below 2. With
    sorted true only neighbours are compared (the caller promises ascending
    order); otherwise a sorted copy is tested, so a repetition anywhere is
    found. Allocates for the copy (olv::Vector: a failure throws
    olv::Exception "out of memory"). */
bool containsDuplicates (const int32_t* values, int n, bool sorted);
} // namespace olv
