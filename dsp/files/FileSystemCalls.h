#pragma once

#include <cstddef>
#include <cstdint>

namespace olv {

/** What the file layer asks of the operating system: one small virtual table
    over the POSIX calls, so that tests can make an open, a write or a rename
    fail (even when they run as root) and check that no data is lost.

    The library uses FileSystemCalls::current(): the real calls unless a test
    installed a replacement with ScopedFileSystemCalls. A replacement derives
    from this class and overrides the calls it wants to fail, calling the
    base for the others. Every call returns what its POSIX counterpart does
    (-1 with errno on failure); openForReading also throws (see there). Not synchronised: install a replacement only
    while no other thread uses the file layer. */
class FileSystemCalls
{
public:
    virtual ~FileSystemCalls();

    /** What stat tells about a path. */
    struct Status
    {
        bool exists = false;
        bool isFolder = false;
        uint64_t size = 0;
    };

    /** Status of the path (exists false when it cannot be read). */
    virtual Status status (const char* path);
    /** open (path, O_RDONLY), with the sequential-reading hint. Opens
        without blocking and refuses anything but a regular file (a FIFO, a
        device, a socket, a folder) with olv::Exception
        "<quoted path> is not a regular file". */
    virtual int openForReading (const char* path);
    /** open (path, O_WRONLY | O_CREAT, 0666): existing content kept. */
    virtual int openForWriting (const char* path);
    /** read. */
    virtual int64_t read (int fd, void* buffer, std::size_t numBytes);
    /** write. */
    virtual int64_t write (int fd, const void* buffer, std::size_t numBytes);
    /** lseek from the file's start. */
    virtual int64_t seekFromStart (int fd, int64_t offset);
    /** lseek to the end; the new offset. */
    virtual int64_t seekToEnd (int fd);
    /** close. */
    virtual int close (int fd);
    /** mkdir (path, 0777). */
    virtual int makeFolder (const char* path);
    /** unlink. */
    virtual int removeFile (const char* path);
    /** rmdir. */
    virtual int removeFolder (const char* path);
    /** rename: replaces the target in one step. */
    virtual int rename (const char* from, const char* to);

    /** The calls the library uses now. */
    static FileSystemCalls& current() noexcept;

    /** The real calls. */
    static FileSystemCalls& real() noexcept;

private:
    friend class ScopedFileSystemCalls;
    static FileSystemCalls*& installed() noexcept;
};

/** Installs a replacement of the file-system calls for its lifetime, then
    restores the previous one. For tests. */
class ScopedFileSystemCalls
{
public:
    explicit ScopedFileSystemCalls (FileSystemCalls& replacement) noexcept;
    ~ScopedFileSystemCalls();

    ScopedFileSystemCalls (const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator= (const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls* previous;
};

} // namespace olv
