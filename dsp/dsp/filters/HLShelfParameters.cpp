/*
 * Turns three band gains, an overall gain and two transition frequencies into one biquad, and
 * moves the six values to and from OSC messages. The design is a low shelf and a high shelf, each
 * first order, multiplied into a single section. Incoming messages are checked for finite values
 * but not for range; limiting happens only in clip, while the design limits just the frequencies,
 * against the sample rate.
 */
#include "dsp/dsp/filters/HLShelfParameters.h"

#include "dsp/dsp/filters/FilterDesignLimits.h"
#include "dsp/osc/OscMessage.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace olv
{
namespace
{
// NaN passes through, so findNonFinite can still report it after a clip; an infinity becomes the
// nearer limit and is no longer visible there.
float clampKeepingNaN (float v, float lo, float hi) noexcept
{
    if (std::isnan (v))
        return v;
    return std::min (std::max (v, lo), hi);
}

float dbToGain (float db) noexcept
{
    return std::pow (10.0f, db / 20.0f);
}

// Both tables share the order G0, Gl, Gm, Gh, fl, fh with the local arrays below, which are
// matched to them by index; reorder all of them together.
const char* const kFieldAddresses[6] = { "/G0", "/Gl", "/Gm", "/Gh", "/fl", "/fh" };
const char* const kFieldNames[6] = { "G0", "Gl", "Gm", "Gh", "fl", "fh" };
} // namespace

HLShelfParameters::HLShelfParameters (float G0_, float Gl_, float Gm_, float Gh_, float fl_, float fh_) noexcept
    : G0 (G0_), Gl (Gl_), Gm (Gm_), Gh (Gh_), fl (fl_), fh (fh_)
{
}

void HLShelfParameters::clip() noexcept
{
    G0 = clampKeepingNaN (G0, -200.0f, 30.0f);
    Gl = clampKeepingNaN (Gl, -30.0f, 30.0f);
    Gm = clampKeepingNaN (Gm, -30.0f, 30.0f);
    Gh = clampKeepingNaN (Gh, -30.0f, 30.0f);
    fl = clampKeepingNaN (fl, 20.0f, 20000.0f);
    fh = clampKeepingNaN (fh, 20.0f, 20000.0f);
}

void HLShelfParameters::setDefault (HLShelfParameters& block) noexcept
{
    block = HLShelfParameters();
}

std::string HLShelfParameters::getDefaultText (const std::string& separator)
{
    const HLShelfParameters d;
    const float values[6] = { d.G0, d.Gl, d.Gm, d.Gh, d.fl, d.fh };
    std::ostringstream stream;
    // The classic locale keeps the decimal point a point, whatever the global locale is.
    stream.imbue (std::locale::classic());
    for (int i = 0; i < 6; ++i)
    {
        if (i > 0)
            stream << separator;
        stream << values[i];
    }
    return stream.str();
}

// The gain in dB is G0 + Gl at 0 Hz, tends to G0 + Gm between well separated transitions, and is
// G0 + Gh at Nyquist. G0 = -6, Gl = 3, Gm = 0, Gh = -3 gives -3, about -6 and -9 dB.
void HLShelfParameters::computeBiquad (BiquadCoefficients& out, float sampleRate) const noexcept
{
    if (Gl == 0.0f && Gm == 0.0f && Gh == 0.0f)
    {
        out.set (static_cast<double> (dbToGain (G0)), 0.0, 0.0, 1.0, 0.0, 0.0);
        return;
    }

    const float pi = 3.1415927f;
    float nl = filterlimits::limitDesignFrequency (fl, sampleRate) / sampleRate;
    float nh = filterlimits::limitDesignFrequency (fh, sampleRate) / sampleRate;
    // Crossed frequencies are exchanged while the gains stay put, so fl = 5000, fh = 200 designs
    // the same filter as 200 and 5000.
    if (nl > nh)
        std::swap (nl, nh);

    // Low shelf: first-order bilinear section with its transition at nl.
    const float gL = dbToGain (Gl - Gm);
    // Dividing by the root of the gain puts pole and zero at equal ratios either side of the
    // transition, so the shelf reaches half its dB step exactly at nl. kL is positive, which keeps
    // pL between -1 and 1 and the section stable.
    const float kL = std::tan (pi * nl) / std::sqrt (gL);
    const float pL = (kL - 1.0f) / (kL + 1.0f);
    const float zL = (kL * gL - 1.0f) / (kL * gL + 1.0f);

    // High shelf, transition at nh.
    const float gH = dbToGain (Gm - Gh);
    const float kH = std::tan (pi * nh) / std::sqrt (gH);
    const float pH = (kH - 1.0f) / (kH + 1.0f);
    const float zH = (kH * gH - 1.0f) / (kH * gH + 1.0f);

    // The two fractions scale each shelf to unity at Nyquist, leaving G0 and Gh as the gain there.
    const float K = dbToGain (G0) * dbToGain (Gh) * ((kH * gH + 1.0f) / (kH + 1.0f)) * ((kL * gL + 1.0f) / (kL + 1.0f));

    const float b0 = K;
    const float b1 = K * (zL + zH);
    const float b2 = K * zL * zH;
    const float a1 = pL + pH;
    const float a2 = pL * pH;
    out = BiquadCoefficients (b0, b1, b2, 1.0f, a1, a2);
}

OSCMessage HLShelfParameters::toOscMessage() const
{
    OSCMessage message ("/params");
    message.addFloat (G0);
    message.addFloat (Gl);
    message.addFloat (Gm);
    message.addFloat (Gh);
    message.addFloat (fl);
    message.addFloat (fh);
    return message;
}

bool HLShelfParameters::processOscMessage (const OSCMessage& message)
{
    float* fields[6] = { &G0, &Gl, &Gm, &Gh, &fl, &fh };
    if (message.matchesSignature ("nnnnnn", true) && message.matches ("/params"))
    {
        const Vector<float> v = message.getFloatArguments();
        if (v.size() != 6)
            return false;
        // All six are checked before the first is stored, so a rejected message leaves the block
        // unchanged.
        for (const float x : v)
            if (! std::isfinite (x))
                return false;
        for (int i = 0; i < 6; ++i)
            *fields[i] = v[static_cast<size_t> (i)];
        return true;
    }
    for (int i = 0; i < 6; ++i)
    {
        if (message.matchesSignature ("n", true) && message.matches (kFieldAddresses[i]))
        {
            const float x = message[0].getFloat();
            if (! std::isfinite (x))
                return false;
            *fields[i] = x;
            return true;
        }
    }
    return false;
}

// Returns true when all six are finite, leaving both outputs untouched; otherwise false, with the
// first offender in field order.
bool HLShelfParameters::findNonFinite (const char*& badName, float& badValue) const noexcept
{
    const float values[6] = { G0, Gl, Gm, Gh, fl, fh };
    for (int i = 0; i < 6; ++i)
    {
        if (! std::isfinite (values[i]))
        {
            badName = kFieldNames[i];
            badValue = values[i];
            return false;
        }
    }
    return true;
}

// Exact comparison: a block holding a NaN is unequal even to itself.
bool HLShelfParameters::operator== (const HLShelfParameters& o) const noexcept
{
    return G0 == o.G0 && Gl == o.Gl && Gm == o.Gm && Gh == o.Gh && fl == o.fl && fh == o.fh;
}

} // namespace olv
