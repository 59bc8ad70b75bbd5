/*
 * Binds the general SOFA file to the SimpleFreeFieldHRIR rules and offers its impulse responses
 * and delays, leaving the work to the shared rule functions and the base class reads.
 */
#include "sofa/SOFASimpleFreeFieldHRIR.h"
#include "sofa/SOFAConventionRules.h"
#include "sofa/SOFAExceptions.h"

namespace sofa
{
namespace
{
// __FILE__ is expanded here so that exceptions from the shared rules name this unit.
const detail::ConventionRules rules { __FILE__, "FIR", "SimpleFreeFieldHRIR", false };
}

SimpleFreeFieldHRIR::SimpleFreeFieldHRIR (const std::string& fileName, Mode mode) : File (fileName, mode) {}

bool SimpleFreeFieldHRIR::Validate() const { return detail::validateConvention (*this, rules); }

bool SimpleFreeFieldHRIR::GetSamplingRate (double& value) const { return detail::readScalarSamplingRate (*this, rules, value); }

bool SimpleFreeFieldHRIR::ReadDataIR (double* values, std::size_t m, std::size_t r, std::size_t n) const
{
    return ReadVariable (values, m, r, n, "Data.IR");
}

bool SimpleFreeFieldHRIR::ReadDataDelay (double* values, std::size_t a, std::size_t b) const
{
    return ReadVariable (values, a, b, "Data.Delay");
}

bool CheckSimpleFreeFieldHRIRFile (const std::string& fileName)
{
    // Declared outside the try so the log stays off until the handler is done.
    QuietLog quiet;
    try
    {
        SimpleFreeFieldHRIR file (fileName);
        return file.Validate();
    }
    catch (...)
    {
        return false;
    }
}
}
