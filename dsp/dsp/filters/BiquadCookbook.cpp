/*
 * Turns a filter shape, frequency, Q and gain into one unnormalised second-order section, then
 * derives from it the terms of its magnitude response. Both are produced by the same `update`, so
 * they agree only until a field is changed or the coefficients are written directly. The input
 * checks come before the first write, which is how a refused update keeps the previous section and
 * terms.
 */
#include "dsp/dsp/filters/BiquadCookbook.h"

#include "dsp/dsp/filters/FilterDesignLimits.h"

#include <algorithm>
#include <cmath>

namespace olv
{
BiquadCookbook::BiquadCookbook (const Type* t) : type (t != nullptr ? *t : lowpass)
{
    update();
}

bool BiquadCookbook::update()
{
    const char* name = nullptr;
    float bad = 0.0f;
    // The checks hold for every type, even where a field has no part in the design: a plain gain
    // with q = 0 is refused as well.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || ! std::isfinite (frequency) || ! std::isfinite (q)
        || q <= 0.0 || ! std::isfinite (gainDb) || ! std::isfinite (twoPiOverRate) || ! std::isfinite (piOverRate)
        || (type == hlshelf && ! shelf.findNonFinite (name, bad)))
        return false;

    const double f = filterlimits::limitDesignFrequency (frequency, sampleRate);
    // The angle comes from `twoPiOverRate`, while the frequency limit uses `sampleRate`, so both
    // must be changed together. At 44100 Hz, 1000 Hz gives w0 of about 0.1425 and, with q = 1,
    // alpha of about 0.071.
    const double w0 = twoPiOverRate * f;
    const double c = std::cos (w0);
    const double s = std::sin (w0);
    const double alpha = s / (2.0 * q);
    const double A20 = std::pow (10.0, gainDb / 20.0);
    // The square root of A20. The peak shape multiplies by it above and divides by it below, so
    // the gain at the centre is A40 * A40 = A20.
    const double A40 = std::pow (10.0, gainDb / 40.0);
    const double a0s = 1.0 + alpha, a1s = -2.0 * c, a2s = 1.0 - alpha;

    BiquadCoefficients& k = coefficients;
    switch (type)
    {
        case hlshelf:
            shelf.computeBiquad (k, static_cast<float> (sampleRate));
            break;
        case lowpass:
            k.set (A20 * (1.0 - c) / 2.0, A20 * (1.0 - c), A20 * (1.0 - c) / 2.0, a0s, a1s, a2s);
            break;
        case highpass:
            k.set (A20 * (1.0 + c) / 2.0, -A20 * (1.0 + c), A20 * (1.0 + c) / 2.0, a0s, a1s, a2s);
            break;
        case bandpassConstantPeak:
            k.set (A20 * alpha, 0.0, -A20 * alpha, a0s, a1s, a2s);
            break;
        case bandpassConstantSkirt:
            k.set (A20 * s / 2.0, 0.0, -A20 * s / 2.0, a0s, a1s, a2s);
            break;
        case notch:
            k.set (A20, -2.0 * c * A20, A20, a0s, a1s, a2s);
            break;
        case allpass:
            // The numerator is the denominator in reverse order, which gives unit magnitude at all
            // frequencies; `gainDb` has no effect here.
            k.set (1.0 - alpha, -2.0 * c, 1.0 + alpha, a0s, a1s, a2s);
            break;
        case peak:
            k.set (1.0 + alpha * A40, -2.0 * c, 1.0 - alpha * A40, 1.0 + alpha / A40, -2.0 * c, 1.0 - alpha / A40);
            break;
        case lowshelf:
        case highshelf:
        {
            // With q = 4 and a gain of 20 dB, A is about 3.16 and the term under the root is about
            // -0.61, so beta uses the root of 0.61.
            const double A = A40;
            // q is the slope S; the absolute value keeps the root real for steep slopes.
            const double beta = 2.0 * std::sqrt (A) * (s / 2.0) * std::sqrt (std::fabs ((1.0 / q - 1.0) * (A + 1.0 / A) + 2.0));
            if (type == lowshelf)
                k.set (A * ((A + 1.0) - (A - 1.0) * c + beta), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                       A * ((A + 1.0) - (A - 1.0) * c - beta), (A + 1.0) + (A - 1.0) * c + beta,
                       -2.0 * ((A - 1.0) + (A + 1.0) * c), (A + 1.0) + (A - 1.0) * c - beta);
            else
                k.set (A * ((A + 1.0) + (A - 1.0) * c + beta), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                       A * ((A + 1.0) + (A - 1.0) * c - beta), (A + 1.0) - (A - 1.0) * c + beta,
                       2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - beta);
            break;
        }
        case gain:
            k.set (A20, 0.0, 0.0, 1.0, 0.0, 0.0);
            break;
        default:
            k.setIdentity();
            break;
    }

    // Read back from the finished section, so the shelf and identity cases are covered too. A
    // common factor in all six coefficients cancels in the response ratio, so no normalising is
    // needed.
    const double b0 = k.b0, b1 = k.b1, b2 = k.b2, a0 = k.a0, a1 = k.a1, a2 = k.a2;
    responseTerms[0] = b0 * b2;
    responseTerms[1] = a0 * a2;
    responseTerms[2] = (b0 + b1 + b2) * (b0 + b1 + b2);
    responseTerms[3] = b1 * (b0 + b2) + 4.0 * b0 * b2;
    responseTerms[4] = (a0 + a1 + a2) * (a0 + a1 + a2);
    responseTerms[5] = a1 * (a0 + a2) + 4.0 * a0 * a2;
    return true;
}

} // namespace olv
