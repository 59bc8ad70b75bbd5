// Growable texts with a read position, used for the texts of compliant chunks
// and the built-in types.
#include "libsdif/src/SdifInternal.h"

#include <new>

SdifString* SdifStringNew()
{
    auto* s = new (std::nothrow) SdifString();
    if (s == nullptr)
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "SdifString Memory Allocation");
    return s;
}

void SdifStringFree (SdifString* s)
{
    if (s == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::FreeNull, "String free");
        return;
    }
    delete s;
}

bool SdifStringAppendBytes (SdifString* s, const char* bytes, size_t n)
{
    try
    {
        s->str.append (bytes, n);
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "SdifString Memory Allocation");
        return false;
    }
    return true;
}
