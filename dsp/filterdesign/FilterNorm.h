#pragma once
// The L2 norm of a rational filter b(z)/a(z) from its truncated impulse
// response, the length estimate behind it, pole multiplicities, filtering
// in transposed direct form II, polynomial products (direct or through the
// real FFT), and the scaling of second-order sections by partial-cascade
// norms. Polynomials are in rising powers of z^-1, a[0] the leading
// coefficient.

#include "dsp/containers/ComplexArray.h"
#include "dsp/filterdesign/MatrixToolkit.h"

#include <cstdint>
#include <utility>

namespace olv
{
class ZpToSos;

namespace FilterNorm
{
    /** The L2 norm of b/a (norm type 0; any other type gives 0 after the
        stability test). Throws olv::Exception "unstable polynomial" when a
        is not stable or a root of a reaches modulus 1. */
    double filterNorm (const Vector<double>& b, const Vector<double>& a, int normType, double tolerance);

    /** How many impulse-response samples reach the tolerance. */
    uint32_t impulseResponseLength (const Vector<double>& b, const Vector<double>& a, double tolerance);

    /** The decay length of the poles: marginal poles by 5 periods of their
        slowest oscillation, the others by the largest modulus and its
        multiplicity. */
    double decayLength (const ComplexArray<double>& poles, double tolerance, uint64_t delay);

    /** For the poles sorted by decreasing modulus: each one's rank within its
        group of near-equal poles (1, 2, ...), and its input index. */
    std::pair<Vector<uint64_t>, Vector<uint64_t>> poleMultiplicities (const ComplexArray<double>& poles,
                                                                     double tolerance, bool reorder);

    /** The first L samples of the impulse response of b/a. */
    void impulseResponse (Vector<double>& h, const Vector<double>& b, const Vector<double>& a, uint32_t L);
}

/** y = x filtered by b/a (transposed direct form II), from a zero state or
    the given one (max(len b, len a) - 1 values). */
void filterSignal (Vector<double>& y, const Vector<double>& b, const Vector<double>& a,
                   const Vector<double>& x, const Vector<double>* initialState = nullptr);

/** y = x * h, len(x) + len(h) - 1 values: direct up to 32 values each,
    else through the real FFT. */
void convolve (Vector<double>& y, const Vector<double>& x, const Vector<double>& h);

/** Rescales the numerators of n sections by the norms of the partial
    cascades and returns the new overall gain (the cascade's response is
    unchanged). Scale mode 0 returns g untouched; mode 1 throws
    olv::Exception "scale mode 1 is not supported" before touching the
    matrix; no section returns g. */
double scaleSections (const ZpToSos& builder, MatrixD& sections, double g, uint32_t n);
}
