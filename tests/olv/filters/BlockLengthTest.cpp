/*
 * Runs nine filter processors, plain and crossfaded, through one block-length check. Each table
 * entry pairs a name for failure output with a factory that builds and loads a fresh processor;
 * sameOutputAfterUnitBufferSize then gets that factory, one channel of noise and a list of uneven
 * block lengths. The crossfaded entries load with false, a gradual change, so their comparison
 * covers a crossfade as well as steady filtering.
 */
#include "dsp/dsp/filters/CascadeIPP.h"
#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/FadedCascade.h"
#include "dsp/dsp/filters/Fir.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    olvtest::ProcessorFactory factory;
};

TEST (BlockLength, SameOutputWithUnitBufferSize)
{
    // In the order b0, b1, b2, a0, a1, a2. The poles are the roots of z^2 - 0.6 z + 0.2, with
    // radius sqrt (0.2), about 0.447, so the recursion decays.
    const float section[6] = { 0.5f, 0.2f, 0.1f, 1.0f, -0.6f, 0.2f };
    // A named variable because the Fir constructor takes the mode by address; the lambdas capture
    // it and section by reference, so both must outlive the loop below.
    const olv::Fir::Mode mode = olv::Fir::timeDomain;
    const Case cases[] = {
        { "BiquadIPP", [&] { auto p = std::make_unique<olv::BiquadIPP>(); p->setCoefficients (section); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "CascadeIPP", [&] { auto p = std::make_unique<olv::CascadeIPP> (2); p->setSection (1, olv::BiquadCoefficients (0.5f, 0.2f, 0.1f, 1, -0.6f, 0.2f)); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "FirstOrder", [&] { auto p = std::make_unique<olv::FirstOrder>(); const float c[3] = { 0.3f, 0.3f, -0.4f }; p->setCoefficients (c); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "Fir", [&] { auto p = std::make_unique<olv::Fir> (15, &mode); const auto h = olvtest::noise (16, 3); p->setCoefficients (h.data()); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "FadedBiquad", [&] { auto p = std::make_unique<olv::FadedBiquad>(); p->setCoefficients (section, false); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "FadedHLShelf", [&] { auto p = std::make_unique<olv::FadedHLShelf>(); p->setParameterValues (0, 6, 0, -6, 250, 4000, false); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "FadedCascade", [&] { auto p = std::make_unique<olv::FadedCascade> (2); olv::Vector<olv::BiquadCoefficients*> s (2u); s.setSection (0, olv::BiquadCoefficients (0.5f, 0.2f, 0.1f, 1, -0.6f, 0.2f)); p->setCoefficients (s, false); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "FadedFirFilter", [&] { auto p = std::make_unique<olv::FadedFirFilter> (7); const auto h = olvtest::noise (8, 4); p->setCoefficients (h.data(), false); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
        { "FadedFirstOrder", [&] { auto p = std::make_unique<olv::FadedFirstOrder>(); const float c[3] = { 0.3f, 0.3f, -0.4f }; p->setCoefficients (c, false); return std::unique_ptr<olv::AudioProcessorBase> (std::move (p)); } },
    };
    const olvtest::Channels input { olvtest::noise (2000, 21) };
    olvtest::RunOptions options;
    // Covers a block of one sample and one of 700, longer than the 512-sample default scratch of
    // the crossfaded biquad.
    options.blockLengths = { 64, 300, 1, 700 };
    for (const auto& c : cases)
        EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (c.factory, input, options)) << c.name;
}

} // namespace
