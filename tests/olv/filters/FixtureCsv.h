#pragma once
// Reads the numeric rows of a fixture CSV file (lines starting with '#' are
// comments) in the "C" locale.
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace olvtest
{
inline std::vector<std::vector<double>> readCsvRows (const std::string& path)
{
    std::vector<std::vector<double>> rows;
    std::ifstream file (path);
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<double> row;
        std::istringstream fields (line);
        fields.imbue (std::locale::classic());
        std::string field;
        while (std::getline (fields, field, ','))
        {
            std::istringstream value (field);
            value.imbue (std::locale::classic());
            double v = 0;
            value >> v;
            row.push_back (v);
        }
        rows.push_back (row);
    }
    return rows;
}

inline std::string filterFixturePath (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}
} // namespace olvtest
