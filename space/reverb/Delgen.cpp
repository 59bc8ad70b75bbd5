/*
 * Turns a count, a range in ms and a distribution into a set of delay times, in two stages.
 * computePositions depends on the count alone and leaves relative positions and their mean;
 * computeDelays then bends those positions into the present range, filling the delays and their
 * sum. A change of count must run both stages in that order, since the second reads the mean left
 * by the first, while changes of range or distribution need only the second. OSC messages end in
 * the same two stages, and a refused one returns before any member is written.
 */
#include "space/reverb/Delgen.h"

#include "dsp/common/Random.h"

#include <algorithm>
#include <cmath>

namespace Vort
{

const float delgenDefaultDistribution = 0.5f;
const float delgenMinDistribution = 0.1f;
const float delgenMaxDistribution = 0.9f;

// Values and ranks pair up by index. The values must ascend, because computeDelays walks them in
// index order to get an ascending set, and ranks 1 to 8 must stay within the first eight entries,
// because smaller counts are scaled by the eighth value.
const float Delgen::tableValues[Delgen::tableSize] = { 2, 5, 7, 11, 18, 23, 29, 37, 46, 59, 71, 82, 97, 113, 127, 145 };
const unsigned Delgen::tableRanks[Delgen::tableSize] = { 1, 8, 7, 4, 6, 3, 5, 2, 9, 10, 11, 12, 13, 14, 15, 16 };

namespace
{
// Tested before any clamping, since a NaN passes through std::max and std::min as used here and
// would reach every delay.
bool allFinite (float a, float b, float c) noexcept
{
    return std::isfinite (a) && std::isfinite (b) && std::isfinite (c);
}

// Within these limits 1 / distribution - 1 stays between about 0.11 and 9, so the exponent's
// numerator is positive and finite.
float clampDistribution (float d) noexcept
{
    return std::min (std::max (d, delgenMinDistribution), delgenMaxDistribution);
}

/** The first argument as a float (any numeric tag). */
float numberArgument (const olv::OSCMessage& m, size_t i) noexcept
{
    return m[i].getFloat();
}
} // namespace

Delgen::Delgen (unsigned n, float minimumMs, float maximumMs, float distributionValue)
    : numDelays (n), minimum (minimumMs), maximum (maximumMs), distribution (distributionValue)
{
    delays.resize (numDelays, 0.0f);
    computePositions();
    setMinMax (minimumMs, maximumMs, delgenDefaultDistribution);
}

Delgen::~Delgen() = default;

//==============================================================================
olv::Vector<float> Delgen::setMinMax (float minimumMs, float maximumMs, float distributionValue)
{
    if (! allFinite (minimumMs, maximumMs, distributionValue))
        return delays;
    minimum = std::max (minimumMs, 1.0f);
    maximum = std::max (maximumMs, minimum);
    distribution = clampDistribution (distributionValue);
    computeDelays();
    return delays;
}

olv::Vector<float> Delgen::setMinSum (float minimumMs, float sumMs, float distributionValue)
{
    if (! allFinite (minimumMs, sumMs, distributionValue))
        return delays;
    const float n = static_cast<float> (numDelays);
    // Solves mean = minimum + distribution * span for the maximum: 4 delays from 20 ms with a sum
    // of 120 at 0.5 give (30 - 20) / 0.5 + 20 = 40. With a sum of 40 the result is 0, below the
    // minimum, so the two swap and the range becomes 1 to 20.
    float newMaximum = (sumMs / n - minimumMs) / distributionValue + minimumMs;
    if (! std::isfinite (newMaximum))
        return delays; // a distribution of 0 would give an endless span
    float newMinimum = minimumMs;
    if (newMinimum > newMaximum)
        std::swap (newMinimum, newMaximum);
    minimum = std::max (newMinimum, 1.0f);
    maximum = newMaximum;
    distribution = distributionValue;
    computeDelays();
    return delays;
}

void Delgen::setNumDelays (unsigned n)
{
    numDelays = n <= 1 ? 1u : (n >= 64 ? 64u : n);
    computePositions();
    setMinMax (minimum, maximum, delgenDefaultDistribution);
}

// The requested sum only places the maximum; the stored sum is then that of the generated set.
// Three delays from 20 ms at 0.5 with a sum of 90 get a maximum of 40 and add up to about 91.2.
void Delgen::setSum (float sumMs)
{
    setMinSum (minimum, sumMs, distribution);
    computeDelays();
}

//==============================================================================
void Delgen::computePositions()
{
    delays.resize (numDelays);
    std::fill (delays.begin(), delays.end(), 0.0f);

    if (numDelays <= tableSize)
    {
        positions.resize (tableSize);
        ranks.resize (tableSize);
        const float first = tableValues[0];
        const float last = numDelays >= 8 ? tableValues[numDelays - 1] : tableValues[7];
        float total = 0.0f;
        for (unsigned i = 0; i < tableSize; ++i)
        {
            // For 3 delays the values 2, 23 and 37 give 0, 0.6 and 1, a mean of about 0.533.
            // Entries beyond the last value in use come out above 1, but their ranks exceed the
            // count, so they are never picked.
            positions[i] = (tableValues[i] - first) / (last - first);
            ranks[i] = tableRanks[i];
            if (ranks[i] <= numDelays)
                total += positions[i];
        }
        mean = total / static_cast<float> (numDelays);
        return;
    }

    positions.resize (numDelays);
    std::fill (positions.begin(), positions.end(), 0.0f);
    olv::CRandom random (0);
    positions[0] = 0.0f;
    for (unsigned i = 1; i < numDelays; ++i)
        positions[i] = positions[i - 1] + static_cast<float> (random.next()) / 32767.0f;
    const float first = positions[0];
    const float range = positions[numDelays - 1] - first;
    float total = 0.0f;
    for (unsigned i = 0; i < numDelays; ++i)
    {
        // Dividing by the range puts the last position at 1, so the random steps shape the spacing
        // and not the overall length.
        positions[i] = (positions[i] - first) / range;
        total += positions[i];
    }
    mean = total / static_cast<float> (numDelays);
}

void Delgen::computeDelays()
{
    // The widened maximum is stored, so later calls and getState see it: 20 to 20 becomes 20 to
    // about 23.29.
    if (maximum - minimum <= delgenMinimumSpanMs)
        maximum = minimum + delgenMinimumSpanMs;
    const float span = maximum - minimum;
    // The exponent is 1 when the distribution equals the mean; a larger distribution lowers it and
    // pushes the delays towards the maximum. A mean of 0.533 at 0.5 gives about 1.143, moving
    // position 0.6 to about 0.558. For a single delay the mean is 0, the exponent becomes 0 and
    // powf (0, 0) is 1, so that delay lands on the maximum.
    const float p = (1.0f / distribution - 1.0f) / (1.0f / mean - 1.0f);

    sum = 0.0f;
    unsigned k = 0;
    auto add = [&] (float x)
    {
        const float d = minimum + span * ::powf (x, p);
        if (k < delays.size())
            delays[k++] = std::min (std::max (d, minimum), maximum);
        sum += d;
    };

    if (numDelays <= tableSize)
    {
        for (unsigned i = 0; i < tableSize; ++i)
            if (ranks[i] <= numDelays)
                add (positions[i]);
    }
    else
    {
        for (unsigned i = 0; i < numDelays; ++i)
            add (positions[i]);
    }
}

//==============================================================================
bool Delgen::processOscMessage (const olv::OSCMessage& m, int&)
{
    const bool one = m.matchesSignature ("n", true);
    const bool two = m.matchesSignature ("nn", true);
    const bool three = m.matchesSignature ("nnn", true);
    auto finite = [&m]
    {
        for (size_t i = 0; i < m.getNumArguments(); ++i)
            if (! std::isfinite (m[i].getFloat()))
                return false;
        return true;
    };

    if (m.hasSingleArgument ('u') && m.matches ("/numdelays"))
    {
        const olv::OSCArgument& a = m[0];
        const int64_t v = a.getType() == 'h' ? a.getInt64Value() : static_cast<int64_t> (a.getInt32Value());
        // Limited to 64 while still 64 bits wide, as narrowing first would turn 4294967297 into 1.
        setNumDelays (v < 1 ? 0u : static_cast<unsigned> (std::min<int64_t> (v, 64)));
        return true;
    }
    if (one && m.matches ("/min"))
    {
        if (! finite())
            return false;
        // The edge being set gives way to the other one: with a maximum of 40, a minimum of 50
        // stops at 40, and computeDelays then moves the maximum up to keep the smallest span.
        minimum = std::max (numberArgument (m, 0), 1.0f);
        if (minimum > maximum)
            minimum = maximum;
        computeDelays();
        return true;
    }
    if (one && m.matches ("/max"))
    {
        if (! finite())
            return false;
        maximum = std::max (numberArgument (m, 0), 1.0f);
        if (minimum > maximum)
            maximum = minimum;
        computeDelays();
        return true;
    }
    if (one && m.matches ("/distr"))
    {
        if (! finite())
            return false;
        distribution = clampDistribution (numberArgument (m, 0));
        computeDelays();
        return true;
    }
    if (one && m.matches ("/sum"))
    {
        if (! finite())
            return false;
        setSum (numberArgument (m, 0));
        return true;
    }
    if ((three || two) && m.matches ("/minmax"))
    {
        if (! finite())
            return false;
        setMinMax (numberArgument (m, 0), numberArgument (m, 1), three ? numberArgument (m, 2) : 0.5f);
        return true;
    }
    if ((three || two) && m.matches ("/minsum"))
    {
        if (! finite())
            return false;
        setMinSum (numberArgument (m, 0), numberArgument (m, 1), three ? numberArgument (m, 2) : 0.5f);
        return true;
    }
    return false;
}

olv::OSCBundle Delgen::getState() const
{
    olv::OSCBundle state;
    state.addMessage (olv::OscPatternAddress ("/numdelays"), static_cast<int32_t> (numDelays));
    state.addMessage (olv::OscPatternAddress ("/min"), minimum);
    state.addMessage (olv::OscPatternAddress ("/max"), maximum);
    state.addMessage (olv::OscPatternAddress ("/sum"), sum);
    state.addMessage (olv::OscPatternAddress ("/distr"), distribution);
    return state;
}

} // namespace Vort
