#pragma once
// Grouping of zeros, poles and gain into second-order sections (rows
// b0 b1 b2 a0 a1 a2): conjugate-pair order, poles ordered by their distance
// from the unit circle, each pole given its nearest zero, optionally
// reversed and scaled.

#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/filterdesign/MatrixToolkit.h"
#include "dsp/filterdesign/ZeroPoleGain.h"

#include <cstdint>

namespace olv
{
/** Three-way comparison by distance from the unit circle (negative: a is
    nearer). A complex value is measured to the point of the circle at its
    angle (0 is at distance 1); a real value to +1 or -1 (0 at distance 0). */
int compareByUnitCircleDistance (const Complex<double>& a, const Complex<double>& b) noexcept;
int compareRealByUnitCircleDistance (double a, double b) noexcept;

/** The builder of one conversion. */
class ZpToSos
{
public:
    /** orderFlag 1 reverses the rows at the end; scaleMode 0 scales nothing. */
    ZpToSos (uint32_t orderFlag = 1, uint32_t scaleMode = 0) : order (orderFlag), scaleModeValue (scaleMode) {}

    /** Fills sections (N x 6) and gainOut; false, writing neither, when there
        are more zeros than poles or when zeros or poles cannot be paired. */
    bool convert (MatrixD& sections, double& gainOut, const ComplexArray<double>& zeros,
                  const ComplexArray<double>& poles, double gain);

    uint32_t getScaleMode() const noexcept { return scaleModeValue; }

private:
    uint32_t order, scaleModeValue;
};

/** The cascade of a digital filter: the sections of ZpToSos (order flag 1,
    no scaling), the gain multiplied into the first section's numerator,
    every value rounded to single precision. An empty cascade when the
    grouping fails or a value is not finite. Allocates. */
Vector<BiquadCoefficients*> zpkToCascade (const ZeroPoleGain& zpk);
}
