#include "space/hrtf/HrtfSofa.h"
#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/geometry/Coordinates.h"
#include "dsp/text/StringHelper.h"
#include <cmath>
#include <limits>
#include <vector>

namespace Vort {

namespace {

bool endsWithSofa (const olv::String& name)
{
    if (name.size() < 4)
        return false;
    const olv::String tail = name.substr (name.size() - 4);
    static const char expect[] = "sofa";
    for (int i = 0; i < 4; ++i)
    {
        char c = tail[static_cast<size_t> (i)];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
        if (c != expect[i])
            return false;
    }
    return true;
}

} // namespace

olv::Point3 sofaToPoint3 (double a, double b, double c, sofa::CoordinateKind type,
                          sofa::UnitKind units)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    olv::Point3 p (nan, nan, nan);
    const double values[] = { a, b, c };
    if (type == sofa::CoordinateKind::Cartesian)
    {
        if (units != sofa::UnitKind::Metre)
            OLV_THROW (olv::String ("unexpected sofa units :") + sofa::GetUnitName (units));
        olv::Coordinates::fromFormat (p, olv::Coordinates::Format::sofacartesian, values, 3);
    }
    else if (type == sofa::CoordinateKind::Spherical)
    {
        if (units != sofa::UnitKind::SphericalUnits)
            OLV_THROW (olv::String ("unexpected sofa units :") + sofa::GetUnitName (units));
        olv::Coordinates::fromFormat (p, olv::Coordinates::Format::sofaspherical, values, 3);
    }
    else
        OLV_THROW (olv::String ("unexpected sofa coordinate format :") + sofa::GetCoordinateName (type));
    return p;
}

olv::Point3 getSofaListenerPosition (const sofa::File& file)
{
    sofa::CoordinateKind type;
    sofa::UnitKind units;
    if (! file.GetListenerPositionKinds (type, units))
        OLV_THROW ("couldnt retrieve ListenerPosition:Type or :Units ");
    const std::vector<std::size_t> dims = file.GetVariableDimensions ("ListenerPosition");
    if (dims.empty() || dims[0] != 1)
        OLV_THROW ("ListenerPosition is [M C] which is not yet supported");
    const std::size_t columns = dims.size() > 1 ? dims[1] : 1;
    // The position rule keeps the second size at 3; never read fewer than three values.
    std::vector<double> values (std::max<std::size_t> (columns, 3),
                                std::numeric_limits<double>::quiet_NaN());
    if (columns > 16 || ! file.ReadListenerPosition (values.data(), 1, columns))
        OLV_THROW ("ListenerPosition is [M C] which is not yet supported");
    return sofaToPoint3 (values[0], values[1], values[2], type, units);
}

olv::Point3Array getSofaSourcePositions (const sofa::File& file)
{
    sofa::CoordinateKind type;
    sofa::UnitKind units;
    if (! file.GetSourcePositionKinds (type, units))
        OLV_THROW ("couldnt retrieve SourcePosition or :Units ");
    const std::vector<std::size_t> dims = file.GetVariableDimensions ("SourcePosition");
    if (dims.size() != 2)
        OLV_THROW ("unexpected dimensionality for SourcePosition");
    const std::size_t m = file.GetNumMeasurements();
    if (dims[0] != m || dims[1] != 3)
        OLV_THROW ("unexpected dimensions for SourcePosition");
    if (m > maxSofaMeasurements)
        OLV_THROW (olv::StringHelper::quoted (file.GetFileName()) + " is too large for an HRTF set");
    std::vector<double> values (m * 3);
    if (! file.ReadSourcePosition (values.data(), m, 3))
        OLV_THROW ("unexpected dimensions for SourcePosition");
    olv::Point3Array points (m);
    for (std::size_t i = 0; i < m; ++i)
    {
        const double* v = values.data() + 3 * i;
        if (! std::isfinite (v[0]) || ! std::isfinite (v[1]) || ! std::isfinite (v[2]))
            OLV_THROW ("SourcePosition is not finite");
        points[i] = sofaToPoint3 (v[0], v[1], v[2], type, units);
    }
    return points;
}

olv::StringDictionary getSofaAttributes (const sofa::File& file)
{
    std::vector<std::string> names, values;
    file.GetGlobalTextAttributes (names, values);
    olv::StringDictionary d (true);
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        d.set (names[i], values[i]);
    return d;
}

bool isSofaWebAddress (const olv::String& name)
{
    return olv::StringHelper::isUrl (name) && endsWithSofa (name);
}

olv::String resolveSofaName (const olv::String& name)
{
    const olv::File file (name);
    if (! name.empty() && file.existsAsFile())
        return file.getFullPathName();
    // Only local files are read: the netCDF library would otherwise fetch
    // the address over the network.
    if (isSofaWebAddress (name) || olv::StringHelper::isUrl (name))
        OLV_THROW (olv::StringHelper::quoted (name) + " is a web address: only local files are read");
    OLV_THROW ("couldnt find file " + olv::StringHelper::quoted (file.getFullPathName()));
}

void checkSofaSizes (const olv::String& path, std::size_t m, std::size_t r, std::size_t n)
{
    const bool fits = m <= maxSofaMeasurements && n <= maxSofaSamples && r <= maxSofaValues
                   && (m == 0 || r == 0 || n == 0 || m * r <= maxSofaValues / n);
    if (! fits)
        OLV_THROW (olv::StringHelper::quoted (path) + " is too large for an HRTF set");
}

} // namespace Vort
