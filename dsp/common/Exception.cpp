/*
 * Builds the library's exceptions and logs them while they are being constructed. The constructors
 * that take a location store it with the message, then call report, which prints the text and may
 * end the process; the copy constructor skips that step. The types in the exceptions namespace
 * compose a message and leave the rest to the base, and rethrowAsLibraryException turns whatever
 * is being handled into an Exception or an Unknown.
 */
#include "dsp/common/Exception.h"

#include "dsp/common/DebugLog.h"
#include "dsp/text/StringHelper.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace olv {

//==============================================================================
SourceLocation::SourceLocation (const std::string& name)
    : fileName (name)
{
}

SourceLocation::SourceLocation (const char* sourcePath, uint64_t lineNumber)
    : line (lineNumber)
{
    // A null path leaves the file name empty but keeps the line.
    if (sourcePath == nullptr)
        return;
    const char* start = sourcePath;
    // start moves behind each separator found, so "src/dsp/Exception.cpp" yields "Exception.cpp";
    // a path that ends in a separator yields an empty name.
    for (const char* p = sourcePath; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            start = p + 1;
    fileName = start;
}

std::string SourceLocation::toString() const
{
    std::string text = StringHelper::quoted (fileName);
    if (line != 0)
        text += " (line " + std::to_string (line) + ")";
    return text;
}

//==============================================================================
Exception::Exception (const std::string& text, const SourceLocation& where,
                      bool withLocation, bool exitAfter)
    : message (text), location (where)
{
    report (withLocation, exitAfter);
}

// The location has no default, so this is not a copy constructor: wrapping logs the failure again,
// under the new location.
Exception::Exception (const Exception& cause, const SourceLocation& where,
                      bool withLocation, bool exitAfter)
    : message (cause.message.c_str()), location (where)
{
    report (withLocation, exitAfter);
}

Exception::Exception (const std::exception& cause, const SourceLocation& where,
                      bool withLocation, bool exitAfter)
    : message (cause.what()), location (where)
{
    report (withLocation, exitAfter);
}

Exception::Exception (const Exception& other)
    : std::exception (other), message (other.message), location (other.location)
{
}

Exception& Exception::operator= (const Exception& other)
{
    if (this != &other)
    {
        message = other.message;
        location = other.location;
    }
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return message.c_str();
}

std::string Exception::logText (bool withLocation) const
{
    // An empty file name falls back to the short form, even when a line is known.
    if (withLocation && ! location.getFileName().empty())
        return "Exception occurred in " + location.toString() + ": \n" + message + "\n\n";
    return "Exception occurred: " + message + "\n\n";
}

void Exception::report (bool withLocation, bool exitAfter) const
{
    debugPrint (logText (withLocation));
    // report runs inside the constructor, so the process exits before the throw: no handler sees
    // the exception, and local objects of the callers are not destroyed.
    if (exitAfter)
        std::exit (1);
}

//==============================================================================
namespace exceptions {

Unknown::Unknown (const SourceLocation& location)
    : Exception ("Unknown exception", location, true, false)
{
}
Unknown::~Unknown() = default;

NoSuchFile::NoSuchFile (const std::string& fileName, const SourceLocation& location)
    : Exception ("Could not find file " + StringHelper::quoted (fileName), location, true, false)
{
}
NoSuchFile::~NoSuchFile() = default;

UnsupportedFile::UnsupportedFile (const std::string& fileName, const SourceLocation& location)
    : Exception ("Could not open file " + StringHelper::quoted (fileName) + ". Unsupported format?",
                 location, true, false)
{
}
UnsupportedFile::~UnsupportedFile() = default;

ErrorReadingFile::ErrorReadingFile (const std::string& fileName, const SourceLocation& location)
    : Exception ("Error reading file " + StringHelper::quoted (fileName), location, true, false)
{
}
ErrorReadingFile::~ErrorReadingFile() = default;

} // namespace exceptions

//==============================================================================
void rethrowAsLibraryException (const SourceLocation& location)
{
    try
    {
        // With no exception being handled, a bare throw calls std::terminate.
        throw;
    }
    catch (const Exception& e)
    {
        // This handler must precede the std::exception one, which would also match. The result is
        // a plain Exception, so a NoSuchFile keeps its message but loses its type.
        throw Exception (e, location);
    }
    catch (const std::exception& e)
    {
        throw Exception (e, location);
    }
    catch (...)
    {
        throw exceptions::Unknown (location);
    }
}

std::string getCallerName()
{
    return {};
}

} // namespace olv
