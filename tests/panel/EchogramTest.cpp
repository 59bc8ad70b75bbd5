// The echogram view (gui/panel/ImpulseResponseComponent.h), painted into
// 904 x 144 images as the time-structure tab sizes it.

#include "gui/panel/ImpulseResponseComponent.h"
#include "space/reverb/Delgen.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
constexpr int width = 904;
constexpr int height = 144;
constexpr int tol = 2; // per channel: anti-aliasing rounding of JUCE's software renderer
const juce::Colour background (0xFFB5B5B5);

bool differs (juce::Colour a, juce::Colour b, int by = tol)
{
    return std::abs (a.getRed() - b.getRed()) > by || std::abs (a.getGreen() - b.getGreen()) > by
           || std::abs (a.getBlue() - b.getBlue()) > by;
}

struct Echogram
{
    kelo::ImpulseResponseComponent view;
    explicit Echogram (int n) : view (n) { view.setSize (width, height); }
    juce::Image image() { return kelotest::render (view); }
};

/** Runs of columns in the row whose colour is off the background. */
std::vector<std::pair<int, int>> tintedRuns (const juce::Image& image, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 1; x < image.getWidth() - 1; ++x) // columns 0 and W-1 hold the frame
        if (differs (image.getPixelAt (x, y), background))
        {
            if (! runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.push_back ({ x, x });
        }
    return runs;
}

bool tintedNear (const juce::Image& image, float x, int y, std::function<bool (juce::Colour)> test)
{
    for (int c = static_cast<int> (std::floor (x)) - 1; c <= static_cast<int> (std::floor (x)) + 1; ++c)
        if (c >= 0 && c < image.getWidth() && test (image.getPixelAt (c, y)))
            return true;
    return false;
}

void wheel (kelo::ImpulseResponseComponent& view, float dy)
{
    juce::MouseWheelDetails details {};
    details.deltaY = dy;
    view.mouseWheelMove (kelotest::makeMouseEvent (view, 10.0f, 10.0f, {}), details);
}

TEST (Echogram, GridLinesEveryTwentyMillisecondsOfTheSpan)
{
    Echogram e (8);
    const auto runs = tintedRuns (e.image(), 30); // above the pulses and curves, below the labels
    ASSERT_EQ (runs.size(), 19u);
    for (int k = 1; k <= 19; ++k)
    {
        const float x = 904.0f * 20.0f * static_cast<float> (k) / 400.0f;
        EXPECT_LE (runs[static_cast<std::size_t> (k - 1)].first, static_cast<int> (x) + 1) << k;
        EXPECT_GE (runs[static_cast<std::size_t> (k - 1)].second, static_cast<int> (x) - 1) << k;
    }
}

TEST (Echogram, WheelZoomsTheTimeAxisWithinItsLimits)
{
    Echogram e (8);
    // Zoom 2 (span 100 ms): 20, 40, 60, 80. From 0.5, 2^(0.15 dy) = 4 at dy = 40/3.
    wheel (e.view, 40.0f / 3.0f);
    EXPECT_NEAR (e.view.getTimeZoom(), 2.0f, 1e-5f);
    EXPECT_EQ (tintedRuns (e.image(), 30).size(), 4u);
    wheel (e.view, 10.0f);
    EXPECT_EQ (e.view.getTimeZoom(), 2.0f);

    // Zoom 0.25 (800 ms): 39 lines, and no further.
    wheel (e.view, -100.0f);
    EXPECT_EQ (e.view.getTimeZoom(), 0.25f);
    EXPECT_EQ (tintedRuns (e.image(), 30).size(), 39u);

    wheel (e.view, 1.0f); // one step up from the bottom: 0.25 * 2^0.15
    EXPECT_NEAR (e.view.getTimeZoom(), 0.25f * std::pow (2.0f, 0.15f), 1e-6f);
}

