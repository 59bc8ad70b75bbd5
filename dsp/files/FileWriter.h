#pragma once

#include "dsp/files/File.h"

#include <cstddef>
#include <cstdint>

namespace olv {

class MemoryOutputStream;

/** A byte writer on a file. It starts at the file's end (existing content is
    kept); setPosition moves back to patch earlier bytes (the file is not
    opened for appending, so writes land at the position). Numbers are
    written in the machine's byte order (little endian). Each writer returns
    whether all its bytes were written and adds what was written to the
    position; without a handle nothing is written. Owns its handle. */
class FileWriter
{
public:
    /** Makes sure the folder exists, then opens the file for writing (created
        when missing) at its end. Throws olv::Exception
        "Couldnt create or write in folder <parent>" when the folder cannot be
        created. A failed open leaves the writer without a handle (isOpen). */
    explicit FileWriter (const File& file);

    /** Closes the handle. */
    ~FileWriter();

    FileWriter (const FileWriter&) = delete;
    FileWriter& operator= (const FileWriter&) = delete;

    /** True when the file is open. */
    bool isOpen() const noexcept { return handle >= 0; }

    /** Closes the file; true when it was open and closed cleanly. */
    bool close();

    bool write (const void* data, std::size_t numBytes);
    /** All bytes of the stream. */
    bool write (MemoryOutputStream& stream);
    bool writeByte (char byte);
    bool writeShort (int16_t value);
    bool writeInt (int32_t value);
    bool writeDouble (double value);
    /** numBytes copies of the byte, stopping at the first failure. */
    bool writeRepeatedByte (uint8_t byte, std::size_t numBytes);

    /** Moves the handle to the position (from the file's start); true when the
        position is then the one asked for. */
    bool setPosition (uint64_t position);

    /** The bytes written so far plus the length the file had when opened
        (moved by setPosition). */
    uint64_t getPosition() const noexcept { return position; }

    /** The file written. */
    const File& getFile() const noexcept { return file; }

private:
    File file;
    uint64_t position = 0;
    int handle = -1;
};

} // namespace olv
