// Helpers of the sdif reader's tests: fixture paths, a recorder of the error
// hooks, a capture of the message stream, and a reader that walks a file in
// the HRTF loader's order.
#pragma once

#include "libsdif/sdif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sdiftest
{
inline std::string fixture (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

constexpr SdifSignature sig (const char* s)
{
    return SdifSignatureOf (s[0], s[1], s[2], s[3]);
}

/** One call of a hook. */
struct HookCall
{
    int code;
    int level;
    std::string message;
    bool withFile;
    std::string hook; // "error", "warning" or "exit"
};

inline std::vector<HookCall>& hookCalls()
{
    static std::vector<HookCall> calls;
    return calls;
}

inline void recordError (int code, int level, const char* m, SdifFile* f, SdifError*, const char*, int)
{
    hookCalls().push_back ({ code, level, m, f != nullptr, "error" });
}
inline void recordWarning (int code, int level, const char* m, SdifFile* f, SdifError*, const char*, int)
{
    hookCalls().push_back ({ code, level, m, f != nullptr, "warning" });
}
inline void recordExit (int code, int level, const char* m, SdifFile* f, SdifError*, const char*, int)
{
    hookCalls().push_back ({ code, level, m, f != nullptr, "exit" });
}

/** Records every hook call while alive; restores the default hooks after. */
struct HookRecorder
{
    HookRecorder()
    {
        hookCalls().clear();
        SdifSetErrorFunc (recordError);
        SdifSetWarningFunc (recordWarning);
        SdifSetExitFunc (recordExit);
    }
    ~HookRecorder()
    {
        SdifSetErrorFunc (nullptr);
        SdifSetWarningFunc (nullptr);
        SdifSetExitFunc (nullptr);
    }
    const std::vector<HookCall>& calls() const { return hookCalls(); }
    const HookCall* find (int code) const
    {
        for (const auto& c : hookCalls())
            if (c.code == code && c.hook != "exit")
                return &c;
        return nullptr;
    }
};

/** Captures what the library prints to its message stream while alive. */
struct MessageCapture
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = nullptr;
    MessageCapture()
    {
        stream = open_memstream (&buffer, &size);
        SdifSetMessageStream (stream);
    }
    ~MessageCapture()
    {
        SdifSetMessageStream (nullptr);
        std::fclose (stream);
        std::free (buffer);
    }
    std::string text()
    {
        std::fflush (stream);
        return std::string (buffer, size);
    }
};

/** Initialises the library once for the whole test program. */
struct LibraryEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        MessageCapture quiet;
        SdifLibraryInitOnce ("");
    }
};

/** Finds the first error record of a code on the file. */
inline const SdifError* findError (SdifFile* f, int code)
{
    SdifList* l = SdifErrorList (f);
    SdifListInitLoop (l);
    while (SdifListIsNext (l))
    {
        auto* e = static_cast<SdifError*> (SdifListGetNext (l));
        if (e->code == code)
            return e;
    }
    return nullptr;
}

/** Walks an open file in the HRTF loader's order: frames skipped whole, or
    their matrices read (at most 64 rows, values of the first columns) or
    skipped by turns. Returns the number of frames seen. */
inline int walkFrames (SdifFile* f, bool skipFrames, bool skipMatrices = false)
{
    int frames = 0;
    size_t bytes = 0;
    if (SdifReadFileHeader (f) == 0)
        return 0;
    SdifReadHeaderChunks (f);
    int guard = 0;
    while (f->currSignature != 0)
    {
        if (SdifLastError (f) != nullptr || ++guard > 1000)
            break;
        SdifReadFrameHeader (f);
        ++frames;
        if (SdifLastError (f) != nullptr)
            break;
        if (skipFrames)
            SdifSkipFrameData (f);
        else
            for (uint32_t m = 0; m < SdifFrameMatrixCount (f) && m < 64; ++m)
            {
                size_t got = SdifReadMatrixHeader (f);
                if (got < 16)
                    break;
                if (skipMatrices)
                {
                    SdifSkipMatrixData (f);
                    continue;
                }
                if (SdifLastError (f) != nullptr)
                    break;
                size_t read = 0;
                for (uint32_t r = 0; r < SdifMatrixRows (f) && r < 64 && SdifLastError (f) == nullptr; ++r)
                {
                    read += SdifReadOneRow (f);
                    if (SdifLastError (f) != nullptr)
                        break;
                    for (uint32_t c = 1; c <= SdifMatrixColumns (f) && c <= 3; ++c)
                        SdifCurrentRowValue (f, c);
                }
                SdifReadAndDiscard (f, SdifPaddingSize (read));
            }
        if (SdifReadSignature (f, &bytes) == 4)
            break;
    }
    return frames;
}
}
