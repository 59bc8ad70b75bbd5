#pragma once
#include "sofa/SOFANetCDFFile.h"
#include "sofa/SOFAUnits.h"

namespace sofa
{
/** A SOFA file: a netCDF file that must satisfy the general rules of the
    format (Validate), with its dimensions, position variables and data
    type. Rules throw sofa::Exception at the first one broken. */
class File : public NetCDFFile
{
public:
    explicit File (const std::string& fileName, Mode mode = Mode::Read);
    ~File() override = default;

    /** True when every rule holds, false when the netCDF file is not open;
        throws sofa::Exception at the first rule broken. */
    bool Validate() const override;

    std::size_t GetNumMeasurements() const { return GetDimensionSize ("M"); }
    std::size_t GetNumReceivers() const { return GetDimensionSize ("R"); }
    std::size_t GetNumEmitters() const { return GetDimensionSize ("E"); }
    std::size_t GetNumDataSamples() const { return GetDimensionSize ("N"); }

    /** When the variable passes the position rule with Type and Units, gives
        its coordinate and unit kinds and true; else false. */
    bool GetListenerPositionKinds (CoordinateKind& coordinates, UnitKind& units) const;
    bool GetSourcePositionKinds (CoordinateKind& coordinates, UnitKind& units) const;

    /** Reads the two-dimensional (a, b) variable; false when it does not fit. */
    bool ReadListenerPosition (double* values, std::size_t a, std::size_t b) const;
    bool ReadSourcePosition (double* values, std::size_t a, std::size_t b) const;

    bool IsFIRDataType() const { return GetGlobalAttributeText ("DataType") == "FIR"; }
    bool IsTFDataType() const { return GetGlobalAttributeText ("DataType") == "TF"; }
    bool IsSOSDataType() const { return GetGlobalAttributeText ("DataType") == "SOS"; }

    // ---- rules shared with the conventions --------------------------------
    /** Exists, NC_DOUBLE, two or three dimensions; with Type and Units also a
        text "Type" and "Units" naming cartesian/metre or spherical/degree,
        degree, metre. */
    bool passesPositionRule (const std::string& name, bool withTypeAndUnits) const;
    /** Position with Type and Units; an existing Up without them, and then a
        View with them. */
    bool passesPositionGroupRule (const std::string& position, const std::string& up,
                                  const std::string& view) const;
    /** (1, 3) or (M, 3). */
    bool hasListenerOrSourceShape (const std::string& name) const;

    /** Throws unless I is 1, C is 3 and M at least 1. */
    void checkListenerDimensions() const;

private:
    void checkDataSamplingRate() const;
    void checkDataDelay() const;
    bool getPositionKinds (const std::string& name, CoordinateKind&, UnitKind&) const;
    void checkListenerOrSource (const char* object) const;
    void checkReceiverOrEmitter (const char* object, const char* count) const;
    void checkFIRData() const;
    void checkSOSData() const;
    void checkTFData() const;
};
}
