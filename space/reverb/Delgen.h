#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/osc/OscInterface.h"

#include <cstdint>

namespace Vort
{

/** Library-wide constants of the delay-set generator. */
extern const float delgenDefaultDistribution; ///< 0.5
extern const float delgenMinDistribution;     ///< 0.1
extern const float delgenMaxDistribution;     ///< 0.9
/** The smallest span between the first and the last delay, in ms. */
constexpr float delgenMinimumSpanMs = 3.2879817f;

/** Turns a count, a minimum and a maximum (ms) and a distribution centroid
    (0..1) into an ascending set of delay times in ms.

    Up to 16 delays the relative positions come from a fixed irregular table
    of sixteen values; a rank table picks which entries a smaller count uses
    (2 delays: values 2 and 37; 3 add 23; 4 add 11; ...; from 9 on in table
    order). Above 16 the positions are a normalised cumulative sum of uniform
    steps drawn from olv::CRandom seeded with 0, so a count always gives the
    same set. The positions x in 0..1 are bent by a power law,
    d = minimum + span * x^p with p = (1/distribution - 1) / (1/mean - 1),
    so that the centroid of the set follows the distribution. All arithmetic
    is in 32-bit floats (powf).

    OSC: "/numdelays" u, "/min" n, "/max" n, "/distr" n, "/sum" n,
    "/minmax" nnn | nn, "/minsum" nnn | nn (argument types tested before the
    address). Non-finite arguments are refused (false) and change nothing.
    State: "/numdelays" (i), "/min", "/max", "/sum", "/distr" (f).

    Thread: one caller at a time; no locks; setters allocate only when the
    count changes. */
class Delgen : public olv::OscInterface
{
public:
    /** Stores the count, builds the positions and generates the set with
        setMinMax (minimumMs, maximumMs, 0.5): the initial distribution is
        always 0.5. */
    explicit Delgen (unsigned numDelays, float minimumMs = 20.0f, float maximumMs = 40.0f,
                     float distribution = 0.5f);
    ~Delgen() override;

    //==============================================================================
    /** minimum = max (minimum, 1), maximum = max (maximum, minimum),
        distribution clamped to 0.1..0.9, then the set is regenerated; a copy
        of it is returned. Non-finite arguments change nothing. */
    olv::Vector<float> setMinMax (float minimumMs, float maximumMs, float distribution);

    /** Stores minimum and distribution (unclamped), maximum =
        (sum / n - minimum) / distribution + minimum, swaps the two when the
        minimum is the larger, raises the minimum to 1 and regenerates; a copy
        of the set is returned. Arguments (or a maximum) that are not finite
        change nothing. */
    olv::Vector<float> setMinSum (float minimumMs, float sumMs, float distribution);

    /** numDelays = n held within 1..64; new positions; setMinMax (minimum,
        maximum, 0.5): a change of count returns the distribution to 0.5. */
    void setNumDelays (unsigned n);

    /** setMinSum (minimum, sum, distribution) with the present values. */
    void setSum (float sumMs);

    /** The delays in ms, ascending, numDelays values. */
    const olv::Vector<float>& getDelays() const noexcept { return delays; }

    unsigned getNumDelays() const noexcept  { return numDelays; }
    /** The sum of the generated values before clamping, in ms. */
    float getSum() const noexcept           { return sum; }
    float getMinimum() const noexcept       { return minimum; }
    float getMaximum() const noexcept       { return maximum; }
    float getDistribution() const noexcept  { return distribution; }
    /** The mean of the positions in use. */
    float getMeanPosition() const noexcept  { return mean; }

    //==============================================================================
    /** The addresses of the class comment; false for anything else. */
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    /** "/numdelays", "/min", "/max", "/sum", "/distr". */
    olv::OSCBundle getState() const override;

    /** The sixteen table values and their ranks. */
    static constexpr unsigned tableSize = 16;
    static const float tableValues[tableSize];
    static const unsigned tableRanks[tableSize];

private:
    void computePositions();
    void computeDelays();

    uint32_t numDelays;
    float sum = 0.0f;
    float minimum;
    float maximum;
    float distribution;
    olv::Vector<float> delays;
    olv::Vector<float> positions;
    olv::Vector<unsigned> ranks;
    float mean = 0.0f;
};

} // namespace Vort
