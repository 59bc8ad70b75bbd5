#pragma once

// Test helpers for the file layer: a scratch folder that removes itself, and
// file-system calls that fail on request (they work even when tests run as
// root, where permissions would not stop a write).

#include "dsp/files/FileSystemCalls.h"

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

namespace testing_files {

/** A fresh folder under the system's temporary folder, removed with its content. */
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "olv-files-XXXXXX").string();
        if (char* made = mkdtemp (&pattern[0]))
            path = made;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
    std::string operator/ (const std::string& name) const { return path + "/" + name; }
    /** The names in the folder, sorted. */
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& e : std::filesystem::directory_iterator (path))
            result.push_back (e.path().filename().string());
        std::sort (result.begin(), result.end());
        return result;
    }

    std::string path;
};

inline void writeText (const std::string& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out << bytes;
}

inline std::string readText (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

/** The real calls, with failures switched on by flags, and a few counters. */
class FailingCalls : public olv::FileSystemCalls
{
public:
    bool failOpenForReading = false;
    bool failOpenForWriting = false;
    bool failWrite = false;
    bool failSeek = false;
    bool failClose = false;
    bool failRename = false;
    bool failRemove = false;
    bool nothingExists = false;
    int writeCallsBeforeFailure = 0; // with failWrite: how many writes still succeed
    int removeCalls = 0;
    int renameCalls = 0;

    Status status (const char* path) override
    {
        return nothingExists ? Status() : FileSystemCalls::status (path);
    }
    int openForReading (const char* path) override
    {
        return failOpenForReading ? -1 : FileSystemCalls::openForReading (path);
    }
    int openForWriting (const char* path) override
    {
        return failOpenForWriting ? -1 : FileSystemCalls::openForWriting (path);
    }
    int64_t write (int fd, const void* buffer, std::size_t numBytes) override
    {
        if (failWrite && writeCallsBeforeFailure-- <= 0)
            return -1;
        return FileSystemCalls::write (fd, buffer, numBytes);
    }
    int64_t seekFromStart (int fd, int64_t offset) override
    {
        return failSeek ? -1 : FileSystemCalls::seekFromStart (fd, offset);
    }
    int close (int fd) override
    {
        const int r = FileSystemCalls::close (fd);
        return failClose ? -1 : r;
    }
    int rename (const char* from, const char* to) override
    {
        ++renameCalls;
        return failRename ? -1 : FileSystemCalls::rename (from, to);
    }
    int removeFile (const char* path) override
    {
        ++removeCalls;
        return failRemove ? -1 : FileSystemCalls::removeFile (path);
    }
};

} // namespace testing_files
