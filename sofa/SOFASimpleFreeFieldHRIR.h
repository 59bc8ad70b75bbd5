#pragma once
#include "sofa/SOFAFile.h"

namespace sofa
{
/** A SOFA file of the SimpleFreeFieldHRIR convention (DataType "FIR", data
    variable "Data.IR" of dimensions (M, R, N)). */
class SimpleFreeFieldHRIR : public File
{
public:
    explicit SimpleFreeFieldHRIR (const std::string& fileName, Mode mode = Mode::Read);
    ~SimpleFreeFieldHRIR() override = default;

    /** True when the file is valid, false when it is not open; throws
        sofa::Exception at the first rule broken. */
    bool Validate() const override;

    /** Reads the scalar "Data.SamplingRate"; throws when it is not a scalar. */
    bool GetSamplingRate (double& value) const;

    /** Reads "Data.IR" when its dimensions are exactly (m, r, n); false,
        nothing read, otherwise. */
    bool ReadDataIR (double* values, std::size_t m, std::size_t r, std::size_t n) const;

    /** Reads "Data.Delay" when its dimensions are exactly (a, b). */
    bool ReadDataDelay (double* values, std::size_t a, std::size_t b) const;
};

/** Quiet test: whether the named file is a valid SimpleFreeFieldHRIR file.
    Never throws and logs nothing; the log switch is left as it was. */
bool CheckSimpleFreeFieldHRIRFile (const std::string& fileName);
}
