#pragma once
// A fresh host with the orvelverb~.control class registered in this
// process, so that a test reaches the record, the panel and the window host
// of every object it makes.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "platform/maxhost/HostCounts.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

class ControlHostTest : public ::testing::Test
{
protected:
    using Kind = maxhost::test::ConsoleLine::Kind;

    static constexpr const char* kBox = "orvelverb~.control @numsources 2 @numspeakers 4 @numinternals 8";

    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::registerBuiltinClasses();
        orvelverb_control_main();
        baselineObjects = maxhost::test::liveObjectCount();
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Creates an object (the test fails when the host refuses it) and clears the records. */
    t_orvelverb_control* make (const std::string& box = kBox)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        if (x == nullptr)
            throw std::runtime_error ("no object for " + box);
        maxhost::test::clearRecords();
        return reinterpret_cast<t_orvelverb_control*> (x);
    }

    static t_object* ob (t_orvelverb_control* x) { return &x->ob; }

    static std::vector<std::string> errors() { return maxhost::test::consoleTexts (Kind::Error); }
    static std::vector<std::string> warnings() { return maxhost::test::consoleTexts (Kind::Warning); }

    /** Atoms as text: floats at single precision ("%g"), integers, symbols. */
    static std::string text (long ac, const t_atom* av)
    {
        std::string out;
        char number[32];
        for (long i = 0; i < ac; ++i)
        {
            if (! out.empty())
                out += ' ';
            const t_atom& v = av[i];
            if (v.a_type == A_FLOAT)
            {
                std::snprintf (number, sizeof number, "%g", static_cast<float> (v.a_w.w_float));
                out += number;
            }
            else if (v.a_type == A_LONG)
                out += std::to_string (v.a_w.w_long);
            else if (v.a_type == A_SYM)
                out += v.a_w.w_sym->s_name;
        }
        return out;
    }

    /** The attribute's value as text ("<error>" when it cannot be read). */
    static std::string value (t_orvelverb_control* x, const char* attr)
    {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof (ob (x), gensym (attr), &ac, &av) != MAX_ERR_NONE)
            return "<error>";
        std::string t = text (ac, av);
        sysmem_freeptr (av);
        return t;
    }

    /** A property of a class attribute as text ("<none>" when missing). */
    static std::string property (const char* attr, const char* name)
    {
        t_object* a = class_attr_get (orvelverb_control_getclass(), gensym (attr));
        if (a == nullptr)
            return "<no attribute>";
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof (a, gensym (name), &ac, &av) != MAX_ERR_NONE)
            return "<none>";
        std::string t = text (ac, av);
        sysmem_freeptr (av);
        return t;
    }

    /** Sends a message given as text to the left inlet. */
    static void send (t_orvelverb_control* x, const std::string& message)
    {
        ASSERT_TRUE (maxhost::sendText (ob (x), 0, message)) << message;
    }

    /** Notifications of modification sent by the object since the last clearRecords. */
    static int modifications (t_orvelverb_control* x)
    {
        int n = 0;
        for (const auto& note : maxhost::test::notifications())
            if (note.object == ob (x) && note.message == "modified")
                ++n;
        return n;
    }

    size_t baselineObjects = 0;
};
