/*
 * Binds the general SOFA file to the SimpleFreeFieldSOS rules, which add the multiple-of-six test
 * on N, and passes reads of the coefficients and delays to the base class.
 */
#include "sofa/SOFASimpleFreeFieldSOS.h"
#include "sofa/SOFAConventionRules.h"
#include "sofa/SOFAExceptions.h"

namespace sofa
{
namespace
{
const detail::ConventionRules rules { __FILE__, "SOS", "SimpleFreeFieldSOS", true };
}

SimpleFreeFieldSOS::SimpleFreeFieldSOS (const std::string& fileName, Mode mode) : File (fileName, mode) {}

bool SimpleFreeFieldSOS::Validate() const { return detail::validateConvention (*this, rules); }

bool SimpleFreeFieldSOS::GetSamplingRate (double& value) const { return detail::readScalarSamplingRate (*this, rules, value); }

bool SimpleFreeFieldSOS::ReadDataSOS (double* values, std::size_t m, std::size_t r, std::size_t n) const
{
    // False also results when the sizes are right but in another order, such as (r, m, n).
    return ReadVariable (values, m, r, n, "Data.SOS");
}

bool SimpleFreeFieldSOS::ReadDataDelay (double* values, std::size_t a, std::size_t b) const
{
    return ReadVariable (values, a, b, "Data.Delay");
}

bool CheckSimpleFreeFieldSOSFile (const std::string& fileName)
{
    QuietLog quiet;
    try
    {
        SimpleFreeFieldSOS file (fileName);
        return file.Validate();
    }
    catch (...)
    {
        // Catches netCDF's own exceptions too, so a file that cannot be opened counts as not
        // valid.
        return false;
    }
}
}
