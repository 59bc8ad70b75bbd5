#include "space/pan/InterauralTimeDifference.h"

#include "dsp/text/StringHelper.h"

#include <utility>
#include <vector>

namespace Vort
{
namespace
{
using TypeNames = std::vector<std::pair<const char*, InterauralTimeDifference::Type>>;

const TypeNames& acceptedTypeNames()
{
    using T = InterauralTimeDifference;
    static const TypeNames names {
        { "basic", T::basic },
        { "BasicModel", T::basic },
        { "SphericalHeadBasicModel", T::basic },
        { "woodworth", T::woodworth },
        { "WoodworthModel", T::woodworth },
        { "SphericalHeadWoodworthModel", T::woodworth },
        { "measurement", T::measurement },
        { "ITDFromMeasurement", T::measurement },
        { "larcherjot", T::larcherjot },
        { "LarcherJotModel", T::larcherjot },
        { "Woodworth3d", T::larcherjot },
        { "savioja", T::savioja },
        { "SaviojaModel", T::savioja },
        { "miller", T::miller },
        { "MillerModel", T::miller },
        { "none", T::none },
        { "NoITD", T::none },
    };
    return names;
}
} // namespace

olv::String InterauralTimeDifference::typeToString (const Type& value)
{
    switch (value)
    {
        case basic: return "basic";
        case woodworth: return "woodworth";
        case larcherjot: return "larcherjot";
        case savioja: return "savioja";
        case miller: return "miller";
        case none: return "none";
        case measurement:
        default: return "measurement";
    }
}

InterauralTimeDifference::Type InterauralTimeDifference::typeFromString (const olv::String& name)
{
    for (const auto& entry : acceptedTypeNames())
        if (olv::StringHelper::equals (name, entry.first, true))
            return entry.second;
    return measurement;
}

olv::String InterauralTimeDifference::latencyModeToString (const LatencyMode& value)
{
    return value == nolatency ? "nolatency" : "fixedlatency";
}

InterauralTimeDifference::LatencyMode InterauralTimeDifference::latencyModeFromString (const olv::String& name)
{
    return olv::StringHelper::equals (name, "nolatency", true) ? nolatency : fixedlatency;
}
} // namespace Vort
