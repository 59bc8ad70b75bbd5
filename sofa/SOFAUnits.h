#pragma once
#include <string>

namespace sofa
{
/** Coordinate systems of position variables; names compared exactly. */
enum class CoordinateKind { Cartesian = 0, Spherical = 1, None = 2 };

/** Units of SOFA variables. */
enum class UnitKind { Metre = 0, CubicMetre, Hertz, Samples, SphericalUnits, Kelvin, None };

/** "cartesian" or "spherical" (case matters); anything else gives None. */
CoordinateKind GetCoordinateKind (const std::string& name);
const char* GetCoordinateName (CoordinateKind kind) noexcept;

/** A unit by one of its 40 spellings, letter case ignored; else None. */
UnitKind GetUnitKind (const std::string& name);
/** "metre", "cubic metre", "hertz", "samples", "degree, degree, metre",
    "kelvin"; "" for None. */
const char* GetUnitName (UnitKind kind) noexcept;
}
