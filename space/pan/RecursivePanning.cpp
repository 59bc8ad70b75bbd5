/*
 * Turns a source position into loudspeaker gains by way of SquareLaw. updateSpeakers derives the
 * four corner azimuths from the layout and only then refreshes the sources, since computeGains
 * warps each position through those azimuths. A count other than 4 to 8 or 12 leaves the corners
 * as they were and gets no gains written.
 */
#include "space/pan/RecursivePanning.h"

#include "space/pan/SquareLaw.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
RecursivePanning::RecursivePanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs)
{
    for (unsigned i = 0; i < numInputs; ++i)
    {
        sourcePositions[i] = olv::Point3::unitY();
        updateSource (i, sourcePositions[i], true);
    }
}

RecursivePanning::~RecursivePanning() = default;

void RecursivePanning::updateSpeakers (const olv::Point3Array& speakers)
{
    const auto n = std::min ((unsigned) speakers.size(), getNumOutputs());
    // The loudspeakers at the four corners, by count.
    static const unsigned cornerSpeakers[][4] = {
        { 0, 1, 2, 3 }, { 0, 2, 3, 4 }, { 0, 1, 3, 4 }, { 0, 2, 4, 5 }, { 0, 2, 4, 6 },
    };
    // Row n - 4 has to name the outputs that recursiveWeights gives to the corners: for 5, row 1
    // names 0, 2, 3 and 4, because output 1 is the middle of the front split.
    if (n >= 4 && n <= 8)
        for (int k = 0; k < 4; ++k)
            cornerAzimuths[k] = speakers[cornerSpeakers[n - 4][k]].getAzimuth();
    else if (n == 12)
    {
        // Each corner between two loudspeakers: their circular mean, which
        // stays between them across the +-180 degree seam.
        static const unsigned pairs[4][2] = { { 11, 0 }, { 3, 2 }, { 5, 6 }, { 9, 8 } };
        for (int k = 0; k < 4; ++k)
        {
            const olv::Point3& a = speakers[pairs[k][0]];
            const olv::Point3& b = speakers[pairs[k][1]];
            cornerAzimuths[k] = SquareLaw::meanNavigationAzimuth (std::atan2 (a.y, a.x), std::atan2 (b.y, b.x));
        }
    }
    refreshAllSources();
}

void RecursivePanning::computeGains (const olv::Point3& p, float* g, unsigned)
{
    const unsigned n = getNumOutputs();
    float x, y;
    SquareLaw::squarePosition (p, cornerAzimuths, x, y);
    if (! SquareLaw::recursiveWeights (SquareLaw::cornerWeights (x, y), n, g))
        return;
    // Rounding in a split could leave a weight just below 0, and its root would be NaN.
    for (unsigned k = 0; k < n; ++k)
        g[k] = std::sqrt (std::max (g[k], 0.0f));
}
} // namespace Vort
