#pragma once

#include "dsp/dsp/filters/BiquadCoefficients.h"

#include <string>

namespace olv
{
class OSCMessage;

/** The parameters of a three-band shelving equaliser: an overall gain `G0`,
    the gains `Gl`, `Gm`, `Gh` of the low, mid and high bands (dB; a band's
    total gain is G0 plus its own) and the crossovers `fl` (low/mid) and `fh`
    (mid/high) in Hz. A plain record of six floats in that order; the default
    record is 0, 0, 0, 0, 250, 4000. */
class HLShelfParameters
{
public:
    /** 0, 0, 0, 0 dB, 250 Hz, 4000 Hz. */
    HLShelfParameters() noexcept = default;

    /** The six values unchanged, in field order (dB, dB, dB, dB, Hz, Hz). */
    HLShelfParameters (float G0, float Gl, float Gm, float Gh, float fl, float fh) noexcept;

    /** Clamps G0 to -200..30 dB, Gl, Gm, Gh to -30..30 dB, fl and fh to
        20..20000 Hz; a value that is not a number is left as it is. */
    void clip() noexcept;

    /** `block.clip()`. */
    static void clip (HLShelfParameters& block) noexcept { block.clip(); }

    /** Resets a block to 0, 0, 0, 0 dB, 250 Hz, 4000 Hz. */
    static void setDefault (HLShelfParameters& block) noexcept;

    /** The six default values written as a standard stream writes floats,
        joined by the separator: "0 0 0 0 250 4000" for " ". */
    static std::string getDefaultText (const std::string& separator);

    /** Designs the shelf as one section, the product of a low and a high
        first-order shelf (bilinear transform), in single precision: a pure
        gain 10^(G0/20) when Gl, Gm and Gh are all 0. The crossovers are
        swapped when fl > fh, and each is designed within 1 Hz .. 0.45 x the
        rate so that both poles stay inside the unit circle (the fields keep
        the values given). Units: sampleRate in Hz. */
    void computeBiquad (BiquadCoefficients& out, float sampleRate) const noexcept;

    /** "/params" with the six values as float arguments in field order. */
    OSCMessage toOscMessage() const;

    /** "/params" with exactly six numbers sets all six fields; "/G0", "/Gl",
        "/Gm", "/Gh", "/fl" or "/fh" with exactly one number sets that field.
        Nothing is clipped. Returns false and changes nothing for any other
        message, and for a number that is not finite. */
    bool processOscMessage (const OSCMessage& message);

    /** True when the six values are finite; otherwise `badName` and
        `badValue` name the first that is not. */
    bool findNonFinite (const char*& badName, float& badValue) const noexcept;

    bool operator== (const HLShelfParameters& other) const noexcept;
    bool operator!= (const HLShelfParameters& other) const noexcept { return ! (*this == other); }

    float G0 = 0.0f;
    float Gl = 0.0f;
    float Gm = 0.0f;
    float Gh = 0.0f;
    float fl = 250.0f;
    float fh = 4000.0f;
};

} // namespace olv
