#pragma once
// A fresh host for each test: captures on, console echo off, the test
// externals' folder on the search path and the built-in classes registered.

#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::addSearchPath (HOST_TEST_EXTERNALS);
        maxhost::registerBuiltinClasses();
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Creates an object and fails the test when the host refuses it. */
    t_object* make (const std::string& box)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        return x;
    }

    /** Texts of the console lines posted by one object (or all with NULL). */
    static std::vector<std::string> posts (t_object* x = nullptr)
    {
        std::vector<std::string> out;
        for (const auto& line : maxhost::test::console())
            if (line.kind == maxhost::test::ConsoleLine::Post && (x == nullptr || line.object == x))
                out.push_back (line.text);
        return out;
    }

    static std::string lastPost (t_object* x)
    {
        auto p = posts (x);
        return p.empty() ? std::string() : p.back();
    }

    static std::vector<std::string> errors()
    {
        return maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Error);
    }
};
