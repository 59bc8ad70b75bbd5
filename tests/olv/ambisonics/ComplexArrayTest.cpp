// olv::ComplexArray, the work buffer of the complex harmonics.

#include "dsp/common/Exception.h"
#include "dsp/containers/ComplexArray.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
template <typename T>
void checkComplexArray()
{
    olv::ComplexArray<T> a;
    EXPECT_EQ (a.size(), 0u);
    a.resize (3);
    EXPECT_EQ (a[2].re, T (0));
    EXPECT_EQ (a[2].im, T (0));
    a[0] = olv::Complex<T> (T (1), T (-2));
    a[2] = olv::Complex<T> (T (3), T (4));

    // Interleaved real and imaginary parts.
    const T* raw = reinterpret_cast<const T*> (a.data());
    EXPECT_EQ (raw[1], T (-2));
    EXPECT_EQ (raw[4], T (3));

    olv::ComplexArray<T> b (5);
    b = a;
    ASSERT_EQ (b.size(), 3u);
    EXPECT_EQ (b[2], olv::Complex<T> (T (3), T (4)));

    // A failed growth is the library's "out of memory" and keeps the contents.
    try
    {
        a.resize (std::size_t (1) << 58); // 2^61 or 2^62 bytes
        FAIL() << "no exception";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (std::string (e.what()), "out of memory");
    }
    ASSERT_EQ (a.size(), 3u);
    EXPECT_EQ (a[0], olv::Complex<T> (T (1), T (-2)));
}

TEST (SphericalHarmonics, ComplexArrayResizesCopiesAndMapsGrowthFailures)
{
    checkComplexArray<float>();
    checkComplexArray<double>();
}
} // namespace
