#pragma once
// Real FFT of power-of-two length, in place on doubles, with lazily built
// twiddle tables that serve every smaller length.
//
// Forward packing (realDft, direction >= 0), R[k] = sum a[j] cos(2 pi j k/n),
// I[k] = sum a[j] sin(2 pi j k/n) (plus sign):
//   a[0] = R[0], a[1] = R[n/2], a[2k] = R[k], a[2k+1] = I[k] (0 < k < n/2).
// The inverse (direction < 0) takes that packing and is unscaled: a forward
// transform followed by an inverse one gives n/2 times the input.

#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"

#include <cstdint>

namespace olv
{
/** The core routine; n a power of two >= 2, the tables at least
    2 + sqrt(n/2) and n/2 entries (entries 0 and 1 of bitReversalTable say
    what the tables were built for: 0 rebuilds them). */
void realDft (int n, int direction, double* a, int* bitReversalTable, double* cosSinTable) noexcept;

/** A real transform of one length with its tables and work array. One
    thread at a time. */
class RealFft
{
public:
    /** Throws olv::Exception "invalid FFT size N" unless n is a power of two >= 2. Allocates. */
    explicit RealFft (uint32_t n);

    /** Changes the length (tables rebuilt at the next transform); the same
        length keeps them. Throws as the constructor. Allocates. */
    void setSize (uint32_t n);
    uint32_t getSize() const noexcept { return size; }

    /** The full spectrum X[k] = sum x[j] e^(-2 pi i j k / n), n bins. */
    void forward (Complex<double>* X, const double* x) noexcept;
    /** The exact inverse of forward, from bins 0 .. n/2. */
    void inverse (double* x, const Complex<double>* X) noexcept;

private:
    uint32_t size = 0;
    Vector<int> bitReversalTable;
    Vector<double> cosSinTable;
    Vector<double> work;
};
}
