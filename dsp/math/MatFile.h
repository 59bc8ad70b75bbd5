#pragma once

#include "dsp/common/String.h"

#include <cstddef>
#include <cstdint>

namespace olv {

class File;

/** Level-5 MAT-file export of one real double matrix (little endian).

    Layout: a 128-byte header (116 bytes of descriptive text padded with
    spaces, 8 spaces of subsystem offset, version 0x0100, the "IM" endian
    indicator), then one miMATRIX element: array flags (class double), the
    dimensions (32-bit rows and columns), the name (miINT8, padded with spaces
    to a multiple of 8 bytes) and the real part (miDOUBLE), values in column
    order. The element's size field is written as 0 first and patched at the
    end. */
namespace matfile {

/** Longest variable name the format takes. */
constexpr std::size_t kMaxNameLength = 63;

/** True for a variable name the format takes: a letter, then letters,
    digits and underscores, 1 to kMaxNameLength characters in all. */
bool isValidName (const String& name) noexcept;

/** The 116-byte descriptive text of the header for a time in ms since 1970:
    "Created by Orvel - Windows - " and the date and time
    ("05/03/2024 - 14h07m09s"), cut or padded with spaces. */
String headerText (int64_t timeMs);

/** Writes the file, replacing it safely (replaceFile); values are given in
    row-major order. False, before the file is touched, for a name that is
    not isValidName; then throws as File::prepareToReplace; false when the
    file cannot be opened, a write or seek fails, or the sizes do not fit the
    format's 32-bit fields. */
bool write (const File& file, const String& name, uint64_t rows, uint64_t columns,
            const double* rowMajorValues, bool overwrite);

} // namespace matfile
} // namespace olv
