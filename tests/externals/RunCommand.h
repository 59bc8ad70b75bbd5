#pragma once
// Runs a shell command for the externals' tests (maxhost, jq, xmllint).

#include <cstdio>
#include <string>

namespace externaltest
{
/** Runs a shell command; its standard output, trailing newlines and blanks
    removed. status is pclose's (-1 when the command could not start). */
inline std::string run (const std::string& command, int& status)
{
    std::string out;
    FILE* p = ::popen (command.c_str(), "r");
    if (p == nullptr)
    {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread (buffer, 1, sizeof buffer, p)) > 0)
        out.append (buffer, n);
    status = ::pclose (p);
    while (! out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}
} // namespace externaltest
