#pragma once
#include "sofa/SOFAFile.h"

namespace sofa
{
/** A SOFA file of the SimpleFreeFieldSOS convention (DataType "SOS", data
    variable "Data.SOS" of dimensions (M, R, N), N a multiple of 6). */
class SimpleFreeFieldSOS : public File
{
public:
    explicit SimpleFreeFieldSOS (const std::string& fileName, Mode mode = Mode::Read);
    ~SimpleFreeFieldSOS() override = default;

    /** True when the file is valid, false when it is not open; throws
        sofa::Exception at the first rule broken. */
    bool Validate() const override;

    /** Reads the scalar "Data.SamplingRate"; throws when it is not a scalar. */
    bool GetSamplingRate (double& value) const;

    /** Reads "Data.SOS" when its dimensions are exactly (m, r, n); false,
        nothing read, otherwise. */
    bool ReadDataSOS (double* values, std::size_t m, std::size_t r, std::size_t n) const;

    /** Reads "Data.Delay" when its dimensions are exactly (a, b). */
    bool ReadDataDelay (double* values, std::size_t a, std::size_t b) const;
};

/** Quiet test: whether the named file is a valid SimpleFreeFieldSOS file.
    Never throws and logs nothing; the log switch is left as it was. */
bool CheckSimpleFreeFieldSOSFile (const std::string& fileName);
}
