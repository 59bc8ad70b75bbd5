#pragma once
// Shared pieces of the shelf view and editor tests: a recording listener and
// colour arithmetic for the expected pixels.

#include "gui/panel/shelf/HLShelfFrequencyResponseComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <vector>

namespace shelftest
{
/** Records every call with the block it saw. */
struct RecordingListener : kelo::HLShelfFrequencyResponseComponent::Listener
{
    void responseChanged (kelo::HLShelfFrequencyResponseComponent* view) override
    {
        blocks.push_back (view->getParameters());
        if (onChange)
            onChange();
    }
    void closeRequested() override { ++closeRequests; }

    std::vector<olv::HLShelfParameters> blocks;
    int closeRequests = 0;
    std::function<void()> onChange;
};

/** The colour `over` with this alpha (0..1) composited over an opaque `under`. */
inline uint32_t over (uint32_t under, uint32_t colour, double alpha)
{
    uint32_t out = 0xFF000000u;
    for (int shift : { 16, 8, 0 })
    {
        const double u = (under >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
        out |= (uint32_t) std::lround (u + (c - u) * alpha) << shift;
    }
    return out;
}

/** Every channel within tolerance. */
inline ::testing::AssertionResult near (uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift : { 24, 16, 8, 0 })
        if (std::abs ((int) ((actual >> shift) & 0xFF) - (int) ((expected >> shift) & 0xFF)) > tolerance)
            {
            char text[64];
            std::snprintf (text, sizeof (text), "0x%08X is not 0x%08X", (unsigned) actual, (unsigned) expected);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

constexpr uint32_t kBackground = 0xFFDBDBDB;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kFill = 0x2A9DA5;        // alpha 0x9E
constexpr uint32_t kStroke = 0x1E7075;      // 0x2A9DA5 darkened by 0.4, alpha 0x9E
constexpr double kCurveAlpha = 0x9E / 255.0;
} // namespace shelftest
