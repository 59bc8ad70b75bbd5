// Rendered moving sources: a 500 Hz sine circling the listener once in 3 s
// through the AB, recursive and KNN panners must never step faster than a
// sine of the output's peak could (no clicks from gain or delay changes).

#include "space/geometry/Layouts.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/StereoABPanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

constexpr double kRate = 44100.0;
constexpr double kFrequency = 500.0;
constexpr unsigned kBlock = 64;

struct RenderCase
{
    const char* name;
    std::function<Pan*()> make;
};

Pan* makeRecursive8()
{
    auto* p = new RecursivePanning (1, 8);
    p->setSpeakersPositions (defaultLayout (8));
    return p;
}

Pan* makeKnn2()
{
    auto* p = new KnnPanning (1, 8);
    p->setSpeakersPositions (defaultLayout (8));
    p->setSourceNeighbourCount (0, 2);
    return p;
}

const RenderCase renderCases[] = {
    { "ab", [] { return (Pan*) new StereoABPanning (1, 2); } },
    { "panr8", makeRecursive8 },
    { "knn_k2", makeKnn2 },
};

class PanRenders : public ::testing::TestWithParam<RenderCase> {};

TEST_P (PanRenders, CirclingSineHasNoClicks)
{
    std::unique_ptr<Pan> pan (GetParam().make());
    const unsigned outputs = pan->getNumOutputs();
    const unsigned length = (unsigned) (3.0 * kRate);
    std::vector<std::vector<float>> y (outputs, std::vector<float> (length, 0.0f));
    std::vector<float> x (kBlock);
    for (unsigned start = 0; start < length; start += kBlock)
    {
        const double a = 2 * M_PI * start / (3.0 * kRate);
        pan->setSourcePosition (0, olv::Point3 ((float) std::sin (a), (float) std::cos (a), 0.0f), false, false);
        for (unsigned k = 0; k < kBlock; ++k)
            x[k] = (float) std::sin (2 * M_PI * kFrequency * (start + k) / kRate);
        float* in[] = { x.data() };
        std::vector<float*> out;
        for (auto& channel : y)
            out.push_back (channel.data() + start);
        pan->process (out.data(), in, std::min (kBlock, length - start));
    }

    // A sine of amplitude A steps by at most 2 A sin (pi f / fs) per sample;
    // twice that leaves room for the gain and delay glides.
    const double bound = 2 * 2 * std::sin (M_PI * kFrequency / kRate);
    double loudest = 0;
    for (unsigned j = 0; j < outputs; ++j)
    {
        double peak = 0;
        for (float v : y[j])
            peak = std::max (peak, (double) std::fabs (v));
        loudest = std::max (loudest, peak);
        for (unsigned n = 1; n < length; ++n)
            ASSERT_LE (std::fabs (y[j][n] - y[j][n - 1]), bound * peak) << "output " << j << " sample " << n;
    }
    EXPECT_GT (loudest, 0.5); // something was rendered
}

INSTANTIATE_TEST_SUITE_P (PanRenders, PanRenders, ::testing::ValuesIn (renderCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