TEST (Echogram, LowBandEndsAtTheReverbStartPlusItsDecay)
{
    Echogram e (8);
    e.view.setTrm (0.1f);
    e.view.setTrh (0.1f);
    e.view.setTr0 (0.1f);
    const auto image = e.image();
    const auto red = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 10 && c.getRed() > c.getBlue() + 10; };

    // The low band's outline (203, 58) -> quadratic via (270, 105) to (396, 107),
    // stretched onto x from x(95.37 ms) to x(95.37 + 0.1 s * 1000), y from H/2 to H.
    const float left = 904.0f * 95.37f / 400.0f, end = 904.0f * 195.37f / 400.0f;
    const auto curve = [&] (float s) {
        const float x = (1 - s) * (1 - s) * 203.0f + 2 * s * (1 - s) * 270.0f + s * s * 396.0f;
        const float y = (1 - s) * (1 - s) * 58.0f + 2 * s * (1 - s) * 105.0f + s * s * 107.0f;
        return juce::Point<float> (left + (x - 203.0f) / 193.0f * (end - left), 72.0f + (y - 58.0f) / 49.0f * 72.0f);
    };
    for (const float s : { 0.7f, 0.8f })
    {
        const auto p = curve (s);
        const int x = juce::roundToInt (p.x);
        EXPECT_FALSE (red (image.getPixelAt (x, static_cast<int> (p.y) - 3))) << s; // above the curve
        EXPECT_TRUE (red (image.getPixelAt (x, std::min (height - 1, static_cast<int> (p.y) + 2)))) << s;
    }
    // Nothing red from the end of the low band on.
    for (int y = height / 2; y < height; ++y)
        for (int x = static_cast<int> (end) + 1; x < width; ++x)
            ASSERT_FALSE (red (image.getPixelAt (x, y))) << x << "," << y;
}

TEST (Echogram, DecayIsLimitedByTheReverbStart)
{
    // tr0 is limited to 0..reverb start (seconds against ms, as the numbers stand).
    auto paint = [] (float tr0) {
        Echogram e (8);
        e.view.setTrl (0.01f);
        e.view.setTrm (0.01f);
        e.view.setTrh (0.01f);
        e.view.setReverbStart (10.0f);
        e.view.setTr0 (tr0);
        return e.image();
    };
    const auto at30 = paint (30.0f), at10 = paint (10.0f), at9 = paint (9.0f);
    int same = 0, changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            same += differs (at30.getPixelAt (x, y), at10.getPixelAt (x, y), 0) ? 1 : 0;
            changed += differs (at9.getPixelAt (x, y), at10.getPixelAt (x, y), 0) ? 1 : 0;
        }
    EXPECT_EQ (same, 0);
    EXPECT_GT (changed, 0);
}

TEST (Echogram, EarlyPulsesSitAtTheGeneratorsDelays)
{
    Echogram e (8);
    e.view.setEarlyStart (22.22f);
    e.view.setEarlyEnd (39.71f);
    Vort::Delgen reference (8);
    const auto delays = reference.setMinMax (22.22f, 39.71f, 0.5f);
    const auto image = e.image();
    const auto green = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 20 && c.getGreen() > c.getBlue() + 20; };
    ASSERT_EQ (delays.size(), 8u);
    for (const float d : delays)
        EXPECT_TRUE (tintedNear (image, 904.0f * d / 400.0f, height - 10, green)) << d;
    // Between the direct sound and the first reflection nothing but the grid.
    EXPECT_FALSE (tintedNear (image, 904.0f * 15.0f / 400.0f, height - 10, green));

    // Cluster pulses: cluster[i] + early[j], blue.
    const auto blue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 20; };
    const auto& cluster = e.view.getClusterDelays();
    EXPECT_TRUE (tintedNear (image, 904.0f * (cluster[0] + delays[0]) / 400.0f, height - 10, blue));
    EXPECT_TRUE (tintedNear (image, 904.0f * (cluster[7] + delays[7]) / 400.0f, height - 10, blue));
}

