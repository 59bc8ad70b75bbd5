#pragma once

#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"

#include <type_traits>

namespace olv
{
/** An owning array of complex values (interleaved real and imaginary parts),
    for T = float or double: an olv::Vector of olv::Complex<T> with the same
    resize, access and error mapping (a failed growth throws olv::Exception
    "out of memory" and keeps the old contents). Copy assignment resizes to
    the source and copies it. Not synchronised. */
template <typename T>
class ComplexArray : public Vector<Complex<T>>
{
    static_assert (std::is_same<T, float>::value || std::is_same<T, double>::value,
                   "ComplexArray holds float or double values");

public:
    using Base = Vector<Complex<T>>;
    /** The constructors of olv::Vector: (n), (n, value), a list, a range. */
    using Base::Base;

    /** An empty array; allocates nothing. */
    ComplexArray() noexcept = default;
    /** Copies the values. Allocates. */
    ComplexArray (const ComplexArray&) = default;
    /** Takes over the other's storage; never allocates. */
    ComplexArray (ComplexArray&&) noexcept = default;
    /** Resizes to the source and copies it. Allocates. */
    ComplexArray& operator= (const ComplexArray&) = default;
    /** Takes over the other's storage; never allocates. */
    ComplexArray& operator= (ComplexArray&&) noexcept = default;
    /** Frees the storage. */
    ~ComplexArray() override = default;
};
} // namespace olv
