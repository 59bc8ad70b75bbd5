/*
 * Computes near-field compensation filters from polynomial roots and runs one cascade per order on
 * a common input. Each model turns its roots and two scaled distances into section halves: a
 * setter only marks a half as changed, and update() recomputes it. The bank passes a new distance,
 * radius or sample rate to its models, then updateAll() hands the coefficients of the models that
 * changed to the matching cascades. Index 0 of the models and filters stays empty, so loops over
 * them start at 1.
 */
#include "space/pan/NfcHoaFilters.h"

#include "dsp/containers/Complex.h"
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
/** d floored at the smallest distance, compared in single precision. */
double floored (double d)
{
    const float f = static_cast<float> (d);
    // NaN fails every comparison, so it needs its own test to end up at the smallest distance.
    return static_cast<double> (f < nfc::smallestDistance || std::isnan (f) ? nfc::smallestDistance : f);
}
} // namespace

NFCHOAFilterModeling::NFCHOAFilterModeling (unsigned orderToUse)
    : order (orderToUse)
{
    const unsigned m = (order + 1) / 2;
    olv::Vector<olv::Complex<double>> roots;
    olv::getReverseBesselRoots ((int) order, roots);
    // Complex roots come in conjugate pairs, so with the largest imaginary parts first the leading
    // m entries hold one root of each pair. An odd order's real root lands in the middle, at m -
    // 1: three roots give m = 2, one pair at index 0 and the real root at index 1.
    std::stable_sort (roots.begin(), roots.end(),
                      [] (const olv::Complex<double>& a, const olv::Complex<double>& b) { return a.imag() > b.imag(); });
    rootRealParts.resize (m, 0.0);
    rootSquaredMagnitudes.resize (m, 0.0);
    for (unsigned k = 0; k < m && k < roots.size(); ++k)
    {
        rootRealParts[k] = roots[k].real();
        const double magnitude = std::sqrt (roots[k].real() * roots[k].real() + roots[k].imag() * roots[k].imag());
        rootSquaredMagnitudes[k] = magnitude * magnitude;
    }
    radiusSections.resize (3 * (std::size_t) m, 0.0);
    sourceSections.resize (3 * (std::size_t) m, 0.0);
    sections.setNumSections (m);
    sourceDistance = floored (1.0);
    referenceRadius = floored (1.5);
    sourceAlpha = nfc::alpha (sampleRate, sourceDistance);
    radiusAlpha = nfc::alpha (sampleRate, referenceRadius);
    update();
}

bool NFCHOAFilterModeling::setSourceDistance (double d) noexcept
{
    const double value = floored (d);
    // The comparison uses the floored value, so moving from 0.1 to 0.15 changes nothing and
    // triggers no recomputation.
    if (value == sourceDistance)
        return false;
    sourceDistance = value;
    sourceAlpha = nfc::alpha (sampleRate, value);
    sourceChanged = true;
    return true;
}

bool NFCHOAFilterModeling::setReferenceRadius (double d) noexcept
{
    const double value = floored (d);
    if (value == referenceRadius)
        return false;
    referenceRadius = value;
    radiusAlpha = nfc::alpha (sampleRate, value);
    radiusChanged = true;
    return true;
}

void NFCHOAFilterModeling::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    sourceAlpha = nfc::alpha (sampleRate, sourceDistance);
    radiusAlpha = nfc::alpha (sampleRate, referenceRadius);
    sourceChanged = radiusChanged = true;
}

// Each pair section is (s^2 - 2xs + q) / s^2 with s replaced by a(1 - z^-1) / (1 + z^-1). The
// factor (1 - z^-1)^2 is left out because it is common to both halves and cancels in their ratio.
// With x = -1, q = 2 and a = 2 the section is 2.5, -1, 0.5.
void NFCHOAFilterModeling::computeHalf (olv::Vector<double>& out, double a) const noexcept
{
    const unsigned m = (unsigned) rootRealParts.size();
    const unsigned pairs = (order % 2 == 0) ? m : m - 1;
    for (unsigned k = 0; k < pairs; ++k)
    {
        const double x = rootRealParts[k], q = rootSquaredMagnitudes[k];
        out[3 * k] = 1.0 - 2.0 * x / a + q / (a * a);
        out[3 * k + 1] = -2.0 * (1.0 - q / (a * a));
        out[3 * k + 2] = 1.0 + 2.0 * x / a + q / (a * a);
    }
    // The unpaired real root gives a first-order section, stored with a zero third coefficient.
    // With x = -1 and a = 2 it is 1.5, -0.5, 0.
    if (order % 2 == 1 && m > 0)
    {
        const double x = rootRealParts[m - 1];
        out[3 * (m - 1)] = 1.0 - x / a;
        out[3 * (m - 1) + 1] = -1.0 - x / a;
        out[3 * (m - 1) + 2] = 0.0;
    }
}

