/*
 * Reads source and speaker positions from Max messages. A message is taken apart from the front:
 * an optional 1-based index, an optional format symbol, then the coordinates, with ade as the
 * default format. orvelmax_readcoordinates turns the numbers into a point, and the parse functions
 * around it handle indices, counts and user messages. Relative and partial formats change the
 * position passed in, so callers must supply the current one.
 */
#include "max/OrvelMaxCoordinates.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/SphericalPoint.h"

#include <cmath>

using olv::Coordinates::Format;

namespace
{
// Floor for distances set by the dist formats. A point at exactly zero has no direction left, so a
// later distance change could not bring it back to its old bearing.
constexpr float kMinimumDistance = 0.00001f;

struct FormatSymbol
{
    OrvelMaxSymbol symbol;
    Format format;
};

// Used both to look up symbols and to decide which formats orvelmax_readcoordinates accepts, so a
// new format needs an entry here as well as a case in the switch there.
const FormatSymbol kFormats[] = {
    { kSym_xyz, Format::xyz },
    { kSym_xy, Format::xy },
    { kSym_x_inc, Format::xIncrement },
    { kSym_y_inc, Format::yIncrement },
    { kSym_z_inc, Format::zIncrement },
    { kSym_ade, Format::ade },
    { kSym_aed, Format::aed },
    { kSym_ae, Format::ae },
    { kSym_ad, Format::ad },
    { kSym_az, Format::az },
    { kSym_azim, Format::azim },
    { kSym_azim_inc, Format::azimIncrement },
    { kSym_elev, Format::elev },
    { kSym_elev_inc, Format::elevIncrement },
    { kSym_azimelev, Format::azimelev },
    { kSym_dist, Format::dist },
    { kSym_dist_inc, Format::distIncrement },
    { kSym_dist_mul, Format::distMultiply },
    { kSym_vort3, Format::vort3 },
    { kSym_wfs, Format::wfs },
    { kSym_x, Format::x },
    { kSym_y, Format::y },
    { kSym_z, Format::z },
};

bool isNumber (const t_atom& a)
{
    return a.a_type == A_LONG || a.a_type == A_FLOAT;
}

// Expects an atom that isNumber accepts; whatever is not A_LONG is read as a float.
float numberOf (const t_atom& a)
{
    return a.a_type == A_LONG ? static_cast<float> (a.a_w.w_long) : static_cast<float> (a.a_w.w_float);
}

/** Position from navigation azimuth, elevation (degrees) and distance. */
olv::Point3 spherical (float azimuthDeg, float elevationDeg, float distance)
{
    float theta = olv::Coordinates::navigationAzimuthToRadians (azimuthDeg);
    float phi = elevationDeg * static_cast<float> (M_PI / 180.0);
    float d = distance;
    // Normalising may change all three values together, so it has to come before the conversion
    // below. There z is d * sin (phi), and the remaining d * cos (phi) is split between x and y by
    // theta.
    olv::Coordinates::normalizeSpherical (theta, phi, d);
    return olv::Point3 (d * std::cos (phi) * std::cos (theta), d * std::cos (phi) * std::sin (theta),
                        d * std::sin (phi));
}

// Zero and negative distances end at the floor, so the result is positive for every number passed
// in.
void setDistanceAtLeast (olv::Point3& p, float d)
{
    p.setDistance (d < kMinimumDistance ? kMinimumDistance : d);
}

long formatCount (Format f)
{
    return olv::Coordinates::getNumValues (f);
}

float currentElevationDeg (const olv::Point3& p)
{
    const float length = p.getDistance();
    // Written as a negation so that a NaN length also takes this exit. At the origin the elevation
    // is undefined and 0 stands in for it, which also avoids dividing by zero.
    if (! (length > 0.0f))
        return 0.0f;
    // For the point (1, 0, 1) the length is about 1.414, the ratio 0.707 and the result 45
    // degrees.
    return std::asin (p.z / length) * static_cast<float> (180.0 / M_PI);
}
} // namespace

// Compares symbol pointers, which works because equal texts share one symbol. The format is left
// untouched when nothing matches.
bool orvelmax_getcoordinatesformat (t_symbol* s, Format& format)
{
    if (s == nullptr)
        return false;
    for (const FormatSymbol& f : kFormats)
        if (s == orvelmax_sym (f.symbol))
        {
            format = f.format;
            return true;
        }
    return false;
}

