#pragma once
// The elliptic (Cauer) analog low-pass prototype: equiripple passband and
// stopband, passband edge at 1 rad/s, evaluated with Jacobi elliptic
// functions through descending and ascending Landen transformations.
//
// Arguments u are normalised to the quarter period: u = 1 stands for K.
// Stateless; any thread.
//
// Reference: S. J. Orfanidis, "Lecture notes on elliptic filter design"
// (Landen recursions, degree equation, the prototype's zeros and poles).

#include "dsp/containers/Complex.h"
#include "dsp/containers/ComplexArray.h"
#include "dsp/containers/Vector.h"

#include <cstdint>
#include <utility>

namespace olv::EllipticDesign
{
/** 2^-52, the tolerance of every Landen sequence the prototype computes. */
constexpr double landenTolerance = 2.220446049250313e-16;

/** The moduli v1 > v2 > ... of the descending Landen transformation of k,
    until one is at or below tol. k exactly 0 or 1 gives [k]; tol >= 1 or
    k <= tol gives an empty sequence. Allocates. */
Vector<double> landenSequence (double k, double tol);

/** K(k) and K'(k) = K(sqrt(1 - k^2)), K first; +inf for k = 1 (K) and
    k = 0 (K'); asymptotic forms near the ends. */
std::pair<double, double> completeIntegrals (double k, double tol);

/** cd(u K, k). */
double jacobiCd (double u, double k, double tol);
Vector<double> jacobiCd (const Vector<double>& u, double k, double tol);
Complex<double> jacobiCd (Complex<double> u, double k, double tol);

/** sn(u K, k). */
double jacobiSn (double u, double k, double tol);
Vector<double> jacobiSn (const Vector<double>& u, double k, double tol);
Complex<double> jacobiSn (Complex<double> u, double k, double tol);

/** u with cd(u K, k) = w, reduced to the fundamental periods (real part
    within 4, imaginary part within 2 K'/K). */
Complex<double> inverseJacobiCd (Complex<double> w, double k, double tol);

/** The degree equation through the nome, seven-term theta series:
    the modulus whose nome is q(k)^e. */
double solveDegreeEquationByNome (double e, double k, double tol);

/** The selectivity k of an order-N elliptic filter of discrimination k1. */
double solveDegreeEquation (uint32_t N, double k1, double tol);

/** The prototype's zeros and poles (conjugate pairs first, negative
    imaginary part first, an odd order's real pole last) and its gain
    factor H0 (10^(-Rp/20) for even N, 1 for odd N). Throws olv::Exception
    "FilterOrderTooLarge" before writing anything when the selectivity
    reaches 1 in double precision. */
void analogPrototype (double& gain, ComplexArray<double>& zeros, ComplexArray<double>& poles,
                      uint32_t N, double Rp, double Rs);

/** analogPrototype, then sets gain so that the prototype's value at s = 0
    is H0. */
void prototypeGain (double& gain, ComplexArray<double>& zeros, ComplexArray<double>& poles,
                    uint32_t N, double Rp, double Rs);
}
