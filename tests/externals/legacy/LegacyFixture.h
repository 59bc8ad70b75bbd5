/*
 * Gives each test a host reset before and after it, with the externals folder as the one search
 * path, and reads tables of numbers to compare with. SetUp has to run before make, since it is
 * what puts that folder in place; posts and errors then return the console texts by kind.
 */
#pragma once
// A fresh host for the legacy externals' tests, and the committed fixtures.

#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/** Rows of numbers of a fixture file (lines starting with # skipped). */
inline std::vector<std::vector<double>> readFixture (const std::string& name)
{
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s (line);
        std::vector<double> row;
        // Stops at the first token that is not a number and keeps the row so far.
        for (double v; s >> v;)
            row.push_back (v);
        rows.push_back (row);
    }
    return rows;
}

class LegacyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::addSearchPath (LEGACY_EXTERNALS);
    }

    void TearDown() override { maxhost::test::reset(); }

    t_object* make (const std::string& box)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        // ASSERT cannot be used in a function that returns a value, so after a failure the caller
        // still gets the null pointer.
        EXPECT_NE (x, nullptr) << box << ": " << why;
        return x;
    }

    static std::vector<std::string> posts()
    {
        return maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Post);
    }
    static std::vector<std::string> errors()
    {
        return maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Error);
    }
};
