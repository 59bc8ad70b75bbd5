/*
 * Brings the host in the test process to a known state around each test, creates objects from box
 * text and turns what they post or send into strings to compare. Records are cleared after each
 * creation, so the console and outlet readers show what the test itself caused. A derived fixture
 * that overrides SetUp must call this one first.
 */
#pragma once
// A fresh host with the glue's test external gluetest~ on the search path.

#include "max/OrvelMaxSymbols.h"
#include "platform/maxhost/HostCounts.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GlueHostTest : public ::testing::Test
{
protected:
    using Kind = maxhost::test::ConsoleLine::Kind;

    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        // Old folders are dropped before the test folder is added, so it is the one place
        // searched.
        maxhost::clearSearchPath();
        maxhost::addSearchPath (GLUE_TEST_EXTERNALS);
        orvelmax_init();
    }

    void TearDown() override { maxhost::test::reset(); }

    t_object* make (const std::string& box)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value;
        // callers may therefore receive null.
        EXPECT_NE (x, nullptr) << box << ": " << why;
        maxhost::test::clearRecords();
        return x;
    }

    static std::vector<std::string> texts (Kind kind) { return maxhost::test::consoleTexts (kind); }
    static std::vector<std::string> posts() { return texts (Kind::Post); }
    static std::vector<std::string> errors() { return texts (Kind::Error); }
    static std::vector<std::string> warnings() { return texts (Kind::Warning); }
    static std::vector<std::string> bugs() { return texts (Kind::Bug); }

    /** Outlet messages as texts: "outlet selector atoms". */
    static std::vector<std::string> sent()
    {
        std::vector<std::string> out;
        for (const auto& m : maxhost::test::outletMessages())
            out.push_back (std::to_string (m.outlet) + " " + m.selector
                           + (m.atoms.empty() ? "" : " " + maxhost::atomsToText (static_cast<long> (m.atoms.size()), m.atoms.data())));
        return out;
    }

    static std::string value (t_object* x, const char* attr)
    {
        long ac = 0;
        t_atom* av = nullptr;
        // The null pointer and zero count ask the host to allocate the atoms, which are freed
        // here. "<error>" keeps a failed read apart from an empty value, which gives "".
        if (object_attr_getvalueof (x, gensym (attr), &ac, &av) != MAX_ERR_NONE)
            return "<error>";
        std::string text = maxhost::atomsToText (ac, av);
        sysmem_freeptr (av);
        return text;
    }

    static bool send (t_object* x, const std::string& text) { return maxhost::sendText (x, 0, text); }
};
