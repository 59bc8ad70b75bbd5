#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace netCDF { class NcFile; class NcVar; }

namespace sofa
{
/** netCDF type codes the reader uses. */
enum NetCDFType { NetCDFText = 2, NetCDFDouble = 6 };

/** A netCDF file opened read-only, with its attributes, dimensions and
    variables looked up by name. A name the file lacks is not an error:
    absent dimensions are 0, absent attributes give "", absent variables an
    empty dimension list and reads that return false. netCDF's own errors
    (a file it cannot open, a failed read) pass through as its exceptions. */
class NetCDFFile
{
public:
    /** The only open mode the reader uses. */
    enum class Mode { Read };

    /** Opens the file read-only. A web address (a name holding "://") is
        refused with sofa::Exception: only local files are read. */
    NetCDFFile (const std::string& fileName, Mode mode = Mode::Read);
    virtual ~NetCDFFile();

    NetCDFFile (const NetCDFFile&) = delete;
    NetCDFFile& operator= (const NetCDFFile&) = delete;

    /** True while the netCDF file is open. */
    virtual bool Validate() const;

    const std::string& GetFileName() const noexcept { return filename; }

    // ---- queries ----------------------------------------------------------
    /** The dimension's size, 0 when absent. */
    std::size_t GetDimensionSize (const std::string& name) const;
    bool HasGlobalAttribute (const std::string& name) const;
    /** The attribute's text when it exists and is text, else "". */
    std::string GetGlobalAttributeText (const std::string& name) const;
    /** Clears both lists, then gives the name and text of every text global
        attribute, in name order. */
    void GetGlobalTextAttributes (std::vector<std::string>& names, std::vector<std::string>& values) const;
    /** The sizes of the variable's dimensions in order, empty when absent. */
    std::vector<std::size_t> GetVariableDimensions (const std::string& name) const;
    /** Whether the variable exists with exactly two dimensions of sizes a, b. */
    bool HasVariableShape (const std::string& name, std::size_t a, std::size_t b) const;

    /** Reads the whole variable as doubles (last dimension fastest) into
        values, which holds a·b (a·b·c) values, when it exists, is NC_DOUBLE
        and has exactly these dimensions; false otherwise, nothing read. */
    bool ReadVariable (double* values, std::size_t a, const std::string& name) const;
    bool ReadVariable (double* values, std::size_t a, std::size_t b, const std::string& name) const;
    bool ReadVariable (double* values, std::size_t a, std::size_t b, std::size_t c, const std::string& name) const;

    // ---- variable tests ---------------------------------------------------
    bool HasVariable (const std::string& name) const;
    /** The variable's netCDF type code, -1 when absent. */
    int GetVariableType (const std::string& name) const;
    bool IsVariableDouble (const std::string& name) const { return GetVariableType (name) == NetCDFDouble; }
    /** One dimension of size 1, type NC_DOUBLE. */
    bool IsVariableScalar (const std::string& name) const;
    /** Exactly one dimension, of size s. */
    bool HasVariableDimension (const std::string& name, std::size_t s) const;
    bool HasVariableDimensions (const std::string& name, std::size_t a, std::size_t b) const;
    bool HasVariableDimensions (const std::string& name, std::size_t a, std::size_t b, std::size_t c) const;
    bool HasVariableAttribute (const std::string& variable, const std::string& attribute) const;
    /** The variable attribute's text when it exists and is text, else "". */
    std::string GetVariableAttributeText (const std::string& variable, const std::string& attribute) const;
    bool IsVariableAttributeText (const std::string& variable, const std::string& attribute) const;
    bool IsGlobalAttributeText (const std::string& name) const;

private:
    bool readWhole (double* values, const std::vector<std::size_t>& dims, const std::string& name) const;

    std::string filename;
    std::unique_ptr<netCDF::NcFile> file;
};
}
