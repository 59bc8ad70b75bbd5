#pragma once

#include "dsp/files/File.h"
#include "dsp/memory/InputStream.h"

#include <cstdint>

namespace olv {

/** An InputStream over a file. The size is read once at construction; the
    handle is moved to the position lazily, at the next read after
    setPosition. Owns its handle from construction to destruction. */
class FileReader : public InputStream
{
public:
    /** Opens the file for reading at position 0. Throws
        exceptions::NoSuchFile for an empty path, a missing path or a folder,
        exceptions::UnsupportedFile when the file cannot be opened. */
    explicit FileReader (const File& file);

    /** Closes the handle. */
    ~FileReader() override;

    FileReader (const FileReader&) = delete;
    FileReader& operator= (const FileReader&) = delete;

    /** The size read at construction. */
    int64_t getTotalLength() override;
    /** True when the position has reached the size. */
    bool isExhausted() override;
    /** Reads up to numBytes bytes at the position (0 for numBytes below 1 or
        when the handle cannot be moved there) and advances by the count. */
    int64_t read (void* buffer, int64_t numBytes) override;
    /** The position. */
    int64_t getPosition() override;
    /** Moves to the position clamped to [0, size]; always true. */
    bool setPosition (int64_t position) override;

    /** The file read. */
    const File& getFile() const noexcept { return file; }

private:
    File file;
    int64_t totalLength = 0;
    int64_t position = 0;
    int handle = -1;
    bool needsSeek = true;
};

} // namespace olv
