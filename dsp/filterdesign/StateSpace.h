#pragma once
#include "dsp/filterdesign/MatrixToolkit.h"

namespace olv
{
/** A single-input single-output state-space model dx/dt = A x + B v,
    y = C x + D v: A n x n, B n x 1, C 1 x n, D a scalar (0 when built).
    Owns its matrices. */
struct StateSpace
{
    Matrix<double> A, B, C;
    double D = 0.0;

    uint64_t getNumStates() const noexcept { return A.rows; }
};
}
