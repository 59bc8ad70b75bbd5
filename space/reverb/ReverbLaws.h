#pragma once

#include "dsp/dsp/filters/HLShelfParameters.h"
#include "space/reverb/ReverbDecayParameters.h"

namespace Vort
{

//==============================================================================
// The laws of the late reverberation, as pure functions (32-bit floats).

/** The longest line delay, in ms. */
constexpr float reverbMaximumDelayMs = 1500.0f;
/** The smallest input gain g; the output factor 1/g stays below 1000. */
constexpr float reverbMinimumInputGain = 1.0e-3f;
/** The speed of sound used for the air filters, in m/s. */
constexpr float reverbSpeedOfSound = 343.2f;
/** The decay time that stands for "infinite", in s. */
constexpr float reverbInfiniteDecaySeconds = 1.0e8f;

/** The decay shelf of one line of delaySeconds (clamped to 0..1.5000001)
    for the decay time decaySeconds (tr0, or 1e8 when infinite):
    a = -60 d / decaySeconds dB per pass; G0 = 0, Gl = a/trl, Gm = a/trm,
    Gh = a/trh, with the crossovers fl and fh of the record. */
olv::HLShelfParameters reverbDecayShelf (float delaySeconds, float decaySeconds,
                                         const ReverbDecayParameters& decay) noexcept;

/** S = sum over the lines of 10^(-6 d / tr0) (as powf (10^(-0.006/tr0), 1000 d)),
    the energy left after one pass with the plain decay time. */
float reverbLoopEnergy (const float* delaysSeconds, unsigned numLines, float tr0Seconds) noexcept;

/** g = sqrt (n / S - 1), held at reverbMinimumInputGain or more. */
float reverbInputGain (const float* delaysSeconds, unsigned numLines, float tr0Seconds) noexcept;

/** The glide of tr0 from its present target to a new value, in ms: 50 when
    it falls, the rise in s x 1000 held within 500..5000 when it rises, and
    a negative value (no glide) when they differ by less than 0.01 s. */
float reverbTr0GlideMs (float fromSeconds, float toSeconds) noexcept;

/** The longest sub-block: the integer part of minDelayMs x 0.001 x rate,
    at most 64 and at least 1. */
unsigned reverbSubBlockLimit (float minDelayMs, float sampleRate) noexcept;

/** The shortest delay a line may take at a rate: 64 samples, in ms. */
float reverbLowestDelayMs (float sampleRate) noexcept;

//==============================================================================
// Air absorption.

/** The largest distance the air filter takes, in m. */
constexpr float airAbsorptionMaximumDistance = 100.0f;
/** The default cutoff of the air filter, in Hz. */
constexpr float airAbsorptionDefaultCutoff = 10000.0f;

/** The cutoff fh held within 0..sampleRate / sqrt (10). */
float airAbsorptionCutoff (float cutoffHz, float sampleRate) noexcept;

/** The shelf of the air filter for a distance (|d| clamped to 0..100 m) and a
    cutoff fh already held by airAbsorptionCutoff: fl = fh / sqrt (1000),
    Gh = d x 100 x (-0.00002) x (fh / 1000)^2 dB (-0.002 dB per metre at
    1 kHz), Gm = Gh x 0.001, G0 = Gl = 0. */
olv::HLShelfParameters airAbsorptionShelf (float distanceMetres, float cutoffHz) noexcept;

} // namespace Vort
