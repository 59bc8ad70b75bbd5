#pragma once
// The fuzz input written to a temporary file, for readers that open a path.
// Removed when the object goes; ok() is false when it could not be written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace fuzzing
{
class ScratchFile
{
public:
    ScratchFile (const uint8_t* data, size_t size)
    {
        const int fd = mkstemp (path);
        if (fd < 0)
            return;
        written = size == 0 || write (fd, data, size) == ssize_t (size);
        close (fd);
        created = true;
    }
    ~ScratchFile()
    {
        if (created)
            unlink (path);
    }
    ScratchFile (const ScratchFile&) = delete;
    ScratchFile& operator= (const ScratchFile&) = delete;

    bool ok() const noexcept { return created && written; }
    const char* getPath() const noexcept { return path; }

private:
    char path[32] = "/tmp/orvel_fuzz_XXXXXX";
    bool created = false, written = false;
};
}
