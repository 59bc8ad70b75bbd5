#pragma once
// Validation shared by the SimpleFreeField conventions; used only by their
// units.
#include "sofa/SOFAFile.h"

namespace sofa::detail
{
struct ConventionRules
{
    const char* unit;            // the convention's unit, carried by its exceptions
    const char* dataType;        // "FIR" or "SOS"
    const char* conventionName;  // "SimpleFreeFieldHRIR", ...
    bool sixCoefficientSections; // N must be a multiple of 6
};

/** The convention's rules after sofa::File's; false only when the file is
    not open. */
bool validateConvention (const File& file, const ConventionRules& rules);

/** Reads the scalar "Data.SamplingRate"; throws when it is not a scalar. */
bool readScalarSamplingRate (const File& file, const ConventionRules& rules, double& value);
}
