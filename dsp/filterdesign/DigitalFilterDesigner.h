#pragma once
// The filter designer's analog low-pass prototypes: zeros, poles and gain in
// the Laplace domain with the characteristic frequency at 1 rad/s.

#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"
#include "dsp/filterdesign/ZeroPoleGain.h"

#include <cstdint>

namespace olv
{
/** The band types of the filter designer. */
class DigitalFilterDesignBase
{
public:
    enum FilterType : int32_t { lowpass = 0, highpass = 1, bandpass = 2, bandstop = 3 };
};

class DigitalFilterDesigner
{
public:
    /** Butterworth: n poles cos + j sin of (n + 1 + 2i) pi / (2n), each from
        its own cosine and sine (not symmetrised); no zeros; gain 1. */
    static ZeroPoleGain butterworthPrototype (uint32_t n);

    /** Chebyshev type I with a passband ripple in dB, clamped to 0.01 .. 30
        (NaN counts as 0.01): exactly conjugate poles, no zeros; gain 1 at
        0 rad/s for odd orders, -Rp dB for even orders. n at least 1. */
    static ZeroPoleGain chebyshevType1Prototype (uint32_t n, double rippleDb);

    /** Chebyshev type II (inverse Chebyshev) with the stopband edge at
        1 rad/s, where the attenuation first reaches Rs dB (clamped to
        0.01 .. 200, NaN counts as 0.01): zeros on the imaginary axis, poles
        in the left half-plane, |H(0)| = 1. n = 0 gives an empty record. */
    static ZeroPoleGain chebyshevType2Prototype (uint32_t n, double attenuationDb);

    /** Bessel, normalised so that the poles' moduli multiply to 1 (gain 1 at
        0 rad/s, the Butterworth asymptote); orders 1 to 25. Another order
        gives a record without poles. */
    static ZeroPoleGain besselPrototype (uint32_t n);
};

/** Sets roots to the n roots of the reverse Bessel polynomial of order n
    (the roots of 2^n theta_n (s / 2)), conjugates next to each other, the
    positive imaginary part first, an odd order's real root last. Orders
    outside 1 to 40 empty the vector. Allocates. */
void getReverseBesselRoots (int n, Vector<Complex<double>>& roots);
}
