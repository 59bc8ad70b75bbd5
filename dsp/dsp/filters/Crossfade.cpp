/*
 * Converts crossfade laws to names and back through one shared table, in which a law's enum value
 * is its array index; reordering either side alone would break both directions.
 */
#include "dsp/dsp/filters/Crossfade.h"

#include <array>
#include <cctype>

namespace olv
{
namespace
{
struct NameTable
{
    std::array<std::string, 3> names { { "linear", "cosine", "squareCosine" } };
    std::array<std::string, 3> lower;

    NameTable()
    {
        for (size_t i = 0; i < names.size(); ++i)
            for (const char c : names[i])
                lower[i] += static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    }
};

const NameTable& nameTable()
{
    static const NameTable table; // built once; initialisation is thread-safe
    return table;
}
} // namespace

std::string Crossfade::toString (Type type)
{
    const auto& t = nameTable();
    const auto index = static_cast<size_t> (type);
    // A negative value turns into a huge index, so this one comparison covers both ends of the
    // range.
    return index < t.names.size() ? t.names[index] : t.names[0];
}

Crossfade::Type Crossfade::fromString (const std::string& text)
{
    std::string lower;
    for (const char c : text)
        lower += static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    const auto& t = nameTable();
    for (size_t i = 0; i < t.lower.size(); ++i)
        if (t.lower[i] == lower)
            return static_cast<Type> (i);
    return linear;
}

} // namespace olv
