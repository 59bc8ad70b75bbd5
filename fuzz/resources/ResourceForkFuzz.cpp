// Fuzz target: bytes as an AppleDouble file whose fork entry is read as a
// resource map, and as a raw fork. Every entry must lie inside the input.
#include "platform/resources/ResourceFork.h"

#include <cstdlib>

namespace
{
void checkFork (const uint8_t* fork, size_t size)
{
    std::vector<rsrc::ResourceEntry> entries;
    if (! rsrc::parseResourceFork (fork, size, entries))
        return;
    for (const auto& e : entries)
        if (e.offset > size || e.length > size - e.offset)
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    size_t at = 0, length = 0;
    if (rsrc::findAppleDoubleEntry (data, size, 2, at, length))
    {
        if (at > size || length > size - at)
            std::abort();
        checkFork (data + at, length);
    }
    if (rsrc::findAppleDoubleEntry (data, size, 9, at, length) && (at > size || length > size - at))
        std::abort();
    checkFork (data, size);
    return 0;
}
