#pragma once

#include "dsp/containers/AlignedAllocator.h"
#include "dsp/containers/Complex.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace olv {

namespace detail {
/** In a catch (...) block around a resize: throws the library exception for
    the current one (std::bad_alloc gives "out of memory", another standard
    exception its text, both at the caller's location; anything else
    exceptions::Unknown in the allocation unit). */
[[noreturn]] void throwResizeFailure();
/** In a catch (...) block around a push_back: the same mapping with the
    vector implementation's locations ("out of memory"; "exception <what>
    occurred"; exceptions::Unknown). */
[[noreturn]] void throwPushBackFailure();
} // namespace detail

/** The library's owning array: a standard vector over 16-byte aligned storage
    (AlignedAllocator) with a virtual destructor. resize and push_back turn
    the storage's failures into olv exceptions and leave the old contents in
    place when they fail.

    A vector of pointers owns the pointed-to objects only when its owner says
    so by calling deleteAll before the vector goes; the destructor frees only
    the storage. Not synchronised: keep a vector to one thread at a time.
    Moving and swapping never allocate. */
template <typename T>
class Vector : public std::vector<T, AlignedAllocator<T>>
{
public:
    using Base = std::vector<T, AlignedAllocator<T>>;
    using typename Base::size_type;
    using typename Base::value_type;

    /** An empty vector; allocates nothing. */
    Vector() noexcept = default;

    /** n value-initialised elements. Allocates; failures as resize. */
    explicit Vector (size_type n) { resize (n); }

    /** n copies of value. Allocates; failures as resize. */
    Vector (size_type n, const T& value) { resize (n, value); }

    /** The listed elements. Allocates. */
    Vector (std::initializer_list<T> values) : Base (values) {}

    /** The elements of [first, last). Allocates. */
    template <typename InputIt,
              typename = std::enable_if_t<! std::is_integral<InputIt>::value,
                                          typename std::iterator_traits<InputIt>::iterator_category>>
    Vector (InputIt first, InputIt last) : Base (first, last) {}

    /** n values evenly spaced from a to b (the last one exactly b; n = 1
        gives b alone). Only for Vector<double>. Allocates. */
    template <typename U = T, typename = std::enable_if_t<std::is_same<U, double>::value>>
    Vector (double a, double b, size_type n);

    /** Copies the elements (resize, then element-wise copy). */
    Vector (const Vector& other) : Base()
    {
        copyFrom (other);
    }

    /** Takes over the other's storage; the other is left empty. */
    Vector (Vector&& other) noexcept : Base (std::move (static_cast<Base&> (other))) {}

    /** Does nothing for itself; otherwise resizes to the other's size and
        copies its elements. */
    Vector& operator= (const Vector& other)
    {
        if (this != &other)
            copyFrom (other);
        return *this;
    }

    /** Takes over the other's storage, releasing this one's. */
    Vector& operator= (Vector&& other) noexcept
    {
        if (this != &other)
        {
            Base released;
            static_cast<Base&> (*this).swap (released);
            static_cast<Base&> (*this).swap (static_cast<Base&> (other));
        }
        return *this;
    }

    Vector& operator= (std::initializer_list<T> values)
    {
        Base::operator= (values);
        return *this;
    }

    /** Destroys the elements and releases the storage. */
    virtual ~Vector() = default;

    /** Sets the size to n: does nothing when n is the current size; new
        elements are value-initialised (0, null, the default record).
        Throws olv::Exception "out of memory" when the storage cannot grow,
        olv::Exception with the cause's text for another standard exception,
        exceptions::Unknown otherwise; the old contents then stay. */
    void resize (size_type n)
    {
        if (n == this->size())
            return;
        try
        {
            Base::resize (n);
        }
        catch (...)
        {
            detail::throwResizeFailure();
        }
    }

    /** As resize (n), new elements being copies of value. */
    void resize (size_type n, const T& value)
    {
        if (n == this->size())
            return;
        try
        {
            Base::resize (n, value);
        }
        catch (...)
        {
            detail::throwResizeFailure();
        }
    }

