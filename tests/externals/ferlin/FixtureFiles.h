/*
 * Turns a fixture name into the two sides of a comparison: the raw bytes that go to a reader, and
 * the rate, count, pairs and errors parsed from a tab-separated text. A missing text file does not
 * throw; it leaves found false and the rest at its defaults, so callers check found first.
 */
#pragma once
// Reads the fixtures and their expected traffic (see scripts/make-marker-files).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ferlintest
{
inline std::vector<uint8_t> readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

struct ExpectedPair
{
    std::string name;
    int64_t position;
    double ms;
};

struct Expected
{
    bool found = false;
    long rate = 0; // 0: invalid
    bool hasCount = false;
    long count = 0;
    std::vector<ExpectedPair> pairs;
    std::vector<std::string> errors;
};

inline Expected readExpected (const std::string& path)
{
    Expected e;
    std::ifstream in (path);
    e.found = bool (in);
    std::string line;
    while (std::getline (in, line))
    {
        std::vector<std::string> f;
        std::stringstream s (line);
        for (std::string part; std::getline (s, part, '\t');)
            f.push_back (part);
        // getline yields no part after a final tab, so "error" plus a tab would split into one
        // field; the added empty field makes it two, and the entry is kept with an empty text.
        if (line.back() == '\t')
            f.push_back ("");
        if (f.size() == 2 && f[0] == "rate")
            e.rate = f[1] == "invalid" ? 0 : std::stol (f[1]);
        else if (f.size() == 2 && f[0] == "count")
        {
            e.hasCount = true;
            e.count = std::stol (f[1]);
        }
        else if (f.size() == 4 && f[0] == "pair")
            e.pairs.push_back ({ f[1], std::stoll (f[2]), std::stod (f[3]) });
        else if (f.size() == 2 && f[0] == "error")
            e.errors.push_back (f[1]);
    }
    return e;
}

inline std::string fixturePath (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}
}
