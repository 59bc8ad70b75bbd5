#pragma once

#include "dsp/common/String.h"

#include <fstream>

namespace olv {

/** Reads a text file line by line. Lines may end with LF or CR LF (a CR LF
    pair counts as one line end). Owns its stream; closed by the destructor. */
class TextFileReader
{
public:
    TextFileReader() = default;
    ~TextFileReader();

    TextFileReader (const TextFileReader&) = delete;
    TextFileReader& operator= (const TextFileReader&) = delete;

    /** Closes any open file, then opens the path; true when the stream is
        usable. Throws olv::Exception "<quoted path> is not a regular file"
        for a FIFO, device, socket or folder, and with the stream library's
        text when it fails with an exception. */
    bool open (const String& path);

    /** The characters up to a line feed (or a lone carriage return when
        stopAtCarriageReturn) or the end of the file; the line end is consumed
        and not kept. */
    String readLine (bool stopAtCarriageReturn = false);

    /** True when no character is left. */
    bool isExhausted();

    /** Closes the file when open. Throws olv::Exception with the stream
        library's text when closing fails with an exception. */
    void close();

    /** The path last opened. */
    const String& getPath() const noexcept { return path; }

private:
    String path;
    std::ifstream stream;
};

} // namespace olv
