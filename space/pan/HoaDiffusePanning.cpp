/*
 * Places the input channels at fixed directions and leaves the mixing to an inner panner obtained
 * from createPanner. The constructor gets the directions from diffuseDirections, which draws on
 * small tables, a circular layout or an equal-area sphere, and writes them into the inner encoder.
 * Afterwards audio blocks, connection flags, normalisation, rate and block size are passed
 * straight on, so the gains in use are those of the inner panner. The block calls rely on a
 * finished constructor, since they use the pointer without a test.
 */
#include "space/pan/HoaDiffusePanning.h"

#include "dsp/common/Exception.h"
#include "dsp/geometry/SphericalPoint.h"
#include "space/geometry/Layouts.h"
#include "space/pan/HoaPanning.h"

#include <cmath>

namespace Vort
{
namespace
{
// The two angles have different units: 180.0f is a half turn of azimuth, while 1.5707964f is
// straight up in elevation.
struct Direction { float azimuthDegrees; float elevationRadians; };

// Navigation azimuth (degrees), elevation (radians).
const Direction eightDirections[] = {
    { 9.896091f, 0.90865105f },    { -23.793976f, -0.21293023f }, { 83.793976f, 0.21293023f },
    { -129.89609f, 0.90865105f },  { 50.103912f, -0.90865105f },  { -96.206024f, -0.21293023f },
    { 156.20602f, 0.21293023f },   { -170.10391f, -0.90865105f },
};

const Direction sixteenDirections[] = {
    { 140.0f, 0.87266463f },        { 32.02414f, -0.3524387f },     { -49.99108f, 0.60194856f },
    { -87.07371f, -0.016845115f },  { 88.160385f, -0.58046037f },   { -127.74987f, 0.7858265f },
    { 177.96771f, 0.1663884f },     { 166.1002f, -0.8361359f },     { 127.42585f, -0.0009945235f },
    { -95.947464f, -0.9008362f },   { 72.19567f, 0.40345147f },     { 21.546545f, -1.239472f },
    { -30.780561f, -0.36601347f },  { -137.3841f, -0.22188883f },   { 8.01682f, 0.41112196f },
    { 18.466803f, 1.2994965f },
};

olv::Point3 toPoint (const Direction& d)
{
    olv::SphericalPoint s;
    s.azimuth = olv::Coordinates::navigationAzimuthToRadians (d.azimuthDegrees);
    s.elevation = d.elevationRadians;
    // Distance 1 makes the result a unit vector, so the tables need to hold angles alone.
    s.distance = 1.0f;
    olv::Coordinates::normalizeSpherical (s.azimuth, s.elevation, s.distance);
    return olv::Coordinates::sphericalToCartesian (s);
}

olv::Point3Array fromTable (const Direction* table, unsigned count)
{
    olv::Point3Array points (count);
    for (unsigned i = 0; i < count; ++i)
        points[i] = toPoint (table[i]);
    return points;
}

/** 1 to 5 inputs, for which the equal-area partition has no points. */
olv::Point3Array fewDirections (unsigned count)
{
    // About -19.47 degrees. With one vertex at the zenith, base vertices whose z is -1/3 have a
    // dot product of -1/3 with it and, 120 degrees apart, with each other: 8/9 * (-1/2) + 1/9 =
    // -1/3.
    const float lowElevation = -std::asin (1.0f / 3.0f);
    switch (count)
    {
        case 1:
        {
            const Direction d[] = { { 0.0f, 0.0f } };
            return fromTable (d, 1);
        }
        case 2:
        {
            const Direction d[] = { { 0.0f, 0.0f }, { 180.0f, 0.0f } };
            return fromTable (d, 2);
        }
        case 3: return circularLayout (3);
        case 4:
        {
            const Direction d[] = { { 0.0f, 1.5707964f }, { 0.0f, lowElevation }, { 120.0f, lowElevation },
                                    { -120.0f, lowElevation } };
            return fromTable (d, 4);
        }
        case 5:
        {
            // The ring takes indices 0 to 2 and the poles 3 and 4; the index is the input number,
            // so reordering would move channels.
            olv::Point3Array points (5);
            const olv::Point3Array ring = circularLayout (3);
            for (unsigned i = 0; i < 3; ++i)
                points[i] = ring[i];
            points[3] = olv::Point3 (0.0f, 0.0f, 1.0f);
            points[4] = olv::Point3 (0.0f, 0.0f, -1.0f);
            return points;
        }
        default: return olv::Point3Array (0);
    }
}
} // namespace

olv::Point3Array HoaDiffusePanning::diffuseDirections (unsigned count, unsigned dimension)
{
    if (dimension == 2)
        return circularLayout (count);
    if (dimension != 3)
        return olv::Point3Array (0);
    // The tables for 8 and 16 must be tested before the general case, which would otherwise take
    // these counts too. The eight directions are the corners of a rotated cube: four opposite
    // pairs.
    if (count == 8)
        return fromTable (eightDirections, 8);
    if (count == 16)
        return fromTable (sixteenDirections, 16);
    if (count < 6)
        return fewDirections (count);
    return olv::Point3Array::makeEqualAreaSphere (count);
}

HoaDiffusePanning::HoaDiffusePanning (unsigned numInputs, unsigned numOutputs, unsigned dimensionToUse)
    : Pan (numInputs, numOutputs), dimension (dimensionToUse)
{
    innerPanner.reset (createPanner (numInputs, numOutputs, dimension == 2 ? hoa2d : hoa3d, direct));
    // Positions and normalisation are set just when the factory returned a HOAPanning. The loop
    // also stops at the end of the direction list, which is empty for a dimension other than 2 or
    // 3.
    auto* encoder = dynamic_cast<HOAPanning*> (innerPanner.get());
    if (encoder != nullptr)
    {
        const olv::Point3Array directions = diffuseDirections (numInputs, dimension);
        for (unsigned i = 0; i < numInputs && i < (unsigned) directions.size(); ++i)
            encoder->setSourcePosition (i, directions[i], true, false);
        encoder->setNormalization (olv::Ambisonics::getDefaultNormalization ((int) dimension));
    }
    // Done last, so that the current rate and block size can reach the inner panner, which did not
    // exist while the base class was being constructed.
    setSampleRateAndBufferSize (getSampleRate(), getBufferSize(), true);
}

HoaDiffusePanning::~HoaDiffusePanning() = default;

void HoaDiffusePanning::process (float** out, float** in, unsigned n)
{
    innerPanner->process (out, in, n);
}

void HoaDiffusePanning::processAccumulate (float** out, float** in, unsigned n)
{
    innerPanner->processAccumulate (out, in, n);
}

void HoaDiffusePanning::sampleRateChanged (float rate)
{
    if (innerPanner != nullptr)
        innerPanner->setSampleRate (rate);
}

void HoaDiffusePanning::bufferSizeChanged (unsigned n)
{
    if (innerPanner != nullptr)
        innerPanner->setBufferSize (n);
}

void HoaDiffusePanning::clearState()
{
    if (innerPanner != nullptr)
        innerPanner->clearState();
}

void HoaDiffusePanning::setConnections (const short* counts)
{
    // The base keeps its own flags; the inner panner needs the same ones because it does the
    // actual mixing.
    Pan::setConnections (counts);
    if (innerPanner != nullptr)
        innerPanner->setConnections (counts);
}

void HoaDiffusePanning::setNormalization (const olv::Ambisonics::Normalization& value)
{
    innerPanner->setNormalization (value);
}
} // namespace Vort
