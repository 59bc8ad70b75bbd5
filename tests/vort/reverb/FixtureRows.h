#pragma once

// Reads the comma-separated fixture rows made by fixtures/make-delgen-fixtures.py.

#include <locale>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reverbtest
{
/** Every non-comment line of a fixture file, as numbers. */
inline std::vector<std::vector<double>> readRows (const std::string& name)
{
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<double> row;
        std::stringstream ss (line);
        std::string cell;
        while (std::getline (ss, cell, ','))
        {
            std::istringstream number (cell);
            number.imbue (std::locale::classic());
            double v = 0.0;
            number >> v;
            row.push_back (v);
        }
        rows.push_back (row);
    }
    return rows;
}
} // namespace reverbtest
