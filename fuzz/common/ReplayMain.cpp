// Replays fuzz inputs without libFuzzer: every file named on the command
// line, or every regular file inside a named folder, is read and handed to
// LLVMFuzzerTestOneInput once. Used by the corpus tests of the sanitizer tree.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
int replayFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        std::fprintf (stderr, "replay: cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
    return 0;
}
}

int main (int argc, char** argv)
{
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path p (argv[i]);
        if (std::filesystem::is_directory (p))
        {
            std::vector<std::filesystem::path> files;
            for (auto& e : std::filesystem::recursive_directory_iterator (p))
                if (e.is_regular_file())
                    files.push_back (e.path());
            std::sort (files.begin(), files.end());
            for (auto& f : files) { failures += replayFile (f); ++count; }
        }
        else
        {
            failures += replayFile (p);
            ++count;
        }
    }
    std::printf ("replayed %d inputs\n", count);
    return failures == 0 ? 0 : 1;
}
