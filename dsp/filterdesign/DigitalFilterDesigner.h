#pragma once
// The filter designer's analog low-pass prototypes: zeros, poles and gain in
// the Laplace domain with the characteristic frequency at 1 rad/s.

#include "dsp/common/String.h"
#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"
#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/filterdesign/ZeroPoleGain.h"

#include <cstdint>

namespace olv
{
/** The band types of the filter designer. */
class DigitalFilterDesignBase
{
public:
    enum FilterType : int32_t { lowpass = 0, highpass = 1, bandpass = 2, bandstop = 3 };

    /** "lowpass", "highpass", "bandpass", "bandstop", letter case ignored;
        any other name gives lowpass. Thread-safe. */
    static FilterType filterTypeFromName (const String& name);
};

/** Digital IIR filter design: Butterworth, Chebyshev I and II, Bessel and
    elliptic low-pass, high-pass, band-pass and band-stop filters as cascades
    of second-order sections.

    Every design prewarps its edges, builds the family's analog prototype,
    realises it in state space, moves it to the band type, maps it to the
    digital domain by the bilinear transformation, takes it back to zeros,
    poles and gain (exact digital zeros for Butterworth and Chebyshev I) and
    groups it into sections, the overall gain in the first section's
    numerator, every coefficient rounded to single precision. Edges are kept
    within 10 Hz .. 0.49 x the sample rate. Runs on the caller's thread;
    allocates. */
class DigitalFilterDesigner
{
public:
    enum AnalogFilterTopology : int32_t { butterworth = 0, chebyshevType1 = 1, chebyshevType2 = 2, bessel = 3, elliptic = 4 };

    /** The family by one of its names ("chebyshev1", "chebyshev 1",
        "cauer", ...), letter case ignored; any other name gives butterworth.
        Thread-safe. */
    static AnalogFilterTopology topologyFromName (const String& name);

    /** Designs by names. Frequencies in Hz, ripple and attenuation in dB.
        An order below 1, a Bessel order above 25, a sample rate that is not
        finite and positive, a failed grouping or a non-finite coefficient
        give an empty cascade. Throws olv::Exception "FilterOrderTooLarge"
        for an elliptic order too large (nothing leaks). */
    static Vector<BiquadCoefficients*> design (int order, float f1, float f2, float passbandRippleDb,
                                               float stopbandAttenuationDb, float sampleRate,
                                               const String& filterType, const String& topology);

    /** Designs by values; the elliptic family designs with at least
        ripple + 1 dB of attenuation. */
    static Vector<BiquadCoefficients*> design (int order, float f1, float f2, float passbandRippleDb,
                                               float stopbandAttenuationDb, float sampleRate,
                                               DigitalFilterDesignBase::FilterType filterType,
                                               AnalogFilterTopology topology);

    /** Designs into an owning list: its old sections are deleted and the
        design moved in. An exception leaves the list unchanged. */
    static void design (Vector<BiquadCoefficients*>& sections, int order, float f1, float f2,
                        float passbandRippleDb, float stopbandAttenuationDb, float sampleRate,
                        const String& filterType, const String& topology);

    static Vector<BiquadCoefficients*> designButterworth (uint32_t order, double f1, double f2, double sampleRate,
                                                          DigitalFilterDesignBase::FilterType type);
    static Vector<BiquadCoefficients*> designChebyshevType1 (uint32_t order, double f1, double f2, double rippleDb,
                                                             double sampleRate, DigitalFilterDesignBase::FilterType type);
    static Vector<BiquadCoefficients*> designChebyshevType2 (uint32_t order, double f1, double f2, double attenuationDb,
                                                             double sampleRate, DigitalFilterDesignBase::FilterType type);
    static Vector<BiquadCoefficients*> designBessel (uint32_t order, double f1, double f2, double sampleRate,
                                                     DigitalFilterDesignBase::FilterType type);
    static Vector<BiquadCoefficients*> designElliptic (uint32_t order, double f1, double f2, double rippleDb,
                                                       double attenuationDb, double sampleRate,
                                                       DigitalFilterDesignBase::FilterType type);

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