bool orvelmax_readcoordinates (olv::Point3& p, Format format, long ac, const t_atom* av)
{
    bool known = false;
    for (const FormatSymbol& f : kFormats)
        known = known || f.format == format;
    if (! known)
        return false;
    const long n = formatCount (format);
    // Atoms beyond the needed count are ignored here; warning about them is left to the callers.
    if (n <= 0 || ac < n || av == nullptr)
        return false;
    // Room for three values, so no format in the table may need more. All atoms are checked before
    // the switch, so a wrong type leaves p unchanged.
    float v[3] = { 0.0f, 0.0f, 0.0f };
    for (long i = 0; i < n; ++i)
    {
        if (! isNumber (av[i]))
            return false;
        v[i] = numberOf (av[i]);
    }
    switch (format)
    {
        case Format::xyz: p = olv::Point3 (v[0], v[1], v[2]); break;
        case Format::xy: p = olv::Point3 (v[0], v[1], 0.0f); break;
        case Format::xIncrement: p.x += v[0]; break;
        case Format::yIncrement: p.y += v[0]; break;
        case Format::zIncrement: p.z += v[0]; break;
        // The message gives distance before elevation while spherical takes elevation first, hence
        // the swapped indices: "ade 30 2 10" is azimuth 30, elevation 10, distance 2.
        case Format::ade: p = spherical (v[0], v[2], v[1]); break;
        case Format::aed: p = spherical (v[0], v[1], v[2]); break;
        // Formats without a distance place the point at distance 1, and those without an elevation
        // at elevation 0, instead of keeping the old values. azimelev below does keep the current
        // distance.
        case Format::ae: p = spherical (v[0], v[1], 1.0f); break;
        case Format::ad: p = spherical (v[0], 0.0f, v[1]); break;
        case Format::az: p = spherical (v[0], 0.0f, 1.0f); break;
        case Format::azim: p.setAzimuthInRadians (olv::Coordinates::navigationAzimuthToRadians (v[0])); break;
        case Format::azimIncrement:
        {
            // The increment is given in navigation degrees, so the current angle is converted to
            // that scale, increased and converted back. Adding it to the atan2 result directly
            // would mix units.
            const float current = olv::Coordinates::radiansToNavigationAzimuth (std::atan2 (p.y, p.x));
            p.setAzimuthInRadians (olv::Coordinates::navigationAzimuthToRadians (current + v[0]));
            break;
        }
        case Format::elev: p.setElevation (v[0]); break;
        case Format::elevIncrement: p.incrementElevation (v[0]); break;
        case Format::azimelev: p = spherical (v[0], v[1], p.getDistance()); break;
        // The sign is dropped here, so -2 sets distance 2. The increment and multiply formats keep
        // it: distance 1 with an increment of -3 gives -2 and ends at the floor.
        case Format::dist: setDistanceAtLeast (p, std::fabs (v[0])); break;
        case Format::distIncrement: setDistanceAtLeast (p, p.getDistance() + v[0]); break;
        case Format::distMultiply: setDistanceAtLeast (p, p.getDistance() * v[0]); break;
        // The azimuth of vort3 and wfs turns the other way, so its sign is flipped before the
        // common conversion.
        case Format::vort3: p = spherical (-v[0], v[2], v[1]); break;
        case Format::wfs: p = spherical (-v[0], 0.0f, v[1]); break;
        case Format::x: p.x = v[0]; break;
        case Format::y: p.y = v[0]; break;
        case Format::z: p.z = v[0]; break;
        default: return false;
    }
    return true;
}

// On failure sourceIndex and format may already hold new values, because they are set before the
// coordinates are read; use them only when the result is true.
bool orvelmax_parsesourcewithformat (t_object* x, long numSources, long ac, const t_atom* av, long& sourceIndex,
                                     olv::Point3& position, Format& format)
{
    if (av == nullptr)
        ac = 0;
    long k = 0;
    long index = 0;
    // A leading integer is taken as the index, never as a coordinate. For "2 ade 30 2 10" the
    // index becomes 1, k ends at 2 and three atoms are left. A message without index and format
    // must therefore start with a float.
    if (ac > 0 && av[0].a_type == A_LONG)
    {
        // The range is checked on the full-width value, so a huge number cannot wrap into a valid
        // index when it is narrowed to long.
        const t_atom_long value = av[0].a_w.w_long;
        if (value < 1 || value > static_cast<t_atom_long> (numSources))
        {
            object_error (x, "invalid source index %lld", static_cast<long long> (value));
            return false;
        }
        index = static_cast<long> (value - 1);
        k = 1;
    }
    // Catches a message without an index when there are no sources at all; an index read above is
    // already in range.
    if (index >= numSources)
    {
        object_error (x, "invalid source index %ld", index + 1);
        return false;
    }
    Format f = Format::ade;
    if (k < ac && av[k].a_type == A_SYM)
    {
        // An unknown format symbol fails without a message, so the caller has to report it.
        // orvelmax_parsespeaker posts its own error.
        if (! orvelmax_getcoordinatesformat (av[k].a_w.w_sym, f))
            return false;
        ++k;
    }
    else
        object_warn (x, "using default coordinate type (ade)");
    format = f;
    sourceIndex = index;
    const long left = ac - k;
    const t_atom* rest = av != nullptr ? av + k : nullptr;
    // vort3 may be shortened: three numbers set everything, two give azimuth and distance, one
    // gives the azimuth. The longest pattern is tried first because the shorter ones would accept
    // a longer message too.
    if (f == Format::vort3)
    {
        if (orvelmax_checkatoms ("nnn", rest, left, false))
            return orvelmax_readcoordinates (position, f, left, rest);
        if (orvelmax_checkatoms ("nn", rest, left, false))
        {
            // The elevation is taken from the old position before the assignment replaces it.
            position = spherical (-numberOf (rest[0]), currentElevationDeg (position), numberOf (rest[1]));
            return true;
        }
        if (orvelmax_checkatoms ("n", rest, left, false))
        {
            position.setAzimuthInRadians (olv::Coordinates::navigationAzimuthToRadians (-numberOf (rest[0])));
            return true;
        }
        object_error (x, "error reading source coordinates");
        return false;
    }
    const long count = formatCount (f);
    if (left < count)
    {
        object_error (x, "not enough source coordinates. expected %d coordinates", static_cast<int> (count));
        return false;
    }
    if (left > count)
        object_warn (x, "too many source coordinates. only %d coordinates will be read", static_cast<int> (count));
    if (! orvelmax_readcoordinates (position, f, left, rest))
    {
        object_error (x, "error reading source coordinates");
        return false;
    }
    return true;
}

