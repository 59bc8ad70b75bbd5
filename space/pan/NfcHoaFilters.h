#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/dsp/filters/FadedCascade.h"

#include <memory>

namespace Vort
{
/** Near-field compensation constants: speed of sound (m/s) and the smallest
    distance or radius (m). */
namespace nfc
{
constexpr double speedOfSound = 343.2;
constexpr float smallestDistance = 0.2f;
/** The largest order with reverse Bessel roots. */
constexpr unsigned largestOrder = 40;
/** 4 fs d / c. */
inline double alpha (double sampleRate, double distance) { return 4.0 * sampleRate * distance / speedOfSound; }
} // namespace nfc

/** The near-field compensation filter of one order n >= 1: the bilinear
    image of [theta_n(r s / c) / (r s / c)^n] / [theta_n(R s / c) / (R s / c)^n]
    (theta_n the reverse Bessel polynomial, r the source distance, R the
    reference radius), as ceil(n/2) second-order sections whose numerators
    come from the source distance and denominators from the radius. Only the
    changed half is recomputed. Never allocates after construction. */
class NFCHOAFilterModeling
{
public:
    /** Source at 1 m, radius 1.5 m, 44100 Hz; the roots sorted by imaginary
        part (largest first, an odd order's real root last). Allocates. */
    explicit NFCHOAFilterModeling (unsigned order);

    /** d floored at 0.2 (in single precision); true when it changed. */
    bool setSourceDistance (double d) noexcept;
    bool setReferenceRadius (double d) noexcept;
    /** Both alphas recomputed and both halves marked. */
    void setSampleRate (double rate) noexcept;
    /** Recomputes the marked halves and rebuilds the sections; true when
        anything was recomputed. */
    bool update() noexcept;
    /** Writes the sections as six floats each (b0 b1 b2 a0 a1 a2). */
    void writeCoefficients (float* out) const noexcept;

    unsigned getOrder() const noexcept { return order; }
    unsigned getNumSections() const noexcept { return (unsigned) sections.size(); }
    double getSourceDistance() const noexcept { return sourceDistance; }
    double getReferenceRadius() const noexcept { return referenceRadius; }
    double getSourceAlpha() const noexcept { return sourceAlpha; }
    double getRadiusAlpha() const noexcept { return radiusAlpha; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The sorted roots' real parts and squared magnitudes (M each). */
    const olv::Vector<double>& getRootRealParts() const noexcept { return rootRealParts; }
    const olv::Vector<double>& getRootSquaredMagnitudes() const noexcept { return rootSquaredMagnitudes; }
    const olv::Vector<olv::BiquadCoefficients*>& getSections() const noexcept { return sections; }

private:
    void computeHalf (olv::Vector<double>& out, double a) const noexcept;

    unsigned order;
    bool sourceChanged = true;
    bool radiusChanged = true;
    double sourceDistance = 1.0;
    double referenceRadius = 1.5;
    double sampleRate = 44100.0;
    double sourceAlpha = 0.0;
    double radiusAlpha = 0.0;
    olv::Vector<double> rootRealParts;
    olv::Vector<double> rootSquaredMagnitudes;
    olv::Vector<double> radiusSections;
    olv::Vector<double> sourceSections;
    olv::Vector<olv::BiquadCoefficients*> sections;
};

/** The N near-field filters of one source: one input, N + 1 outputs, output
    0 the input itself and output n through the filter of order n (a faded
    cascade, 5 ms crossfades). Threads: the setters run on the main thread or,
    not immediate, in a block (the OSC delivery): they never allocate and hand
    new sections to the cascades through their lock-free hand-over. */
class NFCHOAFilterBank : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Allocates. */
    explicit NFCHOAFilterBank (unsigned order);
    ~NFCHOAFilterBank() override;

    /** Source distance (m) for every order, then the update. */
    void setSourceDistance (double d, bool immediate);
    /** Reference radius (m) for every order, then the update. */
    void setReferenceRadius (double d, bool immediate);
    /** The source distance and reference radius in force (also kept at order 0). */
    double getSourceDistance() const noexcept { return sourceDistance; }
    double getReferenceRadius() const noexcept { return referenceRadius; }

    /** outputs[0] = input, outputs[n] = filter n of the input. */
    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;

    unsigned getOrder() const noexcept { return order; }
    const NFCHOAFilterModeling& getModel (unsigned n) const noexcept { return *models[n]; }
    const olv::FadedCascade& getFilter (unsigned n) const noexcept { return *filters[n]; }

private:
    void updateAll (bool immediate);

    unsigned order;
    double sourceDistance = 1.0;
    double referenceRadius = 1.5;
    std::vector<std::unique_ptr<NFCHOAFilterModeling>> models;
    std::vector<std::unique_ptr<olv::FadedCascade>> filters;
    olv::Vector<float> coefficientList;
};
} // namespace Vort
