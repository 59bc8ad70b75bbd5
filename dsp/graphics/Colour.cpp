/*
 * Reads colours from OSC arguments and converts their float components to packed ARGB, hex text or
 * decimal text. Input and the integer conversions share clampComponent, while darker and toString
 * use the stored values unclamped.
 */
#include "dsp/graphics/Colour.h"

#include "dsp/osc/OscMessage.h"
#include "dsp/text/StringHelper.h"

#include <cmath>

namespace olv
{

Colour Colour::darker (float amount) const noexcept
{
    // An amount of 0 changes nothing and 1 halves each colour component.
    const float factor = 1.0f / (1.0f + amount);
    return { red * factor, green * factor, blue * factor, alpha };
}

Colour Colour::fromOscArguments (const OSCMessage& message)
{
    const auto values = message.getFloatArguments();
    // Missing arguments keep these opaque black defaults and extra ones are ignored: 0.5 and 2
    // give (0.5, 1, 0, 1).
    Colour c (0.0f, 0.0f, 0.0f, 1.0f);
    float* fields[4] = { &c.red, &c.green, &c.blue, &c.alpha };

    for (size_t i = 0; i < 4 && i < values.size(); ++i)
        *fields[i] = clampComponent (values[i]);

    return c;
}

float Colour::clampComponent (float component) noexcept
{
    if (! (component > 0.0f))
        return 0.0f;   // NaN too
    return component < 1.0f ? component : 1.0f;
}

uint8_t Colour::byteOf (float component) noexcept
{
    // Clamping first keeps NaN and out-of-range values away from the integer cast. The factor just
    // below 256 maps 1.0 to 255 without overflowing the byte.
    return (uint8_t) (int) (clampComponent (component) * 255.996f);
}

uint32_t Colour::toArgb() const noexcept
{
    return ((uint32_t) byteOf (alpha) << 24) | ((uint32_t) byteOf (red) << 16)
         | ((uint32_t) byteOf (green) << 8) | (uint32_t) byteOf (blue);
}

String Colour::toRgbHexText() const
{
    static const char digits[] = "0123456789abcdef";
    String text;

    for (float component : { red, green, blue })
    {
        // Scales by 255, not byteOf's factor, so results can differ by one: 0.999 gives 254 here
        // and 255 there.
        const int v = (int) (clampComponent (component) * 255.0f);
        text += digits[(v >> 4) & 15];
        text += digits[v & 15];
    }

    return text;
}

String Colour::toString() const
{
    String text;

    for (float component : { red, green, blue, alpha })
    {
        if (! text.empty())
            text += ' ';
        text += StringHelper::toString (component, "%.3f");
    }

    return text;
}

} // namespace olv
