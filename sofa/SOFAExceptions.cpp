/*
 * Stores the message, unit and line of a failure and, while the process-wide switch is on, prints
 * them to standard error at construction.
 */
#include "sofa/SOFAExceptions.h"
#include <cstdio>

namespace sofa
{
std::atomic<bool> Exception::LogEnabled { true };

bool Exception::IsLogEnabled() noexcept { return LogEnabled.load(); }
void Exception::SetLogEnabled (bool enabled) noexcept { LogEnabled.store (enabled); }

Exception::Exception (const std::string& text_, const std::string& file_, int line_)
    : text (text_), file (file_), line (line_)
{
    if (! LogEnabled.load())
        return;

    // the unit's name without its folders, whichever separator the build used
    auto cut = file.find_last_of ("\\/");
    // "src/sofa/SOFAFile.cpp" has its last separator at 8, so the text from 9 on, "SOFAFile.cpp",
    // is logged.
    const std::string unit = cut == std::string::npos ? file : file.substr (cut + 1);

    std::string log = "Exception occured (in file " + unit + " at line " + std::to_string (line) + ") : \n";
    log += "        " + text + "\n";
    std::fputs (log.c_str(), stderr);
}
}
