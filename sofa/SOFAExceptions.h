#pragma once
#include <atomic>
#include <exception>
#include <string>

namespace sofa
{
/** The reader's one failure report: a message with the source unit and line
    where a rule was broken. While LogEnabled is on, every new exception
    writes itself to the standard error stream. */
class Exception : public std::exception
{
public:
    /** Builds the exception and logs it when the log switch is on. */
    Exception (const std::string& text, const std::string& file, int line);
    ~Exception() override = default;

    /** The message text. */
    const char* what() const noexcept override { return text.c_str(); }

    const std::string& GetFile() const noexcept { return file; }
    int GetLine() const noexcept { return line; }

    /** Process-wide log switch; on when the library is loaded. */
    static bool IsLogEnabled() noexcept;
    static void SetLogEnabled (bool enabled) noexcept;

private:
    std::string text, file;
    int line;
    static std::atomic<bool> LogEnabled;
};

/** Switches the log off for its lifetime and restores the previous state. */
class QuietLog
{
public:
    QuietLog() noexcept : previous (Exception::IsLogEnabled()) { Exception::SetLogEnabled (false); }
    ~QuietLog() { Exception::SetLogEnabled (previous); }
    QuietLog (const QuietLog&) = delete;
    QuietLog& operator= (const QuietLog&) = delete;

private:
    bool previous;
};
}

#define SOFA_THROW(text) throw ::sofa::Exception ((text), __FILE__, __LINE__)
