/*
 * Converts between the names that SOFA files use for coordinate systems and units and the matching
 * enums. Names are looked up in two maps, each built inside its accessor on the first call and
 * only read afterwards; the way back goes through switches that return string literals. A name
 * found in neither map gives None, and None gives the empty string. Unit names are lowercased
 * before the lookup, while coordinate names must match exactly.
 */
#include "sofa/SOFAUnits.h"
#include <map>

namespace sofa
{
namespace
{
const std::map<std::string, CoordinateKind>& coordinateTable()
{
    static const std::map<std::string, CoordinateKind> table {
        { "cartesian", CoordinateKind::Cartesian },
        { "spherical", CoordinateKind::Spherical },
    };
    return table;
}

std::map<std::string, UnitKind> makeUnitTable()
{
    std::map<std::string, UnitKind> t;
    const char* metres[] = { "metre", "metres", "meter", "meters" };
    for (auto m : metres)
        t[m] = UnitKind::Metre;
    // Reuses the four metre spellings, so a spelling added to the list above also gains its cubic
    // and its spherical forms.
    for (auto m : metres)
        t[std::string ("cubic ") + m] = UnitKind::CubicMetre;
    t["hertz"] = UnitKind::Hertz;
    t["samples"] = UnitKind::Samples;
    const char* degrees[] = { "degree", "degrees" };
    const char* separators[] = { ", ", ",", " " };
    // Both degree words and both separators within a spelling are the same, giving 2 x 3 x 4 = 24
    // keys such as "degrees, degrees, meter". A mixed form such as "degree, degrees, metre" is not
    // a key.
    for (auto d : degrees)
        for (auto sep : separators)
            for (auto m : metres)
                t[std::string (d) + sep + d + sep + m] = UnitKind::SphericalUnits;
    for (auto k : { "kelvin", "degree kelvin", "degrees kelvin",
                    "Kelvin", "degree Kelvin", "degrees Kelvin" })
        t[k] = UnitKind::Kelvin;
    return t;
}

const std::map<std::string, UnitKind>& unitTable()
{
    static const std::map<std::string, UnitKind> table = makeUnitTable();
    return table;
}

std::string toLowerAscii (std::string s)
{
    // Shifts only the ASCII capitals, so the result does not depend on the locale and the bytes of
    // multi-byte characters stay as they are.
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char (c - 'A' + 'a');
    return s;
}
}

CoordinateKind GetCoordinateKind (const std::string& name)
{
    auto& t = coordinateTable();
    auto it = t.find (name);
    return it == t.end() ? CoordinateKind::None : it->second;
}

const char* GetCoordinateName (CoordinateKind kind) noexcept
{
    switch (kind)
    {
        case CoordinateKind::Cartesian: return "cartesian";
        case CoordinateKind::Spherical: return "spherical";
        // Also catches a value cast from outside the enum, so the caller gets a valid string and
        // never null.
        default: return "";
    }
}

UnitKind GetUnitKind (const std::string& name)
{
    auto& t = unitTable();
    auto it = t.find (toLowerAscii (name));
    return it == t.end() ? UnitKind::None : it->second;
}

const char* GetUnitName (UnitKind kind) noexcept
{
    switch (kind)
    {
        case UnitKind::Metre: return "metre";
        case UnitKind::CubicMetre: return "cubic metre";
        case UnitKind::Hertz: return "hertz";
        case UnitKind::Samples: return "samples";
        case UnitKind::SphericalUnits: return "degree, degree, metre";
        case UnitKind::Kelvin: return "kelvin";
        default: return "";
    }
}
}
