#pragma once
// Stability of a denominator polynomial a[0] + a[1] z^-1 + ... through its
// reflection coefficients (the Levinson-Durbin recursion stepped down), with
// no root finding: stable when every reflection coefficient has magnitude
// below 1.

#include "dsp/containers/Vector.h"

#include <utility>

namespace olv
{
/** True when every root of a lies strictly inside the unit circle: trailing
    and leading exact zeros are removed first; an empty or all-zero list,
    or one coefficient, is stable. A reflection coefficient of magnitude 1
    or more at any step answers false before a step-down could throw. */
bool isStable (const Vector<double>& a);

namespace ReflectionCoefficients
{
    /** The test for a normalised polynomial (a[0] = 1) of 3 coefficients or more. */
    bool isStable (const Vector<double>& a);
    /** k[0 .. n-2] of a (n >= 1 coefficients); throws olv::Exception
        "invalid polynomial" when a[0] is 0. */
    Vector<double> toReflectionCoefficients (const Vector<double>& a);
}

/** One step down of the Levinson-Durbin recursion: the prediction polynomial
    of order p - 1 and the error d e, d = 1 / (1 - kp^2). Throws
    olv::Exception "invalid parameter" when |kp| is exactly 1. */
std::pair<Vector<double>, double> DurbinStepDown (const Vector<double>& a, double e);
/** The polynomial alone (error 0 in, the result error dropped). */
Vector<double> DurbinStepDown (const Vector<double>& a);
}