    /** Appends a copy of value, which may be one of this vector's own
        elements. Throws olv::Exception "out of memory" on allocation failure,
        "exception <what> occurred" for another standard exception,
        exceptions::Unknown otherwise; the old contents then stay. */
    void push_back (const T& value)
    {
        try
        {
            Base::push_back (value);
        }
        catch (...)
        {
            detail::throwPushBackFailure();
        }
    }

    /** Appends value, moved in; failures as push_back (const T&). */
    void push_back (T&& value)
    {
        try
        {
            Base::push_back (std::move (value));
        }
        catch (...)
        {
            detail::throwPushBackFailure();
        }
    }

    /** Exchanges the contents with another vector; never allocates. */
    void swap (Vector& other) noexcept { Base::swap (static_cast<Base&> (other)); }

    /** Removes the first element equal to value (linear search); true when one
        was removed. */
    template <typename U = T,
              typename = decltype (std::declval<const U&>() == std::declval<const U&>())>
    bool removeValue (const T& value)
    {
        const auto it = std::find (this->begin(), this->end(), value);
        if (it == this->end())
            return false;
        this->erase (it);
        return true;
    }

    /** For vectors of pointers: deletes every pointed-to object, from first to
        last, skipping null slots, and sets each slot to null. The size is
        kept. */
    template <typename U = T, std::enable_if_t<std::is_pointer<U>::value, int> = 0>
    void deleteAll() noexcept
    {
        for (auto& p : *this)
        {
            if (p != nullptr)
            {
                delete p;
                p = nullptr;
            }
        }
    }

    /** Keeps the first occurrence of each value, in order (uint64_t vectors).
        Allocates. */
    template <typename U = T, std::enable_if_t<std::is_same<U, uint64_t>::value, int> = 0>
    void removeDuplicates()
    {
        if (this->size() <= 1)
            return;
        const Vector unique = VectorOps::uniqueValues (*this, false);
        resize (unique.size());
        std::copy (unique.begin(), unique.end(), this->begin());
    }

    /** Sorts the elements by real part, smallest first, when there are two or
        more (Complex<double> vectors). */
    template <typename U = T, std::enable_if_t<std::is_same<U, Complex<double>>::value, int> = 0>
    void sortByReal() noexcept
    {
        if (this->size() >= 2)
            VectorOps::sortByRealAscending (this->data(), this->size());
    }

    /** Destroys the elements and frees the storage: the vector is empty with
        no capacity. */
    void releaseStorage() noexcept
    {
        Base released;
        Base::swap (released);
    }

private:
    void copyFrom (const Vector& other)
    {
        if constexpr (std::is_default_constructible<T>::value && std::is_copy_assignable<T>::value)
        {
            resize (other.size());
            if constexpr (std::is_same<T, float>::value || std::is_same<T, double>::value)
                VectorOps::copy (this->data(), other.data(), other.size());
            else
                std::copy (other.begin(), other.end(), this->begin());
        }
        else
        {
            Base::operator= (other);
        }
    }
};

template <typename T>
template <typename U, typename>
Vector<T>::Vector (double a, double b, size_type n)
{
    resize (n);
    VectorOps::linspace (this->data(), a, b, n);
}

/** Removes the elements at the given positions (each position once, however
    often it is listed) by moving the following elements down; returns how
    many were removed. When any position is not below the size, nothing is
    removed and 0 is returned. Allocates a sorted copy of the positions. */
template <typename T>
uint64_t VectorOps::removeIndices (Vector<T>& vector, const uint64_t* indices, uint64_t count)
{
    if (count == 0)
        return 0;
    const uint64_t largest = *std::max_element (indices, indices + count);
    if (largest >= vector.size())
        return 0;
    Vector<uint64_t> positions (indices, indices + count);
    sortDescending (positions.data(), positions.data(), count, nullptr);
    positions.removeDuplicates();
    for (const uint64_t position : positions)
        vector.erase (vector.begin() + static_cast<std::ptrdiff_t> (position));
    return positions.size();
}

/** Exchanges two vectors' contents; never allocates. */
template <typename T>
inline void swap (Vector<T>& a, Vector<T>& b) noexcept
{
    a.swap (b);
}

} // namespace olv
