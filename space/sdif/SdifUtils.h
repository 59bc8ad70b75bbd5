#pragma once
#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3Array.h"
#include <cstddef>
#include <cstdint>
#include <string>

struct SdifFile;

namespace olv {

/** Small helpers over the SDIF reader for the HRTF loaders. The library's
    state is process-wide and unlocked: callers hold Vort::hrtfFileMutex()
    around every call (isSdifFile takes it itself). */
namespace SdifUtils {

/** Starts the library (once) and tells whether the file begins with "SDIF". */
bool isSdifFile (const std::string& path);

/** Number of the first name-value table whose "TableName" entry is exactly
    tableName (same case), in file order; -1 when there is none. */
int64_t findNameValueTable (SdifFile* file, const std::string& tableName);

/** The value of the entry (exact name) in the table found by
    findNameValueTable; false when the table or the entry is missing. */
bool getNameValue (std::string& value, SdifFile* file, const std::string& tableName,
                   const std::string& entryName);

/** The current matrix (header read) as points, one per row, columns 1 to 3.
    The matrix must have 3 columns of Float4 or Float8, else
    olv::Exception "Invalid <signature> matrix". Returns the bytes read.
    Rows of no columns are not read at all (their bytes are none). */
size_t readXyzMatrix (SdifFile* file, Point3Array& points);

/** As readXyzMatrix, each row read as azimuth (navigation degrees),
    elevation (degrees) and distance (metres). */
size_t readAedMatrix (SdifFile* file, Point3Array& points);

/** The one value of a 1 x 1 Float4 or Float8 matrix. */
size_t readScalar (SdifFile* file, float& value);

/** The values of a Float4 or Float8 matrix of exactly rows x columns
    (columns > 0) row by row into a vector of that size; any other shape or
    type is refused with "Invalid <signature> matrix". */
size_t readFloatMatrix (SdifFile* file, Vector<float>& values, uint32_t rows, uint32_t columns);

/** An azimuth-elevation-distance triple (degrees, degrees, metres) as a point. */
Point3 aedToPoint (float azimuth, float elevation, float distance);

} // namespace SdifUtils
} // namespace olv
