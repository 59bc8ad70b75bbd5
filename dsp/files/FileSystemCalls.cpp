/*
 * Wraps the POSIX file calls in virtual methods and chooses which object serves them. current()
 * returns the installed replacement, or the shared real object when the pointer is null.
 * ScopedFileSystemCalls swaps that pointer and puts the old one back. Opening, reading and writing
 * are repeated when a signal interrupts them.
 */
#include "dsp/files/FileSystemCalls.h"

#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {

FileSystemCalls::~FileSystemCalls() = default;

FileSystemCalls::Status FileSystemCalls::status (const char* path)
{
    Status s;
    struct stat st {};
    // stat follows symbolic links: a link reports its target, and a dangling link counts as
    // missing.
    if (path == nullptr || *path == 0 || ::stat (path, &st) != 0)
        return s;
    s.exists = true;
    s.isFolder = S_ISDIR (st.st_mode);
    s.size = st.st_size > 0 ? static_cast<uint64_t> (st.st_size) : 0;
    return s;
}

int FileSystemCalls::openForReading (const char* path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
    int fd;
    do
        fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd < 0)
    {
        // A socket cannot be opened at all: say what it is all the same.
        const int openError = errno;
        if (::stat (path, &st) == 0 && ! S_ISREG (st.st_mode))
            throw Exception (StringHelper::quoted (path) + " is not a regular file", OLV_LOCATION);
        // The stat above may have changed errno, so the caller gets back the error from open.
        errno = openError;
        return fd;
    }
    // Checks the opened descriptor rather than the path, so the answer holds for the very file
    // that will be read. A folder opens without error and is refused here.
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        throw Exception (StringHelper::quoted (path) + " is not a regular file", OLV_LOCATION);
    }
    // The flag was needed just for the open; reads go back to blocking mode.
    const int flags = ::fcntl (fd, F_GETFL);
    if (flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise (fd, 0, 0, POSIX_FADV_SEQUENTIAL); // files are read front to back
    return fd;
}

int FileSystemCalls::openForWriting (const char* path)
{
    int fd;
    // Without O_TRUNC, old bytes beyond the newly written ones remain in the file.
    do
        fd = ::open (path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int64_t FileSystemCalls::read (int fd, void* buffer, std::size_t numBytes)
{
    ssize_t n;
    do
        n = ::read (fd, buffer, numBytes);
    while (n < 0 && errno == EINTR);
    return n;
}

int64_t FileSystemCalls::write (int fd, const void* buffer, std::size_t numBytes)
{
    // A short count is returned as it is; writing the rest is up to the caller.
    ssize_t n;
    do
        n = ::write (fd, buffer, numBytes);
    while (n < 0 && errno == EINTR);
    return n;
}

int64_t FileSystemCalls::seekFromStart (int fd, int64_t offset)
{
    return ::lseek (fd, static_cast<off_t> (offset), SEEK_SET);
}

int64_t FileSystemCalls::seekToEnd (int fd)
{
    return ::lseek (fd, 0, SEEK_END);
}

// Not repeated on EINTR: Linux has already released the descriptor by then, and another thread may
// have been given the same number.
int FileSystemCalls::close (int fd) { return ::close (fd); }
int FileSystemCalls::makeFolder (const char* path) { return ::mkdir (path, 0777); }
int FileSystemCalls::removeFile (const char* path) { return ::unlink (path); }
int FileSystemCalls::removeFolder (const char* path) { return ::rmdir (path); }
int FileSystemCalls::rename (const char* from, const char* to) { return std::rename (from, to); }

// Returns a reference to the pointer so that ScopedFileSystemCalls can assign it; null stands for
// the real calls.
FileSystemCalls*& FileSystemCalls::installed() noexcept
{
    static FileSystemCalls* calls = nullptr;
    return calls;
}

FileSystemCalls& FileSystemCalls::real() noexcept
{
    static FileSystemCalls calls;
    return calls;
}

FileSystemCalls& FileSystemCalls::current() noexcept
{
    FileSystemCalls* calls = installed();
    return calls != nullptr ? *calls : real();
}

// Stores the address alone, so the replacement must outlive this object. Nested scopes must end in
// reverse order, as each restores what it found.
ScopedFileSystemCalls::ScopedFileSystemCalls (FileSystemCalls& replacement) noexcept
    : previous (FileSystemCalls::installed())
{
    FileSystemCalls::installed() = &replacement;
}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    FileSystemCalls::installed() = previous;
}

} // namespace olv
