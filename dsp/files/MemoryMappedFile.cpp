/*
 * Releases a mapped view and its handle, resetting each so that the destructor can follow an
 * explicit close without releasing twice.
 */
#include "dsp/files/MemoryMappedFile.h"

#include <sys/mman.h>
#include <unistd.h>

namespace olv {

MemoryMappedFile::~MemoryMappedFile()
{
    close();
}

void MemoryMappedFile::close() noexcept
{
    if (view != nullptr)
    {
        ::munmap (view, range.size);
        view = nullptr;
    }
    if (handle >= 0)
    {
        ::close (handle);
        handle = -1;
    }
    // Cleared last, because munmap needs the size.
    range = Range();
}

} // namespace olv
