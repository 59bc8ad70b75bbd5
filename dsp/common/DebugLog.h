#pragma once

#include <sstream>
#include <string>

namespace olv {

/** Writes one text to the library's debug log: standard error receives the
    text and two line feeds, the debugger output "olv >> ", the text and two
    line feeds. Never throws. Thread: any (outputs are not locked, texts of
    two threads may interleave). */
void debugPrint (const std::string& text) noexcept;

/** Writes a formatted stream's text to standard error (followed by a line
    feed and a flush), then sends "olv >> ", the text and a line feed to the
    debugger output. */
void debugPrintStream (const std::ostringstream& stream) noexcept;

/** Receives the pieces sent to the debugger output, one call per piece. */
using DebugOutputSink = void (*) (const char* piece);

/** Replaces the debugger output (there is no debugger service on this
    platform; the default sink drops the pieces) and returns the previous
    sink. Null restores the default. Thread: set it before logging starts. */
DebugOutputSink setDebugOutputSink (DebugOutputSink sink) noexcept;

} // namespace olv
