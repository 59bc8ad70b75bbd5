// Tests of dsp/graphics/Colour.h: the two byte rules, texts, darker and the
// OSC form.

#include "dsp/graphics/Colour.h"
#include "dsp/osc/OscMessage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace olv;

TEST (Colour, ByteRulesTable)
{
    // Expected bytes worked by hand: trunc (c x 255.996) and trunc (c x 255).
    struct Case { float component; int byte8; int hexByte; };
    // The rules part just below 1: 0.999 gives 255.74 and so ff under the first, but 254.75 and so
    // fe under the second. Values outside 0 to 1 are clamped and NaN counts as 0.
    const Case cases[] = {
        { 0.0f, 0x00, 0x00 }, { 0.25f, 0x3f, 0x3f }, { 0.5f, 0x7f, 0x7f }, { 0.75f, 0xbf, 0xbf },
        { 1.0f, 0xff, 0xff }, { 0.999f, 0xff, 0xfe }, { 0.9961f, 0xfe, 0xfe },
        { -0.5f, 0x00, 0x00 }, { 2.0f, 0xff, 0xff }, { std::nanf (""), 0x00, 0x00 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Colour::byteOf (c.component), c.byte8) << c.component;
        char hex[8];
        std::snprintf (hex, sizeof hex, "%02x0000", c.hexByte);
        EXPECT_EQ (Colour (c.component, 0, 0, 1).toRgbHexText(), hex) << c.component;
    }

    // Alpha is the top byte, then red, green and blue: 7f, 3f, 7f, ff.
    EXPECT_EQ (Colour (0.25f, 0.5f, 1.0f, 0.5f).toArgb(), 0x7f3f7fffu);
}

TEST (Colour, DarkerAndTexts)
{
    const Colour red (1, 0, 0, 0.5f);
    const Colour dark = red.darker (0.9f);
    // Each colour component is divided by 1 + 0.9; alpha stays.
    EXPECT_FLOAT_EQ (dark.red, 1.0f / 1.9f);
    EXPECT_EQ (dark.alpha, 0.5f);
    EXPECT_EQ (dark.toRgbHexText(), "860000");   // 255 / 1.9 = 134.2
    // The hex text has no alpha, so a fully transparent green still reads 00ff00.
    EXPECT_EQ (Colour (0, 1, 0, 0).toRgbHexText(), "00ff00");
    EXPECT_EQ (Colour (1, 1, 1, 0.62f).toString(), "1.000 1.000 1.000 0.620");
}

TEST (Colour, FromOscArguments)
{
    OSCMessage full ("/colour");
    for (float v : { 0.5f, -1.0f, 3.0f, 0.25f })
        full.addFloat (v);
    // Out-of-range arguments are clamped: -1 becomes 0 and 3 becomes 1.
    EXPECT_EQ (Colour::fromOscArguments (full), Colour (0.5f, 0.0f, 1.0f, 0.25f));

    OSCMessage two ("/colour");
    two.addFloat (0.2f);
    two.addFloat (0.4f);
    // A missing colour component counts as 0, a missing alpha as 1.
    EXPECT_EQ (Colour::fromOscArguments (two), Colour (0.2f, 0.4f, 0.0f, 1.0f));

    EXPECT_EQ (Colour::fromOscArguments (OSCMessage ("/colour")), Colour (0, 0, 0, 1));
}
