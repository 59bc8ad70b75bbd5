/*
 * Pans over three or four loudspeakers by mapping each position into a square and weighting its
 * corners. updateSpeakers moves the front corners and then recomputes the sources, as computeGains
 * reads those corners. Output counts other than 3 and 4 get no gains here.
 */
#include "space/pan/SurroundPanning.h"

#include "space/pan/SquareLaw.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
SurroundPanning::SurroundPanning (unsigned numInputs, unsigned numOutputs) : AmplitudePanning (numInputs, numOutputs)
{
    for (unsigned i = 0; i < numInputs; ++i)
    {
        // Set before updateSource, so the first gains are already those of a source straight
        // ahead.
        sourcePositions[i] = olv::Point3::unitY();
        updateSource (i, sourcePositions[i], true);
    }
}

SurroundPanning::~SurroundPanning() = default;

std::string SurroundPanning::getOutletDescription (int i) const
{
    const int n = (int) getNumOutputs();
    if (i < 0 || i >= n)
        return {};
    static const char* const three[] = { "L", "R", "S" };
    static const char* const four[] = { "L", "C", "R", "S" };
    return n == 3 ? three[i] : n == 4 ? four[i] : "dumpout";
}

void SurroundPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    const auto n = std::min ((unsigned) speakers.size(), getNumOutputs());
    if (n == 3)
    {
        cornerAzimuths[0] = speakers[0].getAzimuth();
        cornerAzimuths[1] = speakers[1].getAzimuth();
    }
    else if (n == 4)
    {
        // Loudspeaker 1 is the centre in this layout, so the right corner comes from loudspeaker
        // 2: azimuths -30, 0, 30, 180 give corners -30 and 30.
        cornerAzimuths[0] = speakers[0].getAzimuth();
        cornerAzimuths[1] = speakers[2].getAzimuth();
    }
    refreshAllSources();
}

void SurroundPanning::computeGains (const olv::Point3& p, float* g, unsigned)
{
    const unsigned n = getNumOutputs();
    if (n != 3 && n != 4)
        return;
    float x, y;
    SquareLaw::squarePosition (p, cornerAzimuths, x, y);
    const SquareLaw::Corners c = SquareLaw::cornerWeights (x, y);
    // y = 1 at the front gives 0, y = 0 gives 0.5 and y = -1 at the back gives 1.
    const float surround = std::clamp ((1.0f - y) * 0.5f, 0.0f, 1.0f);
    if (n == 3)
    {
        g[0] = c.frontLeft;
        g[1] = c.frontRight;
        g[2] = surround;
    }
    else
    {
        SquareLaw::split (c.frontLeft, c.frontRight, g[0], g[1], g[2]);
        g[3] = surround;
    }
    // Up to here g holds power weights; the root makes them amplitudes, so 0.5 becomes 0.7071. The
    // max keeps a slightly negative weight from turning into NaN.
    for (unsigned k = 0; k < n; ++k)
        g[k] = std::sqrt (std::max (g[k], 0.0f));
}
} // namespace Vort
