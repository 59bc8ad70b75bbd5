#pragma once
// The stages of one design, shared by the designer and its tests: the
// digital zeros, poles and gain of a design, and its second-order sections
// before they are rounded to single precision.

#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/filterdesign/MatrixToolkit.h"

#include <cstdint>

namespace olv::detail
{
/** The families of the designer, as its topology enumeration numbers them. */
enum class DesignFamily : int32_t { butterworth = 0, chebyshevType1 = 1, chebyshevType2 = 2, bessel = 3, elliptic = 4 };

struct DesignRequest
{
    int order = 1;
    double f1 = 1000.0, f2 = 0.0;
    double rippleDb = 0.0, attenuationDb = 0.0;
    double sampleRate = 44100.0;
    DigitalFilterDesignBase::FilterType type = DigitalFilterDesignBase::lowpass;
    DesignFamily family = DesignFamily::butterworth;
};

/** Steps 1 to 9: the digital filter as zeros, poles and gain; false (the
    record untouched) for a request that designs nothing (order below 1, a
    Bessel order above 25, a sample rate that is not finite and positive).
    Throws "FilterOrderTooLarge" for an elliptic order too large. */
bool designZeroPoleGain (ZeroPoleGain& out, const DesignRequest& request);

/** Step 10 up to the rounding: the sections of a digital filter (order
    flag 1, no scaling) with its gain in the first row's numerator; false
    when the grouping fails or a coefficient is not finite. */
bool sectionsFromZeroPoleGain (MatrixD& sections, const ZeroPoleGain& digital);

/** Steps 1 to 10 up to the rounding: the N x 6 section rows with the gain
    in the first row's numerator; false when nothing is designed, the
    grouping fails or a coefficient is not finite. */
bool designSections (MatrixD& sections, const DesignRequest& request);
}
