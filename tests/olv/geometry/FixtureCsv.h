#pragma once
// Reads the CSV fixtures of the geometry tests: a header line, then rows of
// comma-separated fields (the first may be a name).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace geometrytest
{
struct CsvRow
{
    std::string name;
    std::vector<double> values;
};

/** Rows of fixtures/<file>; with a leading name column when named is true. */
inline std::vector<CsvRow> readCsv (const std::string& file, bool named)
{
    std::vector<CsvRow> rows;
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + file);
    std::string line;
    std::getline (in, line); // header
    while (std::getline (in, line))
    {
        if (line.empty())
            continue;
        std::stringstream ss (line);
        ss.imbue (std::locale::classic());
        CsvRow row;
        std::string field;
        bool first = true;
        while (std::getline (ss, field, ','))
        {
            if (first && named)
                row.name = field;
            else
            {
                std::istringstream fs (field);
                fs.imbue (std::locale::classic());
                double v = 0;
                fs >> v;
                row.values.push_back (v);
            }
            first = false;
        }
        rows.push_back (row);
    }
    return rows;
}
} // namespace geometrytest
