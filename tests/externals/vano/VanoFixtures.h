#pragma once
// Reading the committed fixtures of make_fixtures.py, and its generator.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vanotest
{
/** The little-endian float32 file fixtures/NAME (empty when missing). */
inline std::vector<float> readFloats (const std::string& name)
{
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name, std::ios::binary);
    std::vector<float> out;
    float v;
    while (in.read (reinterpret_cast<char*> (&v), sizeof v))
        out.push_back (v);
    return out;
}

/** make_fixtures.py's lcg(): samples in [-1, 1), exact in float. */
inline std::vector<double> lcg (int n, std::uint64_t seed = 12345)
{
    std::vector<double> out (static_cast<size_t> (n));
    std::uint64_t state = seed;
    for (auto& v : out)
    {
        state = (state * 1103515245u + 12345u) % 2147483648u;
        v = (static_cast<double> ((state >> 8) % 65536) - 32768.0) / 32768.0;
    }
    return out;
}
} // namespace vanotest
