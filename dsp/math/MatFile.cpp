/*
 * Writes one matrix of doubles as a MAT file in a single forward pass, with one step back at the
 * end to fill in the element size. The name and all sizes are checked before replaceFile is
 * called, because the 32-bit fields could not hold larger values. The values are first rearranged
 * in memory from row order to column order, then written in one block after the header, flags,
 * dimensions and name.
 */
#include "dsp/math/MatFile.h"

#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/text/StringHelper.h"

#include <limits>
#include <vector>

namespace olv {
namespace matfile {

namespace {

constexpr std::size_t kHeaderTextBytes = 116;
constexpr int32_t miINT8 = 1;
constexpr int32_t miINT32 = 5;
constexpr int32_t miUINT32 = 6;
constexpr int32_t miDOUBLE = 9;
constexpr int32_t miMATRIX = 14;
constexpr int32_t mxDOUBLE_CLASS = 6;
constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

bool writeTag (FileWriter& w, int32_t type, uint32_t numBytes)
{
    return w.writeInt (type) && w.writeInt (static_cast<int32_t> (numBytes));
}

} // namespace

bool isValidName (const String& name) noexcept
{
    const auto letter = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || name.size() > kMaxNameLength || ! letter (name[0]))
        return false;
    for (const char c : name)
        if (! letter (c) && ! (c >= '0' && c <= '9') && c != '_')
            return false;
    return true;
}

String headerText (int64_t timeMs)
{
    const String text = "Created by Orvel - Windows - "
                        + StringHelper::formatTime (timeMs, true, true, true, false, false);
    // The fixed length keeps the later header fields in place: 116 bytes of text, 8 spaces and two
    // 16-bit values make exactly 128.
    return StringHelper::resize (text, kHeaderTextBytes, ' ');
}

bool write (const File& file, const String& name, uint64_t rows, uint64_t columns,
            const double* rowMajorValues, bool overwrite)
{
    if (! isValidName (name))
        return false;
    const uint64_t count = rows * columns;
    const uint64_t nameBytes = name.size();
    // The outer modulus turns a full 8 into 0: a name of 4 characters gets 4 spaces, one of 8 gets
    // none.
    const uint64_t padding = (8 - nameBytes % 8) % 8;
    // Bounding rows and columns first means a wrapped product is refused before count is used as a
    // size. The 48 is the flags (16), the dimensions (16) and the tags of name and values (8
    // each).
    if (rows > kMaxField || columns > kMaxField || (rows != 0 && count / rows != columns)
        || count > kMaxField / 8 || nameBytes > kMaxField
        || 48 + nameBytes + padding + 8 + count * 8 > kMaxField)
    {
        // Still apply the overwrite checks first, so that callers see the same
        // errors whatever the size.
        file.prepareToReplace (overwrite);
        return false;
    }

    // The values in column order: column 0 from row 0 to the last row, then column 1, ...
    std::vector<double> columnMajor (static_cast<std::size_t> (count));
    // A 2 x 3 matrix given as 1 2 3 4 5 6 is stored as 1 4 2 5 3 6.
    for (uint64_t c = 0; c < columns; ++c)
        for (uint64_t r = 0; r < rows; ++r)
            columnMajor[static_cast<std::size_t> (c * rows + r)] = rowMajorValues[r * columns + c];

    const String header = headerText (StringHelper::currentTimeInMilliseconds());

    return replaceFile (file, overwrite, [&] (FileWriter& w) {
        bool ok = w.setPosition (0);
        ok = ok && w.write (header.data(), header.size());
        ok = ok && w.writeRepeatedByte (' ', 8);
        ok = ok && w.writeShort (0x0100);
        // In little-endian order the low byte 0x49 comes first, so the file reads "IM".
        ok = ok && w.writeShort (0x4D49);

        const uint64_t elementStart = w.getPosition();
        ok = ok && writeTag (w, miMATRIX, 0);
        const uint64_t contentStart = w.getPosition();
        ok = ok && writeTag (w, miUINT32, 8) && w.writeInt (mxDOUBLE_CLASS) && w.writeInt (0);
        ok = ok && writeTag (w, miINT32, 8) && w.writeInt (static_cast<int32_t> (rows))
             && w.writeInt (static_cast<int32_t> (columns));
        ok = ok && writeTag (w, miINT8, static_cast<uint32_t> (nameBytes)) && w.write (name.data(), name.size())
             && w.writeRepeatedByte (' ', static_cast<std::size_t> (padding));
        ok = ok && writeTag (w, miDOUBLE, static_cast<uint32_t> (count * 8))
             && w.write (columnMajor.data(), columnMajor.size() * sizeof (double));
        if (! ok)
            return false;

        const uint64_t end = w.getPosition();
        // Skips the 4-byte type to reach the size field. The size excludes the element's own tag:
        // a 2 x 3 matrix named "gain" gives 48 + 8 + 48 = 104.
        return w.setPosition (elementStart + 4) && w.writeInt (static_cast<int32_t> (end - contentStart))
               && w.setPosition (end);
    });
}

} // namespace matfile
} // namespace olv
