// The Resource Manager over forks read whole into memory; see ResourceManager.h.
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourceFork.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A Handle is the address of data, and since data is the first member that is also the address of
// the block. This lets blockOf cast back and reach size, so it accepts only handles made by
// NewHandle.
struct HandleBlock
{
    char* data; // first: a Handle points here
    size_t size;
};

struct OpenFork
{
    ResFileRefNum ref;
    std::vector<uint8_t> bytes;
    // Offsets in entries count from the start of bytes, so the two must stay together unchanged.
    std::vector<rsrc::ResourceEntry> entries;
    std::vector<Handle> owned; // handed out, not detached
};

// New files go to the back; GetResource and CloseResFile take the neighbour towards the front as
// the file opened before.
std::vector<OpenFork> chain; // oldest first
ResFileRefNum current = 0;
ResFileRefNum nextRef = 1;
OSErr lastError = noErr;

HandleBlock* blockOf (Handle h) { return reinterpret_cast<HandleBlock*> (h); }

// Reads a regular file whole, at most limit bytes; false when absent, not
// regular, unreadable or too big.
bool readFile (const std::string& path, size_t limit, std::vector<uint8_t>& out)
{
    struct stat info;
    // Checking the type before fopen avoids blocking on something like a FIFO, and an oversized
    // file is turned down before memory is taken.
    if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode) || uint64_t (info.st_size) > limit)
        return false;
    FILE* f = std::fopen (path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool ok = std::fseek (f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell (f) : -1;
    // The size is measured again on the open stream, as the file may have changed since stat.
    ok = ok && size >= 0 && size_t (size) <= limit && std::fseek (f, 0, SEEK_SET) == 0;
    if (ok)
    {
        out.resize (size_t (size));
        ok = size == 0 || std::fread (out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose (f);
    return ok;
}

// Only the last path part gets the prefix: "dir/a" becomes "dir/._a".
std::string appleDoublePath (const std::string& path)
{
    const size_t slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return "._" + path;
    return path.substr (0, slash + 1) + "._" + path.substr (slash + 1);
}

std::vector<OpenFork>::iterator find (ResFileRefNum ref)
{
    return std::find_if (chain.begin(), chain.end(), [ref] (const OpenFork& f) { return f.ref == ref; });
}

// The AppleDouble sibling whole, or false when there is none.
bool readAppleDouble (const char* path, std::vector<uint8_t>& out)
{
    // The limit leaves 64 KiB above the largest fork for the header and the other entries. A file
    // without the magic number counts as no sibling, which sends OpenResForkOfFile on to the
    // ".rsrc" file.
    return readFile (appleDoublePath (path), rsrc::kMaxForkBytes + (size_t (1) << 16), out)
           && out.size() >= 4 && rsrc::be32 (out.data()) == 0x00051607u;
}
}

extern "C" {

ResFileRefNum CurResFile (void)
{
    lastError = noErr;
    return current;
}

void UseResFile (ResFileRefNum refNum)
{
    // Zero is accepted without a look-up: it selects no file, and GetResource then finds nothing.
    if (refNum == 0 || find (refNum) != chain.end())
    {
        current = refNum;
        lastError = noErr;
    }
    else
        lastError = resFNotFound;
}

ResFileRefNum OpenResForkOfFile (const char* path)
{
    if (path == nullptr || *path == 0)
    {
        lastError = resFNotFound;
        return -1;
    }
    OpenFork fork;
    std::vector<uint8_t> file;
    if (readAppleDouble (path, file))
    {
        size_t at = 0, length = 0;
        // Once a sibling is recognised, a missing resource-fork entry ends the call; the ".rsrc"
        // file isn't tried.
        if (! rsrc::findAppleDoubleEntry (file.data(), file.size(), 2, at, length))
        {
            lastError = resFNotFound;
            return -1;
        }
        // The fork is copied out of the sibling because the parser expects offsets that count from
        // the fork's first byte.
        fork.bytes.assign (file.begin() + long (at), file.begin() + long (at + length));
    }
    else if (! readFile (std::string (path) + ".rsrc", rsrc::kMaxForkBytes, fork.bytes))
    {
        lastError = resFNotFound;
        return -1;
    }
    if (! rsrc::parseResourceFork (fork.bytes.data(), fork.bytes.size(), fork.entries))
    {
        // Fewer than 16 bytes can't hold the fork header, hence eofErr; every other parse failure
        // is reported as mapReadErr.
        lastError = fork.bytes.size() < 16 ? eofErr : mapReadErr;
        return -1;
    }
    // References stay positive, apart from 0 for no file and -1 for failure. When the 16-bit
    // counter passes 32767 it turns negative and starts again at 1.
    if (nextRef <= 0)
        nextRef = 1;
    fork.ref = nextRef++;
    chain.push_back (std::move (fork));
    current = chain.back().ref;
    lastError = noErr;
    return current;
}

OSErr GetFinderTypeOfFile (const char* path, ResType* type)
{
    std::vector<uint8_t> file;
    size_t at = 0, length = 0;
    // Entry 9 is the Finder info, whose first 4 bytes are the file type. On failure type is left
    // unwritten.
    if (path == nullptr || type == nullptr || ! readAppleDouble (path, file)
        || ! rsrc::findAppleDoubleEntry (file.data(), file.size(), 9, at, length) || length < 4)
        return resFNotFound;
    *type = rsrc::be32 (file.data() + at);
    return noErr;
}

Handle GetResource (ResType type, int16_t id)
{
    // A reverse iterator made from it + 1 starts at the current file itself: with A, B, C open and
    // B current, the search visits B, then A. With no current file it starts at the front's
    // reverse end, so the loop doesn't run.
    auto it = find (current);
    // Search the current file, then the files opened before it.
    for (auto f = std::make_reverse_iterator (it == chain.end() ? chain.begin() : it + 1); f != chain.rend(); ++f)
    {
        for (const auto& e : f->entries)
        {
            if (e.type != type || e.id != id)
                continue;
            // Each call makes a fresh copy, so asking twice for one resource gives two independent
            // handles.
            Handle h = NewHandle (long (e.length));
            if (h == nullptr)
            {
                lastError = memFullErr;
                return nullptr;
            }
            if (e.length > 0)
                std::memcpy (*h, f->bytes.data() + e.offset, e.length);
            // Recorded with the file where the resource was found, which may be older than the
            // current one; closing that file frees the handle.
            f->owned.push_back (h);
            lastError = noErr;
            return h;
        }
    }
    lastError = resNotFound;
    return nullptr;
}

void DetachResource (Handle h)
{
    for (auto& f : chain)
    {
        auto it = std::find (f.owned.begin(), f.owned.end(), h);
        if (it != f.owned.end())
        {
            // Only the record is dropped; the block stays allocated, and CloseResFile no longer
            // frees it.
            f.owned.erase (it);
            lastError = noErr;
            return;
        }
    }
    lastError = resNotFound;
}

void CloseResFile (ResFileRefNum refNum)
{
    auto it = find (refNum);
    if (it == chain.end())
    {
        lastError = resFNotFound;
        return;
    }
    std::vector<Handle> owned;
    // The list is moved out first because DisposeHandle erases the handle from every owned list,
    // which would upset a loop running over it->owned.
    owned.swap (it->owned);
    for (Handle h : owned)
        DisposeHandle (h);
    const bool wasCurrent = current == refNum;
    // Read before the erase, which invalidates it. Closing B in A, B, C gives A, and closing the
    // oldest gives 0.
    const ResFileRefNum before = it == chain.begin() ? 0 : (it - 1)->ref;
    chain.erase (it);
    if (wasCurrent)
        current = before;
    lastError = noErr;
}

OSErr ResError (void) { return lastError; }

Handle NewHandle (long size)
{
    if (size < 0)
        return nullptr;
    auto* block = static_cast<HandleBlock*> (std::malloc (sizeof (HandleBlock)));
    if (block == nullptr)
        return nullptr;
    block->size = size_t (size);
    // At least one byte is requested, so an empty handle still has a data pointer and a null
    // result means that memory ran out.
    block->data = static_cast<char*> (std::calloc (size > 0 ? size_t (size) : 1, 1));
    if (block->data == nullptr)
    {
        std::free (block);
        return nullptr;
    }
    return &block->data;
}

long GetHandleSize (Handle h) { return h == nullptr ? 0 : long (blockOf (h)->size); }

void DisposeHandle (Handle h)
{
    if (h == nullptr)
        return;
    // A handle still owned by an open file is forgotten there first; otherwise CloseResFile would
    // free it a second time.
    for (auto& f : chain)
        f.owned.erase (std::remove (f.owned.begin(), f.owned.end(), h), f.owned.end());
    // The data goes first, since its pointer is stored in the block freed next.
    std::free (blockOf (h)->data);
    std::free (blockOf (h));
}
}
