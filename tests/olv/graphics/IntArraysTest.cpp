// Tests of dsp/math/IntArrays.h and rotationMatrixFromYawPitchRoll.

#include "dsp/math/IntArrays.h"
#include "dsp/math/Matrix3x3.h"

#include <gtest/gtest.h>

using namespace olv;

TEST (IntArrays, MinMaxAndDuplicates)
{
    const int32_t values[] = { 4, -2, 9, 7 };
    EXPECT_EQ (getMinValue (values, 4), -2);
    EXPECT_EQ (getMaxValue (values, 4), 9);
    EXPECT_EQ (getMinValue (values, 1), 4);
    // Even a count of 0 returns the first element, so the pointer must lead to at least one
    // readable value.
    EXPECT_EQ (getMaxValue (values, 0), 4);

    struct Case { const char* name; std::vector<int32_t> v; bool sorted; bool expected; };
    const Case cases[] = {
        { "empty", {}, false, false },
        { "one", { 1 }, false, false },
        { "neighbours", { 1, 1 }, false, true },
        { "apart", { 1, 2, 1 }, false, true },
        { "apart, sorted flag only compares neighbours", { 1, 2, 1 }, true, false },
        { "distinct", { 3, 1, 2 }, false, false },
    };
    // With the sorted flag only neighbours are compared, so the caller must pass sorted data: 1,
    // 2, 1 has a repeat, yet the answer is false.
    for (const auto& c : cases)
        EXPECT_EQ (containsDuplicates (c.v.data(), (int) c.v.size(), c.sorted), c.expected) << c.name;
}

TEST (IntArrays, RotationMatrixWrapperFillsAndReturns)
{
    Matrix3x3 m, expected;
    Matrix3x3::fromYawPitchRoll (expected, 0.3f, -0.2f, 1.1f);
    Matrix3x3& back = rotationMatrixFromYawPitchRoll (m, 0.3f, -0.2f, 1.1f);
    // Comparing addresses shows that the result is the argument itself, not a copy.
    EXPECT_EQ (&back, &m);
    // Exact equality holds only if the wrapper does the very same arithmetic.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (m.data()[i], expected.data()[i]);
}
