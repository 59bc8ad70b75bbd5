#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace olv {

/** A place in the source: a file name (the last component of a path) and a
    line, 0 meaning that no line is known. */
class SourceLocation
{
public:
    /** An empty location: no file name, line 0. */
    SourceLocation() = default;

    /** The text is kept as given as the file name; the line is 0. */
    explicit SourceLocation (const std::string& fileName);

    /** Keeps only the part of the path after its last separator ('\' or '/'). */
    SourceLocation (const char* sourcePath, uint64_t line);

    /** The file name in double quotes (unless already quoted), followed by
        " (line N)" when the line is known. */
    std::string toString() const;

    /** The file name without folders. */
    const std::string& getFileName() const noexcept { return fileName; }

    /** The line number, 0 when unknown. */
    uint64_t getLine() const noexcept { return line; }

private:
    std::string fileName;
    uint64_t line = 0;
};

/** The exception every failure of the library is reported with. It carries a
    message and the location where it was raised, and writes itself to the
    debug log (debugPrint) when it is built, before it is thrown.

    withLocation chooses the log form ("Exception occurred in <location>: ..."
    or the short "Exception occurred: ..."); exitAfter ends the process with
    status 1 after logging. */
class Exception : public std::exception
{
public:
    /** A new failure with its message; logs it. */
    Exception (const std::string& message, const SourceLocation& location,
               bool withLocation = true, bool exitAfter = false);

    /** Raises a caught library exception again at a new location: the message
        is the cause's (up to its first zero byte); logs it. */
    Exception (const Exception& cause, const SourceLocation& location,
               bool withLocation = true, bool exitAfter = false);

    /** Wraps a standard exception: the message is the cause's what(); logs it. */
    Exception (const std::exception& cause, const SourceLocation& location,
               bool withLocation = true, bool exitAfter = false);

    /** Copies message and location; does not log again. */
    Exception (const Exception& other);
    Exception& operator= (const Exception& other);

    ~Exception() override;

    /** The message. */
    const char* what() const noexcept override;

    /** The message as text. */
    const std::string& getMessage() const noexcept { return message; }

    /** Where it was raised. */
    const SourceLocation& getLocation() const noexcept { return location; }

    /** The text report() logs for this exception with the given form. */
    std::string logText (bool withLocation) const;

protected:
    /** Logs the exception through debugPrint and, when exitAfter is set, ends
        the process with status 1. */
    void report (bool withLocation, bool exitAfter) const;

private:
    std::string message;
    SourceLocation location;
};

namespace exceptions {

/** A caught exception of a type that is neither a library nor a standard one.
    Message "Unknown exception". */
class Unknown : public Exception
{
public:
    explicit Unknown (const SourceLocation& location);
    Unknown (const Unknown&) = default;
    ~Unknown() override;
};

/** A path to open does not exist. Message "Could not find file <quoted name>". */
class NoSuchFile : public Exception
{
public:
    NoSuchFile (const std::string& fileName, const SourceLocation& location);
    NoSuchFile (const NoSuchFile&) = default;
    ~NoSuchFile() override;
};

/** A file cannot be opened or parsed.
    Message "Could not open file <quoted name>. Unsupported format?". */
class UnsupportedFile : public Exception
{
public:
    UnsupportedFile (const std::string& fileName, const SourceLocation& location);
    UnsupportedFile (const UnsupportedFile&) = default;
    ~UnsupportedFile() override;
};

/** Reading a file failed. Message "Error reading file <quoted name>". */
class ErrorReadingFile : public Exception
{
public:
    ErrorReadingFile (const std::string& fileName, const SourceLocation& location);
    ErrorReadingFile (const ErrorReadingFile&) = default;
    ~ErrorReadingFile() override;
};

} // namespace exceptions

/** Throws, from inside a catch block, the current exception wrapped into an
    olv::Exception at the given location: an olv::Exception keeps its message,
    another standard exception gives its what() text, and anything else
    becomes exceptions::Unknown. Must only be called while an exception is
    being handled. */
[[noreturn]] void rethrowAsLibraryException (const SourceLocation& location);

/** The name of the function that called the caller, as the call-stack routine
    finds it. There is no such routine here: always the empty text. */
std::string getCallerName();

} // namespace olv

/** The location of the statement where the macro is used. */
#define OLV_LOCATION ::olv::SourceLocation (__FILE__, static_cast<uint64_t> (__LINE__))

/** Throws an olv::Exception with the message at this location. */
#define OLV_THROW(message) throw ::olv::Exception ((message), OLV_LOCATION)

/** In a catch (...) block: throws the current exception wrapped into an
    olv::Exception at this location (see rethrowAsLibraryException). */
#define OLV_RETHROW_WRAPPED() ::olv::rethrowAsLibraryException (OLV_LOCATION)
