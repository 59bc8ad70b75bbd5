/*
 * Holds the arithmetic of a single second-order section and the size rules of the flat list
 * layouts. Normalising works on the stored doubles, while the static functions convert between
 * section and value counts without needing a section. The cascade uses them to check and split
 * incoming lists.
 */
#include "dsp/dsp/filters/BiquadCoefficients.h"

#include <cmath>

namespace olv
{
BiquadCoefficients::BiquadCoefficients (float b0_, float b1_, float b2_, float a0_, float a1_, float a2_) noexcept
    : b0 (b0_), b1 (b1_), b2 (b2_), a0 (a0_), a1 (a1_), a2 (a2_)
{
}

void BiquadCoefficients::set (double b0_, double b1_, double b2_, double a0_, double a1_, double a2_) noexcept
{
    b0 = b0_;
    b1 = b1_;
    b2 = b2_;
    a0 = a0_;
    a1 = a1_;
    a2 = a2_;
}

void BiquadCoefficients::setIdentity() noexcept
{
    set (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
}

void BiquadCoefficients::normalize() noexcept
{
    // Dividing by 0 would fill the section with infinities or NaN, so callers that need a0 = 1
    // must rule this case out themselves.
    if (a0 == 0.0)
        return;
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
    // Set last, because the divisions above still need the old value: 2, 1, 0, 4, 2, 1 becomes
    // 0.5, 0.25, 0, 1, 0.5, 0.25.
    a0 = 1.0;
}

BiquadCoefficients BiquadCoefficients::normalized() const noexcept
{
    BiquadCoefficients copy (*this);
    copy.normalize();
    return copy;
}

bool BiquadCoefficients::isGain() const noexcept
{
    return b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0;
}

bool BiquadCoefficients::isFinite() const noexcept
{
    return std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2)
        && std::isfinite (a0) && std::isfinite (a1) && std::isfinite (a2);
}

bool BiquadCoefficients::isValidCoefficientCount (unsigned count, const Layout* layout) noexcept
{
    // The lower bound refuses an empty list, which would pass the remainder tests for 6 and 5, and
    // a lone gain without sections, since 1 % 4 == 1.
    if (layout == nullptr || count < 2)
        return false;
    switch (*layout)
    {
        case sixPerSection:  return count % 6 == 0;
        case gainFirst:      return count % 4 == 1;
        case fivePerSection: return count % 5 == 0;
        default:             return false;
    }
}

unsigned BiquadCoefficients::getNumCoefficients (unsigned numSections, const Layout* layout) noexcept
{
    if (layout == nullptr || numSections == 0)
        return 0;
    switch (*layout)
    {
        case sixPerSection:  return 6 * numSections;
        case gainFirst:      return 4 * numSections + 1;
        case fivePerSection: return 5 * numSections;
        default:             return 0;
    }
}

unsigned BiquadCoefficients::getNumSections (unsigned numCoefficients, const Layout* layout) noexcept
{
    if (layout == nullptr)
        return 0;
    switch (*layout)
    {
        case sixPerSection:  return numCoefficients / 6;
        // The zero test stops the unsigned subtraction from wrapping round to a huge section
        // count. Counts 1 to 4 give 0 sections, 5 gives 1 and 9 gives 2.
        case gainFirst:      return numCoefficients == 0 ? 0 : (numCoefficients - 1) / 4;
        case fivePerSection: return numCoefficients / 5;
        default:             return 0;
    }
}

} // namespace olv
