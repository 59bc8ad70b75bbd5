// Renders of the binaural panners with a moving source: a 500 Hz sine that
// circles the listener once in 3 s on the horizon (the near-field panner at
// a fixed 1 m). No ear may step faster than twice the steepest slope of a
// sine of its own peak: |y[n] - y[n-1]| <= 2 * 2 sin(pi f / fs) * peak.
// The sine fades in over 20 ms.

#include "space/pan/Pan.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{
using namespace Vort;

struct RenderCase
{
    const char* name;
    Pan::SubType subType;
    double distance;
};

class PanRenders : public ::testing::TestWithParam<RenderCase> {};

TEST_P (PanRenders, MovingSineHasNoSteps)
{
    const auto& c = GetParam();
    const double fs = 44100.0, f = 500.0;
    const unsigned block = 64;
    const std::size_t length = (std::size_t) (3.0 * fs);
    std::unique_ptr<Pan> pan (Pan::createPanner (1, 2, Pan::binaural, c.subType));
    pan->setSampleRateAndBufferSize ((float) fs, block, true);

    // Faded in over 20 ms: the onset of a sine has a corner that filters
    // with a treble lift would turn into a step of their own.
    auto input = olvtest::sine (f, fs, length);
    const std::size_t fade = (std::size_t) (0.02 * fs);
    for (std::size_t n = 0; n < fade; ++n)
        input[n] *= (float) (0.5 - 0.5 * std::cos (M_PI * (double) n / (double) fade));
    std::vector<std::vector<float>> out (2, std::vector<float> (length, 0.0f));
    olvtest::Channels inputs { input };
    olvtest::RunOptions options;
    options.blockLengths = { block };
    for (std::size_t offset = 0; offset < length; offset += block)
    {
        const double angle = 2.0 * M_PI * (double) offset / (double) length;
        pan->setSourcePosition (0, olv::Point3 ((float) (c.distance * std::sin (angle)),
                                                (float) (c.distance * std::cos (angle)), 0.0f),
                                false, false);
        olvtest::runOneBlock (*pan, inputs, out, offset, (unsigned) std::min<std::size_t> (block, length - offset),
                              options);
    }

    const double slope = 2.0 * std::sin (M_PI * f / fs);
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        double peak = 0.0;
        for (float v : out[ch])
            peak = std::max (peak, (double) std::abs (v));
        EXPECT_GT (peak, 0.05) << "channel " << ch;
        double worst = 0.0;
        std::size_t where = 0;
        for (std::size_t n = 1; n < length; ++n)
        {
            const double step = std::abs ((double) out[ch][n] - (double) out[ch][n - 1]);
            if (step > worst)
                worst = step, where = n;
        }
        EXPECT_LE (worst, 2.0 * slope * peak + 1e-9) << "channel " << ch << " at sample " << where;
    }
}

const RenderCase renderCases[] = {
    { "direct", Pan::direct, 2.0 },
    { "itd", Pan::early, 2.0 },
    { "sphericalhead", Pan::sphericalheadmodel, 2.0 },
    { "snowman", Pan::snowmanmodel, 2.0 },
    { "nearfield", Pan::nearfield, 1.0 },
    { "continuous", Pan::continuous, 2.0 },
};
INSTANTIATE_TEST_SUITE_P (Binaural, PanRenders, ::testing::ValuesIn (renderCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
