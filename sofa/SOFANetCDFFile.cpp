/*
 * Wraps a netCDF file for lookups by name and for reads of whole variables into doubles. The
 * queries fetch the netCDF maps anew and search them, and a missing name comes back as an ordinary
 * value. The ReadVariable overloads all end in readWhole, which compares type and dimensions
 * before it touches the caller's buffer. The constructor either opens the file or throws, so the
 * other methods use the file pointer without a test.
 */
#include "sofa/SOFANetCDFFile.h"
#include "sofa/SOFAExceptions.h"

#include <ncFile.h>
#include <ncVar.h>
#include <ncDim.h>
#include <ncGroupAtt.h>
#include <ncVarAtt.h>
#include <ncType.h>

namespace sofa
{
namespace
{
bool findVar (const netCDF::NcFile& f, const std::string& name, netCDF::NcVar& out)
{
    // getVars returns its map by value. The local keeps it alive while the iterator is in use, and
    // the same holds for the dimension and attribute lookups below.
    auto vars = f.getVars();
    auto it = vars.find (name);
    if (it == vars.end())
        return false;
    out = it->second;
    return true;
}

// Only character attributes count. A netCDF-4 string attribute has another type code and is
// treated as not being text.
bool isText (const netCDF::NcAtt& att)
{
    return att.getType().getId() == NetCDFText;
}

// A stored "FIR" with a trailing zero byte comes back as three characters, so comparisons with
// "FIR" hold. Callers test isText first.
std::string textOf (const netCDF::NcAtt& att)
{
    std::string value;
    if (att.getAttLength() > 0)
        att.getValues (value);
    // text attributes may carry their C terminator
    while (! value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}
}

NetCDFFile::NetCDFFile (const std::string& fileName, Mode)
    : filename (fileName)
{
    if (fileName.find ("://") != std::string::npos)
        SOFA_THROW ("\"" + fileName + "\" is a web address: only local files are read");
    file = std::make_unique<netCDF::NcFile> (fileName, netCDF::NcFile::read);
}

// Defined here because the header only declares NcFile, and unique_ptr needs the complete type to
// delete it.
NetCDFFile::~NetCDFFile() = default;

bool NetCDFFile::Validate() const
{
    return file != nullptr && ! file->isNull();
}

std::size_t NetCDFFile::GetDimensionSize (const std::string& name) const
{
    auto dims = file->getDims();
    auto it = dims.find (name);
    return it == dims.end() ? 0 : it->second.getSize();
}

bool NetCDFFile::HasGlobalAttribute (const std::string& name) const
{
    auto atts = file->getAtts();
    return atts.find (name) != atts.end();
}

bool NetCDFFile::IsGlobalAttributeText (const std::string& name) const
{
    auto atts = file->getAtts();
    auto it = atts.find (name);
    return it != atts.end() && isText (it->second);
}

std::string NetCDFFile::GetGlobalAttributeText (const std::string& name) const
{
    auto atts = file->getAtts();
    auto it = atts.find (name);
    if (it == atts.end() || ! isText (it->second))
        return {};
    return textOf (it->second);
}

void NetCDFFile::GetGlobalTextAttributes (std::vector<std::string>& names, std::vector<std::string>& values) const
{
    names.clear();
    values.clear();
    for (auto& [name, att] : file->getAtts())   // a multimap: name order
    {
        if (! isText (att))
            continue;
        names.push_back (name);
        values.push_back (textOf (att));
    }
}

bool NetCDFFile::HasVariable (const std::string& name) const
{
    netCDF::NcVar v;
    return findVar (*file, name, v);
}

int NetCDFFile::GetVariableType (const std::string& name) const
{
    netCDF::NcVar v;
    if (! findVar (*file, name, v))
        return -1;
    return v.getType().getId();
}

// A netCDF variable without dimensions gives an empty list too, so an empty result alone does not
// prove that the variable is absent.
std::vector<std::size_t> NetCDFFile::GetVariableDimensions (const std::string& name) const
{
    std::vector<std::size_t> sizes;
    netCDF::NcVar v;
    if (! findVar (*file, name, v))
        return sizes;
    for (auto& d : v.getDims())
        sizes.push_back (d.getSize());
    return sizes;
}

bool NetCDFFile::HasVariableShape (const std::string& name, std::size_t a, std::size_t b) const
{
    return GetVariableDimensions (name) == std::vector<std::size_t> { a, b };
}

// Scalar means a list of one size, {1}; a netCDF variable with no dimensions does not qualify.
bool NetCDFFile::IsVariableScalar (const std::string& name) const
{
    return IsVariableDouble (name) && HasVariableDimension (name, 1);
}

bool NetCDFFile::HasVariableDimension (const std::string& name, std::size_t s) const
{
    return GetVariableDimensions (name) == std::vector<std::size_t> { s };
}

bool NetCDFFile::HasVariableDimensions (const std::string& name, std::size_t a, std::size_t b) const
{
    // Comparing vectors tests rank and sizes together. The braces matter: {1, 3} holds 1 and 3,
    // while parentheses would make one element of value 3.
    return GetVariableDimensions (name) == std::vector<std::size_t> { a, b };
}

bool NetCDFFile::HasVariableDimensions (const std::string& name, std::size_t a, std::size_t b, std::size_t c) const
{
    return GetVariableDimensions (name) == std::vector<std::size_t> { a, b, c };
}

bool NetCDFFile::HasVariableAttribute (const std::string& variable, const std::string& attribute) const
{
    netCDF::NcVar v;
    if (! findVar (*file, variable, v))
        return false;
    auto atts = v.getAtts();
    return atts.find (attribute) != atts.end();
}

bool NetCDFFile::IsVariableAttributeText (const std::string& variable, const std::string& attribute) const
{
    netCDF::NcVar v;
    if (! findVar (*file, variable, v))
        return false;
    auto atts = v.getAtts();
    auto it = atts.find (attribute);
    return it != atts.end() && isText (it->second);
}

// The empty result covers a missing variable, a missing attribute and one that is not text.
// IsVariableAttributeText tells these from a text that is empty.
std::string NetCDFFile::GetVariableAttributeText (const std::string& variable, const std::string& attribute) const
{
    netCDF::NcVar v;
    if (! findVar (*file, variable, v))
        return {};
    auto atts = v.getAtts();
    auto it = atts.find (attribute);
    if (it == atts.end() || ! isText (it->second))
        return {};
    return textOf (it->second);
}

// Other numeric types are refused, though netCDF could convert them to double.
bool NetCDFFile::readWhole (double* values, const std::vector<std::size_t>& dims, const std::string& name) const
{
    netCDF::NcVar v;
    if (values == nullptr || ! findVar (*file, name, v))
        return false;
    if (v.getType().getId() != NetCDFDouble)
        return false;
    // getVar gets no buffer size and writes the whole variable. The caller's dims stand for that
    // size: {4, 2, 256} promises room for 2048 doubles, and any mismatch must stop here.
    if (GetVariableDimensions (name) != dims)
        return false;
    v.getVar (values);
    return true;
}

bool NetCDFFile::ReadVariable (double* values, std::size_t a, const std::string& name) const
{
    return readWhole (values, { a }, name);
}

bool NetCDFFile::ReadVariable (double* values, std::size_t a, std::size_t b, const std::string& name) const
{
    return readWhole (values, { a, b }, name);
}

bool NetCDFFile::ReadVariable (double* values, std::size_t a, std::size_t b, std::size_t c, const std::string& name) const
{
    return readWhole (values, { a, b, c }, name);
}
}
