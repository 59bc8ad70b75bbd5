// Fuzz target: bytes as the selection text after "::" of a file name.
#include "libsdif/sdif.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    const char* selectionText = nullptr;
    const std::string name = "x.sdif::" + text;
    SdifSplitSelection (name.c_str(), &selectionText);
    SdifSelection* s = SdifCreateSelection();
    // Parse failures print to the standard error stream; silence them here.
    static FILE* const sink = std::fopen ("/dev/null", "w");
    FILE* const saved = stderr;
    if (sink != nullptr)
        stderr = sink;
    SdifSelectionParse (s, selectionText != nullptr ? selectionText : "");
    stderr = saved;
    for (uint32_t i = 0; i < 70000; i += 997)
    {
        SdifSelectMaskTest (s->streamMask, i);
        SdifSelectMaskTest (s->rowMask, i);
        SdifSelectMaskTest (s->columnMask, i);
    }
    SdifFreeSelection (s);
    return 0;
}
