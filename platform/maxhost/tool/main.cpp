// maxhost [--sr RATE] [--vs N] [--inplace] [--path DIR]... PATCH
// Runs a patch file with the headless host; exits non-zero when it cannot.

#include "PatchRunner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#ifndef MAXHOST_DEFAULT_PATH
// Turns the command line into host settings, checks them, then runs one patch and frees its
// objects. Sample rate, vector size, search paths and patch folder are all set before the runner
// starts. The exit status is 0 on success, 1 when the patch fails and 2 when the command line is
// wrong.
#define MAXHOST_DEFAULT_PATH ""
#endif

namespace
{
constexpr double kLowestRate = 1.0, kHighestRate = 768000.0;
constexpr double kLargestVector = 4096.0;

int usage (const char* why = nullptr)
{
    if (why != nullptr)
        std::cerr << "maxhost: " << why << std::endl;
    std::cerr << "usage: maxhost [--sr RATE] [--vs N] [--inplace] [--path DIR]... PATCH" << std::endl;
    return 2;
}

// The text must hold exactly one number: "48000" is accepted, "48000 1" is not. On failure out
// keeps its value.
bool parseNumber (const char* text, double& out)
{
    maxhost::ParsedAtoms p = maxhost::parseAtoms (text);
    if (! p.error.empty() || p.atoms.size() != 1 || (p.atoms[0].a_type != A_LONG && p.atoms[0].a_type != A_FLOAT))
        return false;
    out = atom_getfloat (&p.atoms[0]);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    std::string patch;
    double sr = 44100.0, vs = 64.0;
    std::vector<std::string> paths;
    bool inPlace = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--inplace")
            inPlace = true;
        else if ((arg == "--sr" || arg == "--vs" || arg == "--path") && i + 1 < argc)
        {
            // Consumes the next argument whatever it looks like, even with a leading dash. An
            // option that comes last without a value falls through to the usage error.
            const char* value = argv[++i];
            if (arg == "--path")
                paths.push_back (value);
            else if (! parseNumber (value, arg == "--sr" ? sr : vs))
                return usage();
        }
        else if (! arg.empty() && arg[0] == '-')
            return usage();
        else if (patch.empty())
            patch = arg;
        else
            return usage();
    }
    if (patch.empty())
        return usage();
    // The rate and the vector size bound the work of every dsp statement.
    if (! (sr >= kLowestRate && sr <= kHighestRate) || ! maxhost::setSampleRate (sr))
        return usage ("bad sample rate (1 to 768000 Hz)");
    // The negated range test refuses NaN, and the floor test refuses fractions such as 64.5,
    // before the cast to long.
    if (! (vs >= 1.0 && vs <= kLargestVector) || vs != std::floor (vs) || ! maxhost::setVectorSize (static_cast<long> (vs)))
        return usage ("bad vector size (1 to 4096)");
    // --inplace: objects that allow it get inlet n and outlet n in one buffer.
    maxhost::setInPlaceAliasing (inPlace);
    for (const std::string& p : paths)
        maxhost::addSearchPath (p);
    if (std::strlen (MAXHOST_DEFAULT_PATH) > 0)
        maxhost::addSearchPath (MAXHOST_DEFAULT_PATH);
    const size_t slash = patch.find_last_of ('/');
    // "dir/a.txt" gives "dir" and "a.txt" gives "."; for "/a.txt" one character is kept, so the
    // folder is "/" and not empty.
    maxhost::setPatchFolder (slash == std::string::npos ? "." : patch.substr (0, slash == 0 ? 1 : slash));
    maxhost::registerBuiltinClasses();

    maxhost::PatchRunner runner;
    const bool ok = runner.run (patch);
    // Runs after a failed patch too. The runner still holds plain pointers to these objects, so it
    // must not be used after this.
    maxhost::freeAllObjects();
    return ok ? 0 : 1;
}
