#pragma once
#include "dsp/filterdesign/StateSpace.h"
#include "dsp/filterdesign/ZeroPoleGain.h"

namespace olv
{
/** The state-space realisation of k prod(s - z) / prod(s - p) (nz <= np) as
    a series of first- and second-order blocks, one per real pole or
    conjugate pair, each second-order block balanced by t = diag(1, 1/wn),
    wn the geometric mean of its pole moduli. True unless a solve failed. */
bool zeroPoleGainToStateSpace (MatrixD& A, MatrixD& B, MatrixD& C, double& D,
                               const ComplexArray<double>& zeros, const ComplexArray<double>& poles, double k);

/** The same into a StateSpace record. */
bool zeroPoleGainToStateSpace (StateSpace& ss, const ZeroPoleGain& zpk);
}