TEST (Echogram, FreshViewsPaintTheSameImage)
{
    // From 9 delays the gain law draws random factors: each view has its own
    // generator seeded with 0, so the same calls give the same picture.
    auto paint = [] {
        Echogram e (16);
        e.view.setEarlyStart (10.0f);
        e.view.setEarlyEnd (60.0f);
        e.view.setEarlyShape (0.2f);
        e.view.setClusterStart (70.0f);
        e.view.setClusterEnd (150.0f);
        return e.image();
    };
    const auto a = paint(), b = paint();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << x << "," << y;
}

struct SetterCase
{
    const char* name;
    std::function<void (kelo::ImpulseResponseComponent&)> calls;
    float earlyStart, earlyEnd, clusterMinimum, clusterMaximum, shape;
};

class EchogramSetters : public ::testing::TestWithParam<SetterCase>
{
};

TEST_P (EchogramSetters, EachEndIsLimitedByTheOther)
{
    const auto& c = GetParam();
    kelo::ImpulseResponseComponent view (8);
    c.calls (view);
    EXPECT_FLOAT_EQ (view.getEarlyStart(), c.earlyStart);
    EXPECT_FLOAT_EQ (view.getEarlyEnd(), c.earlyEnd);
    EXPECT_FLOAT_EQ (view.getClusterMinimum(), c.clusterMinimum);
    EXPECT_FLOAT_EQ (view.getClusterMaximum(), c.clusterMaximum);
    EXPECT_FLOAT_EQ (view.getEarlyShape(), c.shape);
}

// Defaults: early 22.22..39.71, cluster 42.47..105.64, shape 0.5.
const SetterCase setterCases[] = {
    { "defaults", [] (auto&) {}, 22.22f, 39.71f, 42.47f, 105.64f, 0.5f },
    { "startAboveEnd", [] (auto& v) { v.setEarlyStart (50.0f); }, 39.71f, 39.71f, 42.47f, 105.64f, 0.5f },
    { "endBelowStart", [] (auto& v) { v.setEarlyEnd (5.0f); }, 22.22f, 22.22f, 42.47f, 105.64f, 0.5f },
    { "clusterStartTooClose", [] (auto& v) { v.setClusterStart (22.5f); }, 22.22f, 39.71f, 1.0f, 105.64f, 0.5f },
    { "clusterEndRelative", [] (auto& v) { v.setClusterEnd (100.0f); }, 22.22f, 39.71f, 42.47f, 100.0f - 39.71f, 0.5f },
    { "clusterEndTooClose", [] (auto& v) { v.setClusterEnd (39.0f); }, 22.22f, 39.71f, 42.47f, 1.0f, 0.5f },
    // The cluster minimum stays as computed when the early start moves later.
    { "clusterKeptAfterEarlyMoves", [] (auto& v) { v.setClusterStart (60.0f); v.setEarlyStart (10.0f); },
      10.0f, 39.71f, 60.0f - 22.22f, 105.64f, 0.5f },
    { "shapeAboveOne", [] (auto& v) { v.setEarlyShape (1.5f); }, 22.22f, 39.71f, 42.47f, 105.64f, 1.0f },
    { "shapeBelowZero", [] (auto& v) { v.setEarlyShape (-1.0f); }, 22.22f, 39.71f, 42.47f, 105.64f, 0.0f },
};

INSTANTIATE_TEST_SUITE_P (Table, EchogramSetters, ::testing::ValuesIn (setterCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Echogram, ClusterPulsesFollowTheEarlyDelays)
{
    kelo::ImpulseResponseComponent view (8);
    view.setClusterStart (60.0f);
    const auto cluster = view.getClusterDelays();
    view.setEarlyStart (10.0f);
    // The cluster delays are unchanged; what moves are the early delays they hang from.
    ASSERT_EQ (view.getClusterDelays().size(), cluster.size());
    for (std::size_t i = 0; i < cluster.size(); ++i)
        EXPECT_EQ (view.getClusterDelays()[i], cluster[i]);
    EXPECT_EQ (view.getEarlyDelays()[0], 10.0f);
}
} // namespace
