#pragma once
#include "dsp/common/String.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/text/StringDictionary.h"
#include "sofa/SOFAFile.h"
#include <cstddef>

namespace Vort {

/** A SOFA position triple as a point: "cartesian" in metres with SOFA's
    axes (x front, y left, z up) turned to ours (-y, x, z), "spherical" (counter-clockwise azimuth, elevation in degrees, distance in
    metres) through the navigation azimuth -azimuth. Other units fail with
    "unexpected sofa units :<units>", other types with
    "unexpected sofa coordinate format :<type>". A triple that is not finite
    gives a point of NaNs. */
olv::Point3 sofaToPoint3 (double a, double b, double c, sofa::CoordinateKind type,
                          sofa::UnitKind units);

/** The file's listener position (the first three values of its one row). */
olv::Point3 getSofaListenerPosition (const sofa::File& file);

/** The file's M source positions; a value that is not finite fails with
    "SourcePosition is not finite". */
olv::Point3Array getSofaSourcePositions (const sofa::File& file);

/** Every text global attribute with its value, in name order; keys compare
    without regard to case. */
olv::StringDictionary getSofaAttributes (const sofa::File& file);

/** The absolute path of the name when a file is there; otherwise a web
    address (StringHelper::isUrl) fails with
    "<quoted name> is a web address: only local files are read", and any
    other name with "couldnt find file <quoted path>". */
olv::String resolveSofaName (const olv::String& name);

/** True for a name the loaders treat as a web address of a SOFA file. */
bool isSofaWebAddress (const olv::String& name);

/** Largest sets the loaders allocate. */
constexpr std::size_t maxSofaMeasurements = std::size_t (1) << 20;
constexpr std::size_t maxSofaSamples = 65536;
constexpr std::size_t maxSofaValues = std::size_t (1) << 26;

/** Throws "<quoted path> is too large for an HRTF set" unless M <= 2^20,
    N <= 65536 and M * R * N <= 2^26. */
void checkSofaSizes (const olv::String& path, std::size_t m, std::size_t r, std::size_t n);

} // namespace Vort
