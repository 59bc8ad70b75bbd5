// The console: formatting in the "C" locale, standard error, test records.

#include "HostInternal.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace maxhost::detail
{
namespace
{
// Formats printf-style text and sends it to standard error and, while recording is on, to a list
// that tests read back. The C entry points at the end build a string with formatC, then hand it to
// consoleWrite, which does both outputs under one mutex. The two switches are independent, so a
// line may go to either place, both or neither.
struct ConsoleState
{
    std::mutex mutex;
    bool echo = true;
    bool record = false;
    std::vector<test::ConsoleLine> lines;
};

ConsoleState& state()
{
    // Not deleted anywhere, so code that runs during static destruction can still write to the
    // console.
    static ConsoleState* s = new ConsoleState;
    return *s;
}

locale_t cLocale()
{
    static locale_t loc = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (0));
    return loc;
}

const char* prefix (ConsoleKind kind)
{
    switch (kind)
    {
        case ConsoleKind::Warning: return "warning: ";
        case ConsoleKind::Error: return "error: ";
        case ConsoleKind::Bug: return "bug: ";
        case ConsoleKind::Alert: return "alert: ";
        case ConsoleKind::Post: break;
    }
    return "";
}
} // namespace

std::string formatC (const char* fmt, va_list args)
{
    if (fmt == nullptr)
        return {};
    // uselocale changes the calling thread only. With it 0.5 prints as "0.5" even where the user's
    // locale writes "0,5"; the caller's locale must be back before the return.
    const locale_t previous = uselocale (cLocale());
    char small[512];
    va_list copy;
    // The first pass uses up the list it is given, so it gets the copy and args stays fresh for a
    // second pass.
    va_copy (copy, args);
    const int n = std::vsnprintf (small, sizeof (small), fmt, copy);
    va_end (copy);
    std::string out;
    // n leaves out the terminator: 511 characters still fit, 512 take the second pass. A negative
    // n is a formatting error and gives an empty string.
    if (n >= 0 && static_cast<size_t> (n) < sizeof (small))
        out.assign (small, static_cast<size_t> (n));
    else if (n >= 0)
    {
        // vsnprintf also writes a terminator: for 600 characters the string grows to 601, then is
        // cut back to 600.
        out.resize (static_cast<size_t> (n) + 1);
        std::vsnprintf (&out[0], out.size(), fmt, args);
        out.resize (static_cast<size_t> (n));
    }
    uselocale (previous);
    return out;
}

std::string formatC (const char* fmt, ...)
{
    va_list args;
    va_start (args, fmt);
    std::string s = formatC (fmt, args);
    va_end (args);
    return s;
}

void consoleWrite (ConsoleKind kind, t_object* x, const std::string& text)
{
    std::string className;
    // The lookup comes before the lock; a null x leaves the class name empty.
    if (ObjectRec* r = objectRec (x))
        className = r->cls->name;
    ConsoleState& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    if (s.echo)
    {
        // Built whole and written with one call, as in "warning: name: text", so its pieces stay
        // together.
        std::string line = prefix (kind);
        if (! className.empty())
            line += className + ": ";
        line += text;
        line += '\n';
        std::fwrite (line.data(), 1, line.size(), stderr);
    }
    if (s.record)
        s.lines.push_back ({ static_cast<test::ConsoleLine::Kind> (kind), className, x, text });
}

void setConsoleRecording (bool on)
{
    std::lock_guard<std::mutex> lock (state().mutex);
    state().record = on;
}

void clearConsoleLines()
{
    std::lock_guard<std::mutex> lock (state().mutex);
    state().lines.clear();
}
} // namespace maxhost::detail

namespace maxhost::test
{
void setConsoleEcho (bool on)
{
    std::lock_guard<std::mutex> lock (detail::state().mutex);
    detail::state().echo = on;
}

const std::vector<ConsoleLine>& console()
{
    // This is the live list, so later writes and clears show through the reference; consoleTexts
    // copies under the lock.
    return detail::state().lines;
}

std::vector<std::string> consoleTexts (ConsoleLine::Kind kind)
{
    std::lock_guard<std::mutex> lock (detail::state().mutex);
    std::vector<std::string> out;
    for (const auto& l : detail::state().lines)
        if (l.kind == kind)
            out.push_back (l.text);
    return out;
}
} // namespace maxhost::test

using namespace maxhost::detail;

// A macro, because va_start has to run in the variadic function itself; that function must name
// its format parameter fmt.
#define MAXHOST_CONSOLE_BODY(kind, object)       \
    va_list args;                                \
    va_start (args, fmt);                        \
    std::string text = formatC (fmt, args);      \
    va_end (args);                               \
    consoleWrite (kind, object, text);

extern "C" {

void object_post (t_object* x, const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Post, x) }
void object_warn (t_object* x, const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Warning, x) }
void object_error (t_object* x, const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Error, x) }
void object_bug (t_object* x, const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Bug, x) }
void post (const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Post, nullptr) }
void error (const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Error, nullptr) }
void ouchstring (const char* fmt, ...) { MAXHOST_CONSOLE_BODY (ConsoleKind::Alert, nullptr) }

} // extern "C"
