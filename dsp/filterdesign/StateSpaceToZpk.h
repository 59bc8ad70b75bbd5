#pragma once
// Zeros, poles and gain of a single-input single-output state-space model:
// the poles are the eigenvalues of A; the zeros and the gain come from the
// system matrix [B A; D C] by the reduction of Emami-Naeini and Van Dooren
// (Householder compressions deflating the infinite zeros, then the
// generalized eigenvalues of the remaining square pencil).
//
// Reference: A. Emami-Naeini, P. Van Dooren, "Computation of zeros of
// linear multivariable systems", Automatica 18 (1982).

#include "dsp/filterdesign/StateSpace.h"
#include "dsp/filterdesign/ZeroPoleGain.h"

#include <utility>

namespace olv
{
/** Poles, zeros and gain of the model. */
ZeroPoleGain stateSpaceToZeroPoleGain (const StateSpace& ss);

/** Zeros and gain of (A, B, C, D) written into the record. */
void transmissionZeros (ZeroPoleGain& out, const MatrixD& A, const MatrixD& B, const MatrixD& C, double D);

/** One reduction of a system matrix S of n + p rows and m + n columns, in
    place; returns (mu, nu). */
std::pair<int, int> reduceSystemMatrix (MatrixD& S, int m, int n, int p, double tol, int ro, int sigma);
}
