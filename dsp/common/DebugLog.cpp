/*
 * Sends log text to standard error first and then, in three pieces, to a replaceable sink held in
 * an atomic pointer.
 */
#include "dsp/common/DebugLog.h"

#include <atomic>
#include <iostream>

namespace olv {

namespace {

void dropPiece (const char*) {}

std::atomic<DebugOutputSink> debugOutputSink { &dropPiece };

} // namespace

DebugOutputSink setDebugOutputSink (DebugOutputSink sink) noexcept
{
    // Null is swapped for dropPiece, so the stored pointer is never null and can be called
    // unchecked.
    return debugOutputSink.exchange (sink != nullptr ? sink : &dropPiece);
}

void debugPrintStream (const std::ostringstream& stream) noexcept
{
    try
    {
        const std::string text = stream.str();
        std::cerr << text << '\n' << std::flush;
        const DebugOutputSink sink = debugOutputSink.load();
        sink ("olv >> ");
        sink (text.c_str());
        sink ("\n");
    }
    catch (...)
    {
        // Logging never fails its caller.
    }
}

void debugPrint (const std::string& text) noexcept
{
    try
    {
        std::ostringstream stream;
        // This line feed comes on top of the one debugPrintStream adds, hence two per text.
        stream << text << '\n' << std::flush;
        debugPrintStream (stream);
    }
    catch (...)
    {
    }
}

} // namespace olv
