/*
 * Supplies default loudspeaker positions as points on the horizontal unit circle. The layouts for
 * one to eight loudspeakers lie end to end in a single array, built on first use, with a table of
 * start offsets; larger counts get an evenly spaced circle computed on each call. defaultLayout
 * chooses between the two.
 */
#include "space/geometry/Layouts.h"

#include "dsp/geometry/SphericalPoint.h"

#include <array>

namespace Vort
{
namespace
{
constexpr int kNumLayouts = 8;
constexpr int kTotalPoints = 36; // 1 + 2 + ... + 8

olv::Point3 fromNavigationAzimuth (float degrees) noexcept
{
    return olv::Coordinates::sphericalToCartesian (olv::SphericalPoint (1, degrees, 1.0f, 0.0f));
}

struct PredefinedLayouts
{
    std::array<olv::Point3, kTotalPoints> points;
    std::array<int, kNumLayouts + 1> start {};

    PredefinedLayouts() noexcept
    {
        // One row per layout, the row for n holding n azimuths. The offsets below depend on this
        // order and on no row being skipped.
        static constexpr float azimuths[kTotalPoints] = {
            0,
            -30, 30,
            -30, 30, 180,
            -45, 45, 135, -135,
            -30, 0, 30, 110, -110,
            -45, 45, 90, 135, -135, -90,
            -30, 0, 30, 90, 150, -150, -90,
            -45, 0, 45, 90, 135, 180, -135, -90,
        };
        for (int i = 0; i < kTotalPoints; ++i)
            points[static_cast<size_t> (i)] = fromNavigationAzimuth (azimuths[i]);
        // Layout n starts after the 1 + 2 + ... + (n - 1) points before it: start[1] = 0, start[2]
        // = 1, start[3] = 3, up to start[8] = 28, whose 8 points end at 36.
        for (int n = 1; n <= kNumLayouts; ++n)
            start[static_cast<size_t> (n)] = start[static_cast<size_t> (n - 1)] + (n - 1);
    }
};

const PredefinedLayouts& layouts() noexcept
{
    static const PredefinedLayouts instance;
    return instance;
}
} // namespace

const olv::Point3* predefinedLayout (int count)
{
    if (count < 1 || count > kNumLayouts)
        return nullptr;
    const auto& l = layouts();
    return l.points.data() + l.start[static_cast<size_t> (count)];
}

olv::Point3Array circularLayout (unsigned count)
{
    olv::Point3Array points (count);
    // A count of 0 skips the loop, so the division by count never sees zero. For 12 points the
    // step is 30 degrees.
    for (unsigned i = 0; i < count; ++i)
        points[i] = fromNavigationAzimuth (static_cast<float> (i) * 360.0f / static_cast<float> (count));
    return points;
}

olv::Point3Array defaultLayout (unsigned count)
{
    if (count == 0)
        return {};
    if (count <= kNumLayouts)
        return olv::Point3Array (predefinedLayout (static_cast<int> (count)), count);
    return circularLayout (count);
}
} // namespace Vort
