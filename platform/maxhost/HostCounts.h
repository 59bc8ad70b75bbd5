#pragma once
/** Counts for leak checks in tests: live objects and live dictionaries
    (registered or not). Objects that live for the process (attribute
    objects, the host's own) are left out. Thread: main. */

#include <cstddef>

namespace maxhost::test
{
/** Objects alive now, the process-lifetime ones left out. */
std::size_t liveObjectCount();
/** Dictionaries alive now (each registered dictionary is one of them). */
std::size_t liveDictionaryCount();
} // namespace maxhost::test
