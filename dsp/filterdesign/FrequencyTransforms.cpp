/*
 * Moves an analog state-space prototype to its target band and then into the digital domain,
 * editing the record in place. The high-pass and band-stop forms go through invertParts first,
 * since they need the inverse of A; the band forms build matrices of twice the size with the block
 * helpers. bilinear expects the finished analog system, so it comes last. digitalZeros needs no
 * state space, only order, frequency and band type.
 */
#include "dsp/filterdesign/FrequencyTransforms.h"
#include "dsp/filterdesign/LinearSolver.h"

#include <cmath>

namespace olv
{
namespace
{
/** X = B / A and D -= (C / A) B, for the high-pass and band-stop forms. */
bool invertParts (StateSpace& ss, MatrixD& ai, MatrixD& x, MatrixD& y)
{
    // Each solve stands left of && so that it runs whatever came before and ai, x and y are
    // filled. A, B and C keep their old values; only D changes.
    bool ok = inverse (ai, ss.A);
    LinearSolver solver;
    ok = solver.solve (x, ss.A, ss.B) && ok;
    ok = rightDivide (y, ss.C, ss.A) && ok;
    MatrixD yb;
    multiply (yb, y, ss.B);
    ss.D -= yb.count > 0 ? yb.data[0] : 0.0;
    return ok;
}

/** Wn [top / q, I; -I, 0] (2n x 2n). */
MatrixD bandMatrix (const MatrixD& top, double q, double Wn)
{
    const uint64_t n = top.rows;
    MatrixD m (2 * n, 2 * n, 0.0);
    for (uint64_t i = 0; i < n; ++i)
    {
        for (uint64_t j = 0; j < n; ++j)
            m (i, j) = Wn * (top (i, j) / q);
        m (i, n + i) = Wn;
        m (n + i, i) = -Wn;
    }
    return m;
}

/** [top; 0] scaled (2n x 1). */
MatrixD stackWithZeros (const MatrixD& top, double factor)
{
    MatrixD m (2 * top.rows, 1, 0.0);
    for (uint64_t i = 0; i < top.rows; ++i)
        m (i, 0) = factor * top (i, 0);
    return m;
}

/** [left, 0] (1 x 2n). */
MatrixD rowWithZeros (const MatrixD& left)
{
    MatrixD m (1, 2 * left.columns, 0.0);
    for (uint64_t j = 0; j < left.columns; ++j)
        m (0, j) = left (0, j);
    return m;
}
}

bool lowpassToLowpass (StateSpace& ss, double Wn)
{
    if (ss.A.count > 0)
        scale (ss.A, ss.A, Wn);
    if (ss.B.count > 0)
        scale (ss.B, ss.B, Wn);
    return true;
}

// invertParts must see the old A before it is overwritten. A = -1, B = C = 1, D = 0 with Wn = 2
// become A = -2, B = 2, C = -1, D = 1, that is s / (s + 2).
bool lowpassToHighpass (StateSpace& ss, double Wn)
{
    MatrixD ai, x, y;
    const bool ok = invertParts (ss, ai, x, y);
    scale (ss.A, ai, Wn);
    scale (ss.B, x, -Wn);
    ss.C = y;
    return ok;
}

// Wn / q is just Bw: A = -1, B = C = 1 with Wn = 2, Bw = 1 give A = [-1, 2; -2, 0], or s / (s^2 +
// s + 4). D carries over.
bool lowpassToBandpass (StateSpace& ss, double Wn, double Bw)
{
    const double q = Wn / Bw;
    ss.A = bandMatrix (ss.A, q, Wn);
    ss.B = stackWithZeros (ss.B, Wn / q);
    ss.C = rowWithZeros (ss.C);
    return true;
}

bool lowpassToBandstop (StateSpace& ss, double Wn, double Bw)
{
    const double q = Wn / Bw;
    MatrixD ai, x, y;
    const bool ok = invertParts (ss, ai, x, y);
    ss.A = bandMatrix (ai, q, Wn);
    ss.B = stackWithZeros (x, -Bw);
    ss.C = rowWithZeros (y);
    return ok;
}

// For A = -1, B = C = 1, D = 0 and fs = 2, t1 is 0.75 and t2 is 1.25, so A becomes 0.6 and D 0.2;
// the gain at z = 1 stays 1.
bool bilinear (StateSpace& ss, double fs)
{
    const double t = 1.0 / fs, r = std::sqrt (t);
    const uint64_t n = ss.A.rows;
    MatrixD a;
    scale (a, ss.A, t / 2.0);
    MatrixD unit, t1, t2;
    identity (unit, n, n);
    t1 = unit;
    for (std::size_t i = 0; i < a.data.size(); ++i)
    {
        t1.data[i] += a.data[i];
        unit.data[i] -= a.data[i];
    }
    t2 = unit;

    bool ok = true;
    LinearSolver s1, s2, s3;
    MatrixD ad, bd, cdT, t2T, cT;
    ok = s1.solve (ad, t2, t1) && ok;
    ok = s2.solve (bd, t2, ss.B) && ok;
    scale (bd, bd, t / r);
    transpose (t2T, t2);
    transpose (cT, ss.C);
    ok = s3.solve (cdT, t2T, cT) && ok;
    MatrixD cOverT2;
    transpose (cOverT2, cdT);

    // The new D needs the analog B and D, so it is formed before the record is overwritten.
    MatrixD bHalf, prod;
    scale (bHalf, ss.B, t / 2.0);
    multiply (prod, cOverT2, bHalf);
    const double dd = (prod.count > 0 ? prod.data[0] : 0.0) + ss.D;

    MatrixD cd;
    scale (cd, cOverT2, r);
    ss.A = ad;
    ss.B = bd;
    ss.C = cd;
    ss.D = dd;
    return ok;
}

ComplexArray<double> digitalZeros (uint32_t n, double Wn, DigitalFilterDesignBase::FilterType type)
{
    ComplexArray<double> z;
    switch (type)
    {
        case DigitalFilterDesignBase::highpass:
            z.resize (n, Complex<double> (1.0, 0.0));
            break;
        case DigitalFilterDesignBase::bandpass:
            z.resize (2 * std::size_t (n));
            for (uint32_t k = 0; k < 2 * n; ++k)
                z[k] = Complex<double> (k < n ? 1.0 : -1.0, 0.0);
            break;
        case DigitalFilterDesignBase::bandstop:
        {
            // The 4 is 2 fs for the design rate fs = 2, which makes the zeros match the bilinear
            // mapping; Wn = 4 gives w0 = pi / 2 and zeros at +-i.
            const double w0 = 2.0 * std::atan2 (Wn, 4.0);
            z.resize (2 * std::size_t (n));
            for (uint32_t k = 0; k < 2 * n; ++k)
            {
                const double s = k % 2 == 0 ? 1.0 : -1.0;
                z[k] = Complex<double> (std::cos (s * w0), std::sin (s * w0));
            }
            break;
        }
        default:
            z.resize (n, Complex<double> (-1.0, 0.0));
            break;
    }
    return z;
}

void digitalZeros (ZeroPoleGain& zpk, uint32_t n, double Wn, DigitalFilterDesignBase::FilterType type)
{
    zpk.zeros = digitalZeros (n, Wn, type);
}
}
