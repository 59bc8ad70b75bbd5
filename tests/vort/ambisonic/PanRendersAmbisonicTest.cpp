// Renders of the ambisonic encoders with a moving source: a 500 Hz sine that
// approaches from 2 m to 0.3 m while circling once in 3 s. No channel may
// step faster than twice the steepest slope of a sine of its own peak:
// |y[n] - y[n-1]| <= 2 * 2 sin(pi f / fs) * peak.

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

// One render: createPanner gets type and outputs, setNfcStagesActive gets highPass. The name
// becomes part of the test's name, so gtest needs it unique and made of letters, digits and
// underscores.
struct RenderCase
{
    const char* name;
    Pan::Type type;
    unsigned outputs;
    bool highPass;
};

class PanRenders : public ::testing::TestWithParam<RenderCase> {};

TEST_P (PanRenders, MovingSineHasNoSteps)
{
    const auto& c = GetParam();
    const double fs = 44100.0, f = 500.0;
    const unsigned block = 64;
    // 132300 samples do not divide by 64: 2067 whole blocks leave a last one of 12, which the
    // std::min below allows for.
    const std::size_t length = (std::size_t) (3.0 * fs);
    std::unique_ptr<Pan> pan (Pan::createPanner (1, c.outputs, c.type, Pan::direct));
    pan->setSampleRateAndBufferSize ((float) fs, block, true);
    pan->setNfcStagesActive (c.highPass);

    const auto input = olvtest::sine (f, fs, length);
    std::vector<std::vector<float>> out (c.outputs, std::vector<float> (length, 0.0f));
    olvtest::Channels inputs { input };
    olvtest::RunOptions options;
    options.blockLengths = { block };
    // The position is set once per block, so the encoder has to spread each change over time; a
    // gain applied at once would show as a step at a block edge. Half way, t = 0.5 puts the source
    // at 1.15 m after half a turn.
    for (std::size_t offset = 0; offset < length; offset += block)
    {
        const double t = (double) offset / (double) length;
        const double distance = 2.0 - 1.7 * t, angle = 2.0 * M_PI * t;
        pan->setSourcePosition (0, olv::Point3 ((float) (distance * std::cos (angle)), (float) (distance * std::sin (angle)),
                                                (float) (0.3 * std::sin (2 * angle))),
                                false, false);
        olvtest::runOneBlock (*pan, inputs, out, offset, (unsigned) std::min<std::size_t> (block, length - offset),
                              options);
    }

    // About 0.0712 at 500 Hz and 44.1 kHz, so a step may reach 0.142 of the channel's peak.
    const double slope = 2.0 * std::sin (M_PI * f / fs);
    for (unsigned ch = 0; ch < c.outputs; ++ch)
    {
        double peak = 0.0;
        for (float v : out[ch])
            peak = std::max (peak, (double) std::abs (v));
        double worst = 0.0;
        std::size_t where = 0;
        for (std::size_t n = 1; n < length; ++n)
        {
            const double step = std::abs ((double) out[ch][n] - (double) out[ch][n - 1]);
            if (step > worst)
            {
                worst = step;
                where = n;
            }
        }
        // Measuring against the channel's own peak holds quiet channels as strictly as loud ones.
        // A silent channel passes, its largest step being 0.
        EXPECT_LE (worst, 2.0 * slope * peak + 1e-9) << "channel " << ch << " at sample " << where;
    }
}

const RenderCase renderCases[] = {
    { "hoa3_3d", Pan::hoa3d, 16, false },
    { "nfchoa3_3d", Pan::nfchoa3d, 16, false },
    { "nfchoa3_3d_highpass", Pan::nfchoa3d, 16, true },
};
INSTANTIATE_TEST_SUITE_P (Ambisonic, PanRenders, ::testing::ValuesIn (renderCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
