#pragma once

#include <cstdint>

namespace olv
{
/** One second-order section H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2),
    six 64-bit floats in the order b0 b1 b2 a0 a1 a2.

    The denominator is stored as the polynomial's coefficients, not negated:
    y[n] = (b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]) / a0.
    A new record is the identity section 1, 0, 0, 1, 0, 0.

    A cascade of sections is an `olv::Vector<olv::BiquadCoefficients*>`
    (BiquadCascade.h, included below), which owns its sections. */
class BiquadCoefficients
{
public:
    /** The float-list layouts of a cascade of n sections:
        sixPerSection (6n: b0 b1 b2 a0 a1 a2 as stored),
        gainFirst (4n + 1: an overall gain, then b1/b0 b2/b0 a1 a2 of each
        section normalised to a0 = 1), fivePerSection (5n: b0 b1 b2 a1 a2 of
        each section normalised to a0 = 1). */
    enum Layout : int32_t
    {
        sixPerSection = 0,
        gainFirst = 1,
        fivePerSection = 2
    };

    /** The identity section. */
    BiquadCoefficients() noexcept = default;

    /** Six single-precision values, each widened to 64 bits. */
    BiquadCoefficients (float b0, float b1, float b2, float a0, float a1, float a2) noexcept;

    /** Overwrites the six fields in the order b0 b1 b2 a0 a1 a2. */
    void set (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    /** 1, 0, 0, 1, 0, 0. */
    void setIdentity() noexcept;

    /** Divides the five other fields by a0 and sets a0 to exactly 1; a section
        whose a0 is 0 is left as it is. */
    void normalize() noexcept;

    /** A normalised copy; this section is unchanged. */
    BiquadCoefficients normalized() const noexcept;

    /** True when b1, b2, a1 and a2 are all exactly 0 (b0 and a0 not looked at). */
    bool isGain() const noexcept;

    /** True when all six values are finite. */
    bool isFinite() const noexcept;

    // ===== layout arithmetic =================================================

    /** True when a list of `count` floats is at least one whole section of the
        layout and nothing else (layout 0: a multiple of 6; 1: count % 4 == 1;
        2: a multiple of 5; count >= 2 in each; an unknown layout: false). */
    static bool isValidCoefficientCount (unsigned count, const Layout* layout) noexcept;

    /** 6n, 4n + 1 or 5n; 0 for no section or an unknown layout. */
    static unsigned getNumCoefficients (unsigned numSections, const Layout* layout) noexcept;

    /** count / 6, (count - 1) / 4 or count / 5 (integer division); 0 for an
        unknown layout. */
    static unsigned getNumSections (unsigned numCoefficients, const Layout* layout) noexcept;

    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

} // namespace olv

#include "dsp/dsp/filters/BiquadCascade.h"
