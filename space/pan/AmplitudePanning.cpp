/*
 * Turns source positions into rows of loudspeaker gains and lets a gain matrix apply them to the
 * audio. A change of position or spread reaches updateSource, which gets a row from the concrete
 * law, directly or summed over several rotated directions, and hands it to gainMatrix as the new
 * target. The audio calls only run the matrix, which glides towards these targets. rowGains and
 * directionGains are scratch space shared by all sources, so two updates must not overlap.
 */
#include "space/pan/AmplitudePanning.h"

#include "dsp/geometry/Angles.h"
#include "space/geometry/Layouts.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
constexpr float kDefaultInterpolationMs = 30.0f;
constexpr float kMaxInterpolationMs = 200.0f;

float sumOfSquares (const float* g, unsigned n) noexcept
{
    float s = 0.0f;
    for (unsigned k = 0; k < n; ++k)
        s += g[k] * g[k];
    return s;
}
} // namespace

AmplitudePanning::AmplitudePanning (unsigned numInputs, unsigned numOutputs)
    : Pan (numInputs, numOutputs),
      gainMatrix (numInputs, numOutputs),
      sourceSpread (numInputs, 0.0f),
      directionGains (numOutputs, 0.0f),
      rowGains (numOutputs, 0.0f)
{
    // The base constructor cannot reach this class's sampleRateChanged, so the matrix is given the
    // current rate here.
    gainMatrix.setSampleRate (getSampleRate());
    gainMatrix.setRampTime (kDefaultInterpolationMs);
}

AmplitudePanning::~AmplitudePanning() = default;

void AmplitudePanning::process (float** out, float** in, unsigned n)
{
    gainMatrix.processReplace (out, in, n);
}

void AmplitudePanning::processAccumulate (float** out, float** in, unsigned n)
{
    if (n == 1)
        gainMatrix.processAccumulateSample (out, in);
    else
        gainMatrix.processAccumulate (out, in, n);
}

void AmplitudePanning::sampleRateChanged (float rate)
{
    gainMatrix.setSampleRate (rate);
}

void AmplitudePanning::bufferSizeChanged (unsigned n)
{
    gainMatrix.setBufferSize (n);
}

void AmplitudePanning::clearState()
{
    gainMatrix.clear();
}

void AmplitudePanning::setConnections (const short* counts)
{
    Pan::setConnections (counts);
    gainMatrix.setConnections (counts);
}

void AmplitudePanning::setInterpolationTime (float ms)
{
    // The check has to come before the clamp, because std::max and std::min in this argument order
    // would pass a NaN through.
    checkFinite (ms, "interpolation time");
    ScopedEngineLock lock (*this);
    gainMatrix.setRampTime (std::min (std::max (ms, 0.0f), kMaxInterpolationMs));
}

float AmplitudePanning::getInterpolationTime() const
{
    return gainMatrix.getRampTime();
}

void AmplitudePanning::setSourceSpread (unsigned source, float percent)
{
    checkFinite (percent, "spread");
    const float value = std::min (std::max (percent, 0.0f), 100.0f);
    if (value == sourceSpread[source])
        return;
    ScopedEngineLock lock (*this);
    sourceSpread[source] = value;
    updateSource (source, sourcePositions[source], false);
}

void AmplitudePanning::applyDefaultLayout()
{
    // The layout is built before the lock is taken, so its allocation does not hold up the engine.
    // updateSpeakers is virtual, so a concrete class has to call this from its own constructor,
    // once its tables exist.
    const olv::Point3Array layout = defaultLayout (getNumOutputs());
    ScopedEngineLock lock (*this);
    std::copy (layout.begin(), layout.end(), speakerPositions.begin());
    updateSpeakers (speakerPositions);
}

void AmplitudePanning::updateSource (unsigned source, const olv::Point3& position, bool immediate)
{
    float* row = rowGains.data();
    // Without spread the row is not cleared first and still holds the previous source, so
    // computeGains has to write every output, zeros included.
    if (sourceSpread[source] == 0.0f)
        computeGains (position, row, source);
    else if (isTwoDimensional())
        spread2D (position, row, source);
    else
        spread3D (position, row, source);
    gainMatrix.setInputGains (source, row, immediate);
}

void AmplitudePanning::addDirection (const olv::Point3& p, float* row, unsigned source, float weight)
{
    const auto n = (unsigned) directionGains.size();
    computeGains (p, directionGains.data(), source);
    for (unsigned k = 0; k < n; ++k)
        row[k] += weight * directionGains[k];
}

void AmplitudePanning::spread2D (const olv::Point3& p, float* row, unsigned source)
{
    const auto n = (unsigned) directionGains.size();
    std::fill (directionGains.begin(), directionGains.end(), 0.0f);
    const float s = std::min (std::max (sourceSpread[source], 0.0f), 99.0f);
    // At a spread of 60 the width w is 108 degrees: the added directions lie at plus and minus 54,
    // 27 and 81 degrees, and the opposite one has weight 0.6.
    const float w = (s / 100.0f) * 180.0f * olv::angles::degToRad;

    computeGains (p, directionGains.data(), source);
    std::copy (directionGains.begin(), directionGains.end(), row);
    const float e0 = std::max (sumOfSquares (row, n), 1e-20f);

    addDirection (p.rotatedZ (olv::angles::pi), row, source, s / 100.0f);
    const float angles[] = { w / 2, -w / 2, w / 4, -w / 4, 3 * w / 4, -3 * w / 4 };
    for (float a : angles)
        addDirection (p.rotatedZ (a), row, source, 1.0f);

    const float e1 = std::max (sumOfSquares (row, n), 1e-20f);
    // Brings the widened row back to the power e0: with e0 = 1 and e1 = 4 the scale is 0.5. The
    // floors on both sums keep it finite for a row of zeros.
    const float scale = 1.0f / std::sqrt (e1 / e0);
    for (unsigned k = 0; k < n; ++k)
        row[k] *= scale;
}

void AmplitudePanning::spread3D (const olv::Point3& p, float* row, unsigned source)
{
    const auto n = (unsigned) directionGains.size();
    std::fill (directionGains.begin(), directionGains.end(), 0.0f);
    const float s = std::min (std::max (sourceSpread[source], 0.0f), 99.0f);
    const float a = s * olv::angles::degToRad;
    const float h = a / 2;

    computeGains (p, directionGains.data(), source);
    std::copy (directionGains.begin(), directionGains.end(), row);
    const float e0 = std::max (sumOfSquares (row, n), 1e-20f);

    // A spread of 60 turns the source by plus and minus 60 and 30 degrees about each axis in turn,
    // all with the weight of the original direction.
    const float angles[] = { a, -a, h, -h };
    for (float r : angles)
        addDirection (p.rotatedZ (r), row, source, 1.0f);
    for (float r : angles)
        addDirection (p.rotatedX (r), row, source, 1.0f);
    for (float r : angles)
        addDirection (p.rotatedY (r), row, source, 1.0f);

    const float e1 = std::max (sumOfSquares (row, n), 1e-20f);
    const float scale = 1.0f / std::sqrt (e1 / e0);
    for (unsigned k = 0; k < n; ++k)
        row[k] *= scale;
}
} // namespace Vort
