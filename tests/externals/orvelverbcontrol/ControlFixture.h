#pragma once
// A fresh host with the orvelverb~.control class registered in this
// process, so that a test reaches the record, the panel and the window host
// of every object it makes.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "tests/externals/AtomsText.h"

#include "platform/maxhost/HostCounts.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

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

    /** Creates an object (the test fails when the host refuses it) and runs
        what its creation left queued (the deferred viewer settings, the
        panel's first slider reports); the records stay. */
    static t_orvelverb_control* create (const std::string& box)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        if (x == nullptr)
            throw std::runtime_error ("no object for " + box);
        maxhost::runUntilIdle();
        return reinterpret_cast<t_orvelverb_control*> (x);
    }

    /** Creates an object, drains what its creation queued and clears the records. */
    t_orvelverb_control* make (const std::string& box = kBox)
    {
        t_orvelverb_control* x = create (box);
        maxhost::test::clearRecords();
        return x;
    }

    static t_object* ob (t_orvelverb_control* x) { return &x->ob; }

    static std::vector<std::string> errors() { return maxhost::test::consoleTexts (Kind::Error); }
    static std::vector<std::string> warnings() { return maxhost::test::consoleTexts (Kind::Warning); }

    /** Atoms as text: floats at single precision ("%g"), integers, symbols. */
    static std::string text (long ac, const t_atom* av) { return externaltest::singleText (ac, av); }

    /** The attribute's value as text ("<error>" when it cannot be read). */
    static std::string value (t_object* o, const char* attr)
    {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof (o, gensym (attr), &ac, &av) != MAX_ERR_NONE)
            return "<error>";
        std::string t = text (ac, av);
        sysmem_freeptr (av);
        return t;
    }
    static std::string value (t_orvelverb_control* x, const char* attr) { return value (ob (x), attr); }

    /** The names of an object's attributes, in their order. */
    static std::vector<std::string> attributeNames (t_object* o)
    {
        long ac = 0;
        t_symbol** av = nullptr;
        std::vector<std::string> names;
        if (object_attr_getnames (o, &ac, &av) == MAX_ERR_NONE)
            for (long i = 0; i < ac; ++i)
                names.push_back (av[i]->s_name);
        sysmem_freeptr (av);
        return names;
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

    /** The messages the object sent on one outlet since the last clearRecords. */
    static std::vector<maxhost::test::OutletMessage> sentOn (t_orvelverb_control* x, long outlet)
    {
        std::vector<maxhost::test::OutletMessage> out;
        for (const auto& m : maxhost::test::outletMessages())
            if (m.object == ob (x) && m.outlet == outlet)
                out.push_back (m);
        return out;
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
