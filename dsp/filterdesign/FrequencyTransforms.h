#pragma once
// Frequency transformations of a state-space prototype (low-pass to
// low-pass, high-pass, band-pass, band-stop) and the bilinear
// transformation; the exact digital zeros of the band types. Each
// transformation works in place and returns true when every solve it made
// succeeded.

#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/filterdesign/StateSpace.h"

namespace olv
{
/** A = Wn A, B = Wn B (each when not empty). */
bool lowpassToLowpass (StateSpace& ss, double Wn);
/** s -> Wn / s. */
bool lowpassToHighpass (StateSpace& ss, double Wn);
/** s -> (s^2 + Wn^2) / (Bw s); doubles the states. */
bool lowpassToBandpass (StateSpace& ss, double Wn, double Bw);
/** s -> Bw s / (s^2 + Wn^2); doubles the states. */
bool lowpassToBandstop (StateSpace& ss, double Wn, double Bw);
/** Bilinear transformation at the design sample rate fs (the designer
    passes 2): analog u maps to the digital frequency 2 atan(u / (2 fs)). */
bool bilinear (StateSpace& ss, double fs);

/** The exact digital zeros of an order-n design of the band type: n at -1
    (low-pass), n at +1 (high-pass), n at +1 then n at -1 (band-pass), 2n on
    the unit circle at +-2 atan2(Wn, 4) alternately (band-stop). */
ComplexArray<double> digitalZeros (uint32_t n, double Wn, DigitalFilterDesignBase::FilterType type);
/** The same, replacing the record's zeros. */
void digitalZeros (ZeroPoleGain& zpk, uint32_t n, double Wn, DigitalFilterDesignBase::FilterType type);
}
