/*
 * Builds the paths of generated and source test files, and reads the tab-separated case table into
 * rows whose first column is the stem that fixture() takes.
 */
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sofatest
{
inline std::string fixture (const std::string& stem)
{
    return std::string (ORVEL_TEST_BINARY_DIR) + "/fixtures/" + stem + ".sofa";
}

inline std::string sourceFixture (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

struct CaseRow { std::string name, checker, expected; };

inline std::vector<CaseRow> readCases()
{
    std::vector<CaseRow> rows;
    std::ifstream in (sourceFixture ("cases.tsv"));
    std::string line;
    std::getline (in, line); // header
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        CaseRow r;
        std::getline (s, r.name, '\t');
        std::getline (s, r.checker, '\t');
        // Called without a delimiter, so the last field keeps any further tabs.
        std::getline (s, r.expected);
        // Drops blank lines and lines that begin with a tab.
        if (! r.name.empty())
            rows.push_back (r);
    }
    return rows;
}
}