bool NFCHOAFilterModeling::update() noexcept
{
    if (! sourceChanged && ! radiusChanged)
        return false;
    if (sourceChanged)
        computeHalf (sourceSections, sourceAlpha);
    if (radiusChanged)
        computeHalf (radiusSections, radiusAlpha);
    sourceChanged = radiusChanged = false;
    // Both halves are rounded to single precision before they are stored. Equal source distance
    // and radius give equal alphas, hence identical numerators and denominators.
    auto f = [] (double v) { return static_cast<double> (static_cast<float> (v)); };
    for (unsigned k = 0; k < sections.size(); ++k)
        sections[k]->set (f (sourceSections[3 * k]), f (sourceSections[3 * k + 1]), f (sourceSections[3 * k + 2]),
                          f (radiusSections[3 * k]), f (radiusSections[3 * k + 1]), f (radiusSections[3 * k + 2]));
    return true;
}

// Section k starts at out[6 * k], so out must hold six floats for each section.
void NFCHOAFilterModeling::writeCoefficients (float* out) const noexcept
{
    for (unsigned k = 0; k < sections.size(); ++k)
    {
        const auto& s = *sections[k];
        const double v[] = { s.b0, s.b1, s.b2, s.a0, s.a1, s.a2 };
        for (int i = 0; i < 6; ++i)
            out[6 * k + i] = static_cast<float> (v[i]);
    }
}

//==============================================================================
NFCHOAFilterBank::NFCHOAFilterBank (unsigned orderToUse)
    : olv::AudioProcessorWithOscInAudioInterrupt (1, orderToUse + 1), order (orderToUse)
{
    models.resize (order + 1);
    filters.resize (order + 1);
    for (unsigned n = 1; n <= order; ++n)
    {
        models[n] = std::make_unique<NFCHOAFilterModeling> (n);
        filters[n] = std::make_unique<olv::FadedCascade> ((n + 1) / 2);
        filters[n]->setSampleRateAndBufferSize (getSampleRate(), getBufferSize(), true);
    }
    // One list serves all orders, with room for one section more than the highest order needs:
    // order 3 has 2 sections, 12 floats, and the list holds 18.
    coefficientList.resize (6 * (std::size_t) ((order + 1) / 2 + 1), 0.0f);
    // The models' constructors have already consumed their change marks. Setting the rate marks
    // both halves again, so the updateAll() below finds work for every order and loads every
    // cascade.
    for (unsigned n = 1; n <= order; ++n)
        models[n]->setSampleRate (getSampleRate());
    updateAll (true);
}

NFCHOAFilterBank::~NFCHOAFilterBank() = default;

void NFCHOAFilterBank::setSourceDistance (double d, bool immediate)
{
    sourceDistance = floored (d);
    for (unsigned n = 1; n <= order; ++n)
        models[n]->setSourceDistance (d);
    updateAll (immediate);
}

void NFCHOAFilterBank::setReferenceRadius (double d, bool immediate)
{
    referenceRadius = floored (d);
    for (unsigned n = 1; n <= order; ++n)
        models[n]->setReferenceRadius (d);
    updateAll (immediate);
}

void NFCHOAFilterBank::updateAll (bool immediate)
{
    for (unsigned n = 1; n <= order; ++n)
    {
        if (! models[n]->update())
            continue;
        models[n]->writeCoefficients (coefficientList.data());
        // The next order overwrites the list, so the cascade must have finished reading it when
        // this call returns.
        filters[n]->setCoefficients (coefficientList.data(), immediate);
    }
}

void NFCHOAFilterBank::process (float** outputs, float** inputs, unsigned n)
{
    if (! isInletActive (0))
        return;
    if (outputs[0] != inputs[0])
        olv::VectorOps::copy (outputs[0], inputs[0], n);
    // Every filter reads inputs[0], so outputs 1 and up must not share its buffer; only output 0
    // may.
    for (unsigned k = 1; k <= order; ++k)
        filters[k]->processChannel (outputs[k], inputs[0], n, false);
}

void NFCHOAFilterBank::sampleRateChanged (float rate)
{
    for (unsigned n = 1; n <= order; ++n)
    {
        models[n]->setSampleRate (rate);
        filters[n]->setSampleRate (rate);
    }
    // Runs after the loop, once models and cascades have the new rate, and without the immediate
    // flag.
    updateAll (false);
}

void NFCHOAFilterBank::bufferSizeChanged (unsigned n)
{
    for (unsigned k = 1; k <= order; ++k)
        filters[k]->setBufferSize (n);
}

void NFCHOAFilterBank::clearState()
{
    for (unsigned k = 1; k <= order; ++k)
        filters[k]->clearState();
}
} // namespace Vort
