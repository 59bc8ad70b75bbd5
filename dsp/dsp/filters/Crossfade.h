#pragma once

#include <cstdint>
#include <string>

namespace olv
{
/** The crossfade laws of the crossfaded filters. */
class Crossfade
{
public:
    /** 0 "linear": gains fall and rise linearly; 1 "cosine": cos and sin of a
        phase over a quarter period (constant power); 2 "squareCosine": cos^2
        and sin^2 of the phase (constant sum). */
    enum Type : int32_t
    {
        linear = 0,
        cosine = 1,
        squareCosine = 2
    };

    /** The law's name; any other value gives "linear". */
    static std::string toString (Type type);

    /** The law whose name equals the text regardless of letter case; an
        unknown text gives linear. The name table is built once, thread-safe. */
    static Type fromString (const std::string& text);
};

} // namespace olv
