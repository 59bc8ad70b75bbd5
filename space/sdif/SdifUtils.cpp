/*
 * Turns the matrices and name-value tables of an open SDIF file into points, floats and strings. A
 * matrix reader checks the shape and type announced by the header, throws when they do not fit,
 * then passes a callback to one shared row loop that returns the bytes read. That loop advances
 * the file, so the header must have been read before and the rows cannot be read twice. A cut file
 * raises no exception here: it shows as a byte total below the expected one. Angle triples are
 * folded into range before they become Cartesian points.
 */
#include "space/sdif/SdifUtils.h"
#include "space/hrtf/HrtfFileLock.h"
#include "dsp/common/Exception.h"
#include "dsp/geometry/SphericalPoint.h"
#include "libsdif/sdif.h"
#include <cmath>
#include <mutex>

namespace olv {
namespace SdifUtils {

namespace {

bool isFloatType (uint32_t type)
{
    return type == SdifDataType::Float4 || type == SdifDataType::Float8;
}

// Counts 4 bytes for whatever is not Float8, so the result holds just for the types isFloatType
// admits; the readers check that first. Three Float8 columns give 24.
size_t rowBytes (SdifFile* file)
{
    const size_t width = SdifMatrixDataType (file) == SdifDataType::Float8 ? 8 : 4;
    return width * SdifMatrixColumns (file);
}

[[noreturn]] void invalidMatrix (SdifFile* file, const SourceLocation& location)
{
    throw Exception (std::string ("Invalid ") + SdifSignatureToText (SdifMatrixSignature (file))
                         + " matrix", location);
}

// Wraps into [0, 360) by whole turns; ends for every finite input.
float wrap360 (float v)
{
    // Infinity has no remainder (fmod would give NaN), so non-finite values go back unchanged.
    if (! std::isfinite (v))
        return v;
    // fmod keeps the sign: -390 becomes -30, and the next step lifts it to 330.
    v = std::fmod (v, 360.0f);
    if (v < 0.0f)
        v += 360.0f;
    // A tiny negative such as -1e-9 rounds to exactly 360 when 360 is added; this returns it to 0
    // and keeps the upper end open.
    if (v >= 360.0f)
        v -= 360.0f;
    return v;
}

// Calls onRow after the row is loaded, so the callback can fetch its values with
// SdifCurrentRowValue. With 12-byte rows and a third row that yields 5 bytes, onRow runs for rows
// 0 and 1 and the total is 29.
template <typename RowFn>
size_t readRows (SdifFile* file, RowFn&& onRow)
{
    const uint32_t rows = SdifMatrixRows (file);
    const size_t expected = rowBytes (file);
    // Rows of no columns hold nothing: billions of them cost no loop.
    if (expected == 0)
        return 0;
    size_t total = 0;
    for (uint32_t r = 0; r < rows; ++r)
    {
        const size_t got = SdifReadOneRow (file);
        total += got;
        if (got < expected)
            break; // cut file: the reader has recorded the error
        onRow (r);
    }
    return total;
}

} // namespace

bool isSdifFile (const std::string& path)
{
    // The mutex is recursive, so a thread that already holds it may call this.
    std::lock_guard<std::recursive_mutex> lock (Vort::hrtfFileMutex());
    SdifLibraryInitOnce ("");
    return SdifIsSdifFile (path.c_str());
}

int64_t findNameValueTable (SdifFile* file, const std::string& tableName)
{
    SdifList* tables = SdifNameValueTableList (file);
    if (tables == nullptr)
        return -1;
    // The loop position is kept in the list itself, so no other walk over the same list may start
    // inside this one.
    SdifListInitLoop (tables);
    while (SdifListIsNext (tables))
    {
        auto* table = static_cast<SdifNameValueTable*> (SdifListGetNext (tables));
        SdifHashTable* entries = SdifNameValueTableGetHashTable (table);
        SdifHashTableIterator* it = SdifCreateHashTableIterator (entries);
        SdifHashTableIteratorInitLoop (it, entries);
        bool found = false;
        while (! found && SdifHashTableIteratorIsNext (it))
        {
            auto* nv = static_cast<SdifNameValue*> (SdifHashTableIteratorGetNext (it));
            const char* name = SdifNameValueGetName (nv);
            const char* value = SdifNameValueGetValue (nv);
            found = name != nullptr && value != nullptr && std::string (name) == "TableName"
                 && tableName == value;
        }
        // Released before the return below, so a match does not leak the iterator.
        SdifKillHashTableIterator (it);
        if (found)
            return static_cast<int64_t> (SdifNameValueTableGetNumTable (table));
    }
    return -1;
}

// Finds the table number first, then walks the list afresh to reach that table. value is written
// just on a match and keeps its content when false is returned.
bool getNameValue (std::string& value, SdifFile* file, const std::string& tableName,
                   const std::string& entryName)
{
    const int64_t number = findNameValueTable (file, tableName);
    if (number < 1)
        return false;
    SdifList* tables = SdifNameValueTableList (file);
    SdifListInitLoop (tables);
    while (SdifListIsNext (tables))
    {
        auto* table = static_cast<SdifNameValueTable*> (SdifListGetNext (tables));
        if (static_cast<int64_t> (SdifNameValueTableGetNumTable (table)) != number)
            continue;
        SdifHashTable* entries = SdifNameValueTableGetHashTable (table);
        SdifHashTableIterator* it = SdifCreateHashTableIterator (entries);
        SdifHashTableIteratorInitLoop (it, entries);
        bool found = false;
        while (! found && SdifHashTableIteratorIsNext (it))
        {
            auto* nv = static_cast<SdifNameValue*> (SdifHashTableIteratorGetNext (it));
            const char* name = SdifNameValueGetName (nv);
            if (name != nullptr && entryName == name)
            {
                const char* text = SdifNameValueGetValue (nv);
                // An entry without text still counts as found and gives an empty string.
                value = text != nullptr ? text : "";
                found = true;
            }
        }
        SdifKillHashTableIterator (it);
        if (found)
            return true;
    }
    return false;
}

Point3 aedToPoint (float a, float e, float d)
{
    // Brings the elevation into [-180, 180), so one fold over a pole is enough: 100 becomes 80
    // with the azimuth turned by 180, and -100 becomes -80 likewise.
    e = wrap360 (e + 180.0f) - 180.0f;
    if (e > 90.0f)
    {
        e = 180.0f - e;
        a += 180.0f;
    }
    else if (e < -90.0f)
    {
        e = -180.0f - e;
        a += 180.0f;
    }
    // A negative distance is the same point seen through the origin: opposite azimuth, opposite
    // elevation, positive distance.
    if (d < 0.0f)
    {
        d = -d;
        e = -e;
        a += 180.0f;
    }
    a = wrap360 (a + 180.0f) - 180.0f;
    float phi = Coordinates::navigationAzimuthToRadians (a);
    float theta = e * 0.017453292f;
    Coordinates::normalizeSpherical (phi, theta, d);
    return Point3 (d * std::cos (theta) * std::cos (phi), d * std::cos (theta) * std::sin (phi),
                   d * std::sin (theta));
}

size_t readXyzMatrix (SdifFile* file, Point3Array& points)
{
    if (SdifMatrixColumns (file) != 3 || ! isFloatType (SdifMatrixDataType (file)))
        invalidMatrix (file, OLV_LOCATION);
    // Cleared after the check, so a refused matrix leaves the caller's points as they were.
    points.clear();
    return readRows (file, [&] (uint32_t) {
        points.push_back (Point3 (static_cast<float> (SdifCurrentRowValue (file, 1)),
                                  static_cast<float> (SdifCurrentRowValue (file, 2)),
                                  static_cast<float> (SdifCurrentRowValue (file, 3))));
    });
}

size_t readAedMatrix (SdifFile* file, Point3Array& points)
{
    if (SdifMatrixColumns (file) != 3 || ! isFloatType (SdifMatrixDataType (file)))
        invalidMatrix (file, OLV_LOCATION);
    points.clear();
    return readRows (file, [&] (uint32_t) {
        points.push_back (aedToPoint (static_cast<float> (SdifCurrentRowValue (file, 1)),
                                      static_cast<float> (SdifCurrentRowValue (file, 2)),
                                      static_cast<float> (SdifCurrentRowValue (file, 3))));
    });
}

size_t readScalar (SdifFile* file, float& value)
{
    if (SdifMatrixRows (file) != 1 || SdifMatrixColumns (file) != 1
        || ! isFloatType (SdifMatrixDataType (file)))
        invalidMatrix (file, OLV_LOCATION);
    // If the row is cut the callback does not run and value stays as it was; the returned byte
    // count is the sign of it.
    return readRows (file, [&] (uint32_t) {
        value = static_cast<float> (SdifCurrentRowValue (file, 1));
    });
}

size_t readFloatMatrix (SdifFile* file, Vector<float>& values, uint32_t rows, uint32_t columns)
{
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // vector.
    if (! isFloatType (SdifMatrixDataType (file)) || SdifMatrixRows (file) != rows
        || SdifMatrixColumns (file) != columns || columns == 0
        || values.size() != uint64_t (rows) * columns)
        invalidMatrix (file, OLV_LOCATION);
    return readRows (file, [&] (uint32_t r) {
        // Vector indices count from 0 and SDIF columns from 1: with 3 columns, row 1 and c = 2
        // store column 3 at index 5.
        for (uint32_t c = 0; c < columns; ++c)
            values[r * columns + c] = static_cast<float> (SdifCurrentRowValue (file, c + 1));
    });
}

} // namespace SdifUtils
} // namespace olv
