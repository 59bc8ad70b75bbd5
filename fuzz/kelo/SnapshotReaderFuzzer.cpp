// Fuzz target: the snapshot file reader on a document in memory. A document
// that is refused must end in an olv::Exception; what was read is written
// again, and that text must read back.
#include "dsp/common/Exception.h"
#include "gui/snapshots/CoordinatesSnapshot.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    olv::CoordinatesSnapshotList list;

    try
    {
        olv::CoordinatesSnapshot::readText (list, std::string (reinterpret_cast<const char*> (data), size), "fuzz.xml");
    }
    catch (const olv::Exception&)
    {
    }

    if (list.empty())
        return 0;

    olv::CoordinatesSnapshotList back;
    olv::CoordinatesSnapshot::readText (back, olv::CoordinatesSnapshot::toFileText (list, "fuzz"), "again.xml");

    if (back.size() != list.size())
        std::abort();

    return 0;
}