bool orvelmax_parsesource (t_object* x, long numSources, long ac, const t_atom* av, long& sourceIndex,
                           olv::Point3& position)
{
    Format f;
    return orvelmax_parsesourcewithformat (x, numSources, ac, av, sourceIndex, position, f);
}

// speakerIndex works both ways: it supplies the index for messages without one and receives the
// result. It is written only on success. An index supplied by the caller is not range checked
// here.
bool orvelmax_parsespeaker (t_object* x, long numSpeakers, long ac, const t_atom* av, olv::Point3& position,
                            long& speakerIndex)
{
    if (av == nullptr)
        ac = 0;
    long k = 0;
    long index = speakerIndex;
    if (ac > 0 && av[0].a_type == A_LONG)
    {
        const t_atom_long value = av[0].a_w.w_long;
        if (value < 1 || value > static_cast<t_atom_long> (numSpeakers))
        {
            object_error (x, "invalid speaker index %lld", static_cast<long long> (value));
            return false;
        }
        index = static_cast<long> (value - 1);
        k = 1;
    }
    Format f = Format::ade;
    if (k < ac && av[k].a_type == A_SYM)
    {
        if (! orvelmax_getcoordinatesformat (av[k].a_w.w_sym, f))
        {
            object_error (x, "unknown coordinate type");
            return false;
        }
        ++k;
    }
    else
        object_warn (x, "using default coordinate type (ade)");
    const long left = ac - k;
    const long count = formatCount (f);
    if (left < count)
    {
        object_error (x, "invalid speaker message");
        return false;
    }
    if (left > count)
        object_warn (x, "too many loudspeakers positions. only %d position will be read", 1);
    // A relative format such as dist_inc starts from the position the caller passed in.
    if (! orvelmax_readcoordinates (position, f, left, av + k))
    {
        object_error (x, "error reading speaker position");
        return false;
    }
    speakerIndex = index;
    return true;
}

// One optional format symbol applies to all speakers and there are no indices: the coordinates
// follow in speaker order.
bool orvelmax_parsespeakerswithformat (t_object* x, long numSpeakers, long ac, const t_atom* av,
                                       olv::Point3Array& positions, Format& format)
{
    if (av == nullptr)
        ac = 0;
    if (numSpeakers < 0)
        numSpeakers = 0;
    long k = 0;
    Format f = Format::ade;
    if (ac > 0 && av[0].a_type == A_SYM)
    {
        if (! orvelmax_getcoordinatesformat (av[0].a_w.w_sym, f))
            return false;
        k = 1;
    }
    else
        object_warn (x, "using default coordinate type (ade)");
    format = f;
    const long count = formatCount (f);
    // Eight speakers in ade need 3 * 8 = 24 numbers. The total is checked before the array is
    // resized, so a message that is too short leaves the positions as they were.
    const long needed = count * numSpeakers;
    const long left = ac - k;
    if (left < needed)
    {
        object_error (x, "not enough loudspeakers positions. expected %d loudspeakers positions",
                      static_cast<int> (numSpeakers));
        return false;
    }
    if (left > needed)
        object_warn (x, "too many loudspeakers positions. only %d positions will be read", static_cast<int> (numSpeakers));
    positions.resize (static_cast<size_t> (numSpeakers));
    for (long i = 0; i < numSpeakers; ++i)
    {
        // Speaker i starts at atom k + i * count: with a format symbol and three values each, the
        // third speaker starts at atom index 1 + 2 * 3 = 7. If one fails, the speakers before it
        // already have their new positions.
        if (! orvelmax_readcoordinates (positions[static_cast<size_t> (i)], f, left - i * count, av + k + i * count))
        {
            object_error (x, "error reading %d th speaker position", static_cast<int> (i + 1));
            return false;
        }
    }
    return true;
}

bool orvelmax_parsespeakers (t_object* x, long numSpeakers, long ac, const t_atom* av, olv::Point3Array& positions)
{
    Format f;
    return orvelmax_parsespeakerswithformat (x, numSpeakers, ac, av, positions, f);
}
