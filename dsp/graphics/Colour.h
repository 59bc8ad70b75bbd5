#pragma once

#include "dsp/common/String.h"

#include <cstdint>

namespace olv
{
class OSCMessage;

/** A colour of four 32-bit floats red, green, blue and alpha, each meant to
    lie in [0, 1]; the constructor stores them unchanged.

    Conversions to bytes clamp each component to [0, 1] first, a NaN
    component counting as 0. Two byte rules exist, each used where named:
    the hexadecimal text multiplies by 255 and truncates (0.5 gives 0x7f);
    the 8-bit colour of the interface multiplies by 255.996 and truncates
    (0.25 gives 0x3f, 0.5 gives 0x7f, 1 gives 0xff).
    Thread: a plain value. */
class Colour
{
public:
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    /** Opaque black. */
    constexpr Colour() noexcept = default;
    /** The four components, stored unchanged. */
    constexpr Colour (float r, float g, float b, float a) noexcept : red (r), green (g), blue (b), alpha (a) {}

    /** A copy with red, green and blue multiplied by 1 / (1 + amount); alpha kept. */
    Colour darker (float amount) const noexcept;

    /** The message's float arguments as red, green, blue, alpha, each clamped
        to [0, 1]; a missing colour component is 0, a missing alpha 1 (a
        message with an argument that is not a number gives opaque black). */
    static Colour fromOscArguments (const OSCMessage& message);

    /** Six lowercase hexadecimal digits rrggbb, each component x 255
        truncated (1 gives ff, 0.5 gives 7f); alpha is not part of it. */
    String toRgbHexText() const;

    /** The four components, each written with "%.3f", separated by single
        blanks (no blank at the end). */
    String toString() const;

    /** The 8-bit form of the four components, as 0xAARRGGBB (byteOf each). */
    uint32_t toArgb() const noexcept;

    /** The 8-bit form of one component: clamped to [0, 1] (NaN gives 0),
        times 255.996, truncated. */
    static uint8_t byteOf (float component) noexcept;

    /** One component clamped to [0, 1]; NaN gives 0. */
    static float clampComponent (float component) noexcept;

    bool operator== (const Colour& o) const noexcept
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!= (const Colour& o) const noexcept { return ! (*this == o); }
};
} // namespace olv
