/*
 * Gives complex arithmetic on a plain pair of values whose memory layout can be relied on. The
 * compound assignments do the work, and the binary operators apply them to a by-value copy of one
 * operand, so a change to a compound form changes its binary form too. Complex division alone goes
 * through std::complex.
 */
#pragma once

#include <cmath>
#include <complex>

namespace olv {

/** A complex number: the real part, then the imaginary part (two values of T,
    no padding, so an array of them is an interleaved re/im array). */
template <typename T>
struct Complex
{
    T re {};
    T im {};

    constexpr Complex() noexcept = default;
    // Not explicit, so a plain real value converts to a complex number with imaginary part 0.
    constexpr Complex (T real, T imag = T()) noexcept : re (real), im (imag) {}
    constexpr Complex (const std::complex<T>& c) noexcept : re (c.real()), im (c.imag()) {}

    constexpr T real() const noexcept { return re; }
    constexpr T imag() const noexcept { return im; }

    /** The same value as a std::complex. */
    constexpr std::complex<T> toStd() const noexcept { return { re, im }; }

    constexpr Complex conj() const noexcept { return { re, -im }; }
    // For 3 + 4i this is 5, while norm gives 25; hypot avoids overflow in the intermediate
    // squares, which norm does not.
    T abs() const noexcept { return std::hypot (re, im); }
    /** re² + im². */
    constexpr T norm() const noexcept { return re * re + im * im; }

    constexpr Complex operator-() const noexcept { return { -re, -im }; }
    constexpr Complex& operator+= (const Complex& b) noexcept { re += b.re; im += b.im; return *this; }
    constexpr Complex& operator-= (const Complex& b) noexcept { re -= b.re; im -= b.im; return *this; }
    constexpr Complex& operator*= (const Complex& b) noexcept
    {
        // The new real part waits in r because the imaginary part still needs the old one, which
        // also keeps z *= z correct. (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
        const T r = re * b.re - im * b.im;
        im = re * b.im + im * b.re;
        re = r;
        return *this;
    }
    Complex& operator/= (const Complex& b) noexcept { return *this = Complex (toStd() / b.toStd()); }
    // The factor is taken by value, so scaling a number by its own re still uses the old value for
    // im.
    constexpr Complex& operator*= (T s) noexcept { re *= s; im *= s; return *this; }
    constexpr Complex& operator/= (T s) noexcept { re /= s; im /= s; return *this; }

    friend constexpr Complex operator+ (Complex a, const Complex& b) noexcept { return a += b; }
    friend constexpr Complex operator- (Complex a, const Complex& b) noexcept { return a -= b; }
    friend constexpr Complex operator* (Complex a, const Complex& b) noexcept { return a *= b; }
    friend Complex operator/ (Complex a, const Complex& b) noexcept { return a /= b; }
    friend constexpr Complex operator* (Complex a, T s) noexcept { return a *= s; }
    friend constexpr Complex operator* (T s, Complex a) noexcept { return a *= s; }
    friend constexpr Complex operator/ (Complex a, T s) noexcept { return a /= s; }
    // Exact comparison without tolerance; a number with a NaN part is unequal even to itself.
    friend constexpr bool operator== (const Complex& a, const Complex& b) noexcept { return a.re == b.re && a.im == b.im; }
    friend constexpr bool operator!= (const Complex& a, const Complex& b) noexcept { return ! (a == b); }
};

// Code that treats an array of these as interleaved values depends on there being no padding, so
// an added member stops the build here.
static_assert (sizeof (Complex<double>) == 16, "Complex<double> is two doubles");
static_assert (sizeof (Complex<float>) == 8, "Complex<float> is two floats");

} // namespace olv
