/*
 * Checks an open file against one convention's rules on top of the general SOFA rules, and reads
 * the sampling rate as a single number. The convention classes pass themselves in with a constant
 * ConventionRules that holds the expected strings. The general rules run first, and later tests
 * lean on what they established.
 */
#include "sofa/SOFAConventionRules.h"
#include "sofa/SOFAAttributes.h"
#include "sofa/SOFAExceptions.h"

namespace sofa::detail
{
bool validateConvention (const File& file, const ConventionRules& rules)
{
    auto fail = [&] (const std::string& text, int line) { throw Exception (text, rules.unit, line); };

    // The qualified name switches virtual dispatch off. A plain file.Validate() would land in the
    // convention's override, which calls this function again without end.
    if (! file.File::Validate())
        return false;

    if (! file.IsGlobalAttributeText ("DatabaseName"))
        fail ("missing 'DatabaseName' global attribute", __LINE__);

    if (file.GetGlobalAttributeText ("DataType") != rules.dataType)
        fail (std::string ("'DataType' shall be ") + rules.dataType, __LINE__);

    GlobalAttributeSet attributes;
    attributes.Fill (file);
    if (attributes.Get (kSOFAConventions) != rules.conventionName)
        fail (std::string ("Not a '") + rules.conventionName + "' SOFAConvention", __LINE__);
    if (attributes.Get (kDataType) != rules.dataType)
        fail ("invalid 'DataType'", __LINE__);
    if (attributes.Get (kRoomType) != "free field")
        fail ("invalid 'RoomType'", __LINE__);

    if (file.GetNumEmitters() != 1)
        fail ("invalid number of emitters", __LINE__);

    // N = 12 passes, N = 13 leaves 1 and throws. N = 0 would leave no remainder either, but the
    // general rules have already refused it.
    if (rules.sixCoefficientSections && file.GetNumDataSamples() % 6 != 0)
        fail ("invalid 'N' (should be a multiple of 6)", __LINE__);

    if (file.GetDimensionSize ("I") != 1)
        fail ("invalid SOFA dimension : I", __LINE__);
    if (file.GetDimensionSize ("C") != 3)
        fail ("invalid SOFA dimension : C", __LINE__);
    if (file.GetNumMeasurements() < 1)
        fail ("invalid SOFA dimension : M", __LINE__);
    if (! file.passesPositionGroupRule ("ListenerPosition", "ListenerUp", "ListenerView"))
        fail ("invalid 'Listener' variables", __LINE__);
    if (! file.hasListenerOrSourceShape ("ListenerPosition"))
        fail ("invalid 'ListenerPosition' dimensions", __LINE__);
    // The group rule above tolerates a missing Up or View, so this convention asks for both by
    // name.
    if (! file.HasVariable ("ListenerUp") || ! file.passesPositionRule ("ListenerUp", false))
        fail ("missing 'ListenerUp' variable", __LINE__);
    if (! file.hasListenerOrSourceShape ("ListenerUp"))
        fail ("invalid 'ListenerUp' dimensions", __LINE__);
    if (! file.HasVariable ("ListenerView") || ! file.passesPositionRule ("ListenerView", true))
        fail ("missing 'ListenerView' variable", __LINE__);
    if (! file.hasListenerOrSourceShape ("ListenerView"))
        fail ("invalid 'ListenerView' dimensions", __LINE__);
    return true;
}

bool readScalarSamplingRate (const File& file, const ConventionRules& rules, double& value)
{
    // The general rules also accept one rate per measurement, so a valid file with M = 4 and four
    // rates throws here.
    if (! file.IsVariableScalar ("Data.SamplingRate"))
        throw Exception ("'Data.SamplingRate' is not a scalar", rules.unit, __LINE__);
    return file.ReadVariable (&value, 1, "Data.SamplingRate");
}
}
