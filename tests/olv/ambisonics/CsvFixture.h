#pragma once

// Reads the numeric CSV fixtures of this folder (one header line, then rows
// of numbers).

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace olvtest
{
struct CsvTable
{
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;

    std::size_t column (const std::string& name) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return i;
        throw std::runtime_error ("no column " + name);
    }
};

inline CsvTable readCsvFixture (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        throw std::runtime_error ("cannot open fixture " + path);
    CsvTable table;
    std::string line;
    std::getline (in, line);
    {
        std::istringstream header (line);
        std::string name;
        while (std::getline (header, name, ','))
            table.columns.push_back (name);
    }
    while (std::getline (in, line))
    {
        if (line.empty())
            continue;
        std::istringstream fields (line);
        std::vector<double> row;
        std::string field;
        while (std::getline (fields, field, ','))
        {
            // The tests never change the C locale, so strtod reads '.' decimals.
            row.push_back (std::strtod (field.c_str(), nullptr));
        }
        table.rows.push_back (std::move (row));
    }
    return table;
}
} // namespace olvtest
