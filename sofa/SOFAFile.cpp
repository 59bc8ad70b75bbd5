/*
 * Applies the general SOFA rules to an opened netCDF file and reads its listener and source
 * positions. Validate runs the rules in a fixed order: attributes, dimensions, the four position
 * groups, then the data variables that fit the DataType. The passes and has methods answer with a
 * bool and are shared with the conventions, while the check methods turn a false answer into an
 * exception. Nothing is cached, so each test queries the netCDF file again.
 */
#include "sofa/SOFAFile.h"
#include "sofa/SOFAAttributes.h"
#include "sofa/SOFAExceptions.h"

namespace sofa
{
// Opening checks no SOFA rule; a caller who needs a valid file has to call Validate.
File::File (const std::string& fileName, Mode mode) : NetCDFFile (fileName, mode) {}

// On false both output arguments keep their old values, because the whole position rule is tested
// before either is written.
bool File::getPositionKinds (const std::string& name, CoordinateKind& coordinates, UnitKind& units) const
{
    if (! passesPositionRule (name, true))
        return false;
    coordinates = GetCoordinateKind (GetVariableAttributeText (name, "Type"));
    units = GetUnitKind (GetVariableAttributeText (name, "Units"));
    return true;
}

bool File::GetListenerPositionKinds (CoordinateKind& c, UnitKind& u) const { return getPositionKinds ("ListenerPosition", c, u); }
bool File::GetSourcePositionKinds (CoordinateKind& c, UnitKind& u) const { return getPositionKinds ("SourcePosition", c, u); }

bool File::ReadListenerPosition (double* values, std::size_t a, std::size_t b) const
{
    // Only a two-dimensional variable can be read this way. One with three dimensions may pass the
    // position rule and still give false here.
    return ReadVariable (values, a, b, "ListenerPosition");
}

bool File::ReadSourcePosition (double* values, std::size_t a, std::size_t b) const
{
    return ReadVariable (values, a, b, "SourcePosition");
}

// Tests type, rank and, on request, the coordinate and unit pair, but not the sizes; the shape
// tests of the callers do that. An absent variable fails at the first step, since its type code is
// -1.
bool File::passesPositionRule (const std::string& name, bool withTypeAndUnits) const
{
    if (! IsVariableDouble (name))
        return false;
    const auto dims = GetVariableDimensions (name);
    if (dims.size() != 2 && dims.size() != 3)
        return false;
    if (! withTypeAndUnits)
        return true;
    if (! IsVariableAttributeText (name, "Type") || ! IsVariableAttributeText (name, "Units"))
        return false;
    const auto coordinates = GetCoordinateKind (GetVariableAttributeText (name, "Type"));
    const auto units = GetUnitKind (GetVariableAttributeText (name, "Units"));
    if (coordinates == CoordinateKind::None || units == UnitKind::None)
        return false;
    // The pair has to match: cartesian with metre passes, cartesian with spherical units fails
    // although both are known kinds.
    return (coordinates == CoordinateKind::Cartesian && units == UnitKind::Metre)
        || (coordinates == CoordinateKind::Spherical && units == UnitKind::SphericalUnits);
}

// Up and View are optional, but an Up brings the duty of a valid View with it. A View without an
// Up is not looked at here.
bool File::passesPositionGroupRule (const std::string& position, const std::string& up,
                                    const std::string& view) const
{
    if (! passesPositionRule (position, true))
        return false;
    if (HasVariable (up))
    {
        if (! passesPositionRule (up, false))
            return false;
        if (! HasVariable (view) || ! passesPositionRule (view, true))
            return false;
    }
    return true;
}

// With M = 710 the accepted sizes are (1, 3), one row shared by all measurements, and (710, 3),
// one row for each. A three-dimensional variable is refused even though the position rule allows
// that rank.
bool File::hasListenerOrSourceShape (const std::string& name) const
{
    const auto m = GetNumMeasurements();
    return HasVariableDimensions (name, 1, 3) || HasVariableDimensions (name, m, 3);
}

void File::checkListenerDimensions() const
{
    if (GetDimensionSize ("I") != 1)
        SOFA_THROW ("invalid SOFA dimension : I");
    if (GetDimensionSize ("C") != 3)
        SOFA_THROW ("invalid SOFA dimension : C");
    if (GetNumMeasurements() < 1)
        SOFA_THROW ("invalid SOFA dimension : M");
}

// Builds the variable names from the object's name, so "Source" leads to SourcePosition, SourceUp
// and SourceView. The group rule comes before the shapes, so a wrong type or unit is reported
// ahead of a wrong size.
void File::checkListenerOrSource (const char* object) const
{
    const std::string o (object);
    const std::string position = o + "Position", up = o + "Up", view = o + "View";

    checkListenerDimensions();
    if (! passesPositionGroupRule (position, up, view))
        SOFA_THROW ("invalid '" + o + "' variables");
    if (! hasListenerOrSourceShape (position))
        SOFA_THROW ("invalid '" + position + "' dimensions");
    if (HasVariable (up) && passesPositionRule (up, false) && ! hasListenerOrSourceShape (up))
        SOFA_THROW ("invalid '" + up + "' dimensions");
    // Without an Up the group rule has not tested View. Its shape therefore counts only when View
    // passes the position rule by itself.
    if (HasVariable (view) && passesPositionRule (view, true) && ! hasListenerOrSourceShape (view))
        SOFA_THROW ("invalid '" + view + "' dimensions");
}

// Works like checkListenerOrSource, but the variables have one row for each receiver or emitter.
// The count argument names the dimension that gives the number of rows, "R" or "E".
void File::checkReceiverOrEmitter (const char* object, const char* count) const
{
    const std::string o (object);
    const std::string position = o + "Position", up = o + "Up", view = o + "View";
    const auto n = GetDimensionSize (count);
    const auto m = GetNumMeasurements();

    checkListenerDimensions();
    if (n < 1)
        SOFA_THROW (std::string ("invalid SOFA dimension : ") + count);
    if (! passesPositionGroupRule (position, up, view))
        SOFA_THROW ("invalid '" + o + "' variables");

    auto shapeOk = [&] (const std::string& name)
    {
        // With R = 2 and M = 710 this accepts (2, 3, 1), fixed positions, or (2, 3, 710),
        // positions that change with the measurement. A plain (2, 3) fails because the rank must
        // be three.
        return HasVariableDimensions (name, n, 3, 1) || HasVariableDimensions (name, n, 3, m);
    };
    if (! shapeOk (position))
        SOFA_THROW ("invalid '" + position + "' dimensions");
    if (HasVariable (up) && passesPositionRule (up, false) && ! shapeOk (up))
        SOFA_THROW ("invalid '" + up + "' dimensions");
    if (HasVariable (view) && passesPositionRule (view, true) && ! shapeOk (view))
        SOFA_THROW ("invalid '" + view + "' dimensions");
}

void File::checkDataSamplingRate() const
{
    const std::string name = "Data.SamplingRate";
    if (! HasVariable (name))
        SOFA_THROW ("missing 'Data.SamplingRate' variable");
    if (! IsVariableDouble (name))
        SOFA_THROW ("invalid 'Data.SamplingRate' variable");
    if (! HasVariableDimension (name, GetDimensionSize ("I")) && ! HasVariableDimension (name, GetNumMeasurements()))
        SOFA_THROW ("invalid dimensions for 'Data.SamplingRate'");
    if (! IsVariableAttributeText (name, "Units"))
        SOFA_THROW ("invalid 'Data.SamplingRate:Units'");
    const auto units = GetUnitKind (GetVariableAttributeText (name, "Units"));
    if (units == UnitKind::None || units != UnitKind::Hertz)
        SOFA_THROW ("invalid 'Data.SamplingRate:Units'");
}

void File::checkDataDelay() const
{
    const std::string name = "Data.Delay";
    if (! HasVariable (name))
        SOFA_THROW ("missing 'Data.Delay' variable");
    if (! IsVariableDouble (name))
        SOFA_THROW ("invalid 'Data.Delay' variable");
    const auto r = GetNumReceivers();
    // With R = 2 and M = 710 the delays are (1, 2), shared by all measurements, or (710, 2).
    if (! HasVariableDimensions (name, GetDimensionSize ("I"), r) && ! HasVariableDimensions (name, GetNumMeasurements(), r))
        SOFA_THROW ("invalid dimensions for 'Data.Delay'");
}

// The order of the sizes matters: measurement, receiver, sample. Exactly M x R x N is required, so
// the caller of a read can size its buffer from the three dimensions.
void File::checkFIRData() const
{
    if (! HasVariable ("Data.IR"))
        SOFA_THROW ("missing 'Data.IR' variable");
    if (! IsVariableDouble ("Data.IR"))
        SOFA_THROW ("invalid 'Data.IR' variable");
    if (! HasVariableDimensions ("Data.IR", GetNumMeasurements(), GetNumReceivers(), GetNumDataSamples()))
        SOFA_THROW ("invalid dimensions for 'Data.IR'");
    checkDataSamplingRate();
    checkDataDelay();
}

// Has the same layout as the FIR data, with N counting the coefficients of one measurement and
// receiver. That N divides by six is left to the convention.
void File::checkSOSData() const
{
    if (! HasVariable ("Data.SOS"))
        SOFA_THROW ("missing 'Data.SOS' variable");
    if (! IsVariableDouble ("Data.SOS"))
        SOFA_THROW ("invalid 'Data.SOS' variable");
    if (! HasVariableDimensions ("Data.SOS", GetNumMeasurements(), GetNumReceivers(), GetNumDataSamples()))
        SOFA_THROW ("invalid dimensions for 'Data.SOS'");
    checkDataSamplingRate();
    checkDataDelay();
}

// Real and imaginary parts are two variables of equal shape. This type asks for no sampling rate
// or delay; instead a variable "N", named like the dimension, gives one value in hertz for each of
// its entries.
void File::checkTFData() const
{
    const auto m = GetNumMeasurements(), r = GetNumReceivers(), n = GetNumDataSamples();
    // An absent variable has type code -1, so this test catches a missing one too.
    if (! IsVariableDouble ("Data.Real"))
        SOFA_THROW ("invalid 'Data.Real' variable");
    if (! HasVariableDimensions ("Data.Real", m, r, n))
        SOFA_THROW ("invalid dimensions for 'Data.Real'");
    if (! IsVariableDouble ("Data.Imag"))
        SOFA_THROW ("invalid 'Data.Imag' variable");
    if (! HasVariableDimensions ("Data.Imag", m, r, n))
        SOFA_THROW ("invalid dimensions for 'Data.Imag'");
    if (! HasVariable ("N"))
        SOFA_THROW ("missing 'N' variable");
    if (! IsVariableDouble ("N"))
        SOFA_THROW ("invalid 'N' variable");
    if (! HasVariableDimension ("N", n))
        SOFA_THROW ("invalid dimensions for 'N'");
    if (! IsVariableAttributeText ("N", "Units") || GetUnitKind (GetVariableAttributeText ("N", "Units")) != UnitKind::Hertz)
        SOFA_THROW ("invalid 'N:Units'");
    // The long name goes through the unit lookup as well, so it must be a text that GetUnitKind
    // maps to something other than None.
    if (! IsVariableAttributeText ("N", "LongName") || GetUnitKind (GetVariableAttributeText ("N", "LongName")) == UnitKind::None)
        SOFA_THROW ("invalid 'LongName'");
}

bool File::Validate() const
{
    // 1. open
    if (! NetCDFFile::Validate())
        return false;

    // 2. required attributes, in kind order
    for (int k = 0; k < kNumGlobalAttributes; ++k)
    {
        // The cast needs the attribute kinds to be numbered from 0 without gaps, or the loop would
        // miss some.
        auto kind = static_cast<GlobalAttributeKind> (k);
        if (IsGlobalAttributeRequired (kind) && ! HasGlobalAttribute (GetGlobalAttributeName (kind)))
            SOFA_THROW (std::string ("Missing SOFA attribute : ") + GetGlobalAttributeName (kind));
    }

    // 3. conventions
    if (GetGlobalAttributeText ("Conventions") != "SOFA")
        SOFA_THROW ("invalid SOFA Conventions");

    // 4. dimensions
    if (GetDimensionSize ("I") != 1 || GetDimensionSize ("C") != 3 || GetNumMeasurements() < 1
        || GetNumReceivers() < 1 || GetNumEmitters() < 1 || GetNumDataSamples() < 1)
        SOFA_THROW ("invalid SOFA dimension(s)");

    // 5 to 8. listener, source, receiver, emitter
    checkListenerOrSource ("Listener");
    checkListenerOrSource ("Source");
    checkReceiverOrEmitter ("Receiver", "R");
    checkReceiverOrEmitter ("Emitter", "E");

    // 9.
    if (GetDimensionSize ("I") != 1)
        SOFA_THROW ("invalid SOFA dimension : I");
    if (GetNumMeasurements() < 1)
        SOFA_THROW ("invalid SOFA dimension : M");
    if (GetNumReceivers() < 1)
        SOFA_THROW ("invalid SOFA dimension : R");
    if (GetNumDataSamples() < 1)
        SOFA_THROW ("invalid SOFA dimension : N");

    // 10. data by type
    if (IsFIRDataType())
        checkFIRData();
    else if (IsTFDataType())
        checkTFData();
    else if (IsSOSDataType())
        checkSOSData();
    else
        SOFA_THROW ("invalid 'DataType'");
    // Reached only after one of the three data checks has returned without throwing.
    return true;
}
}
