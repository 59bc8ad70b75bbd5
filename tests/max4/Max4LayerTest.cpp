// The Max 4 layer through its test external max4probe~: class name, inlets,
// typed dispatch, the float signal chain, the console and memory calls.

#include "platform/maxhost/HostTest.h"
#include "platform/maxhost/MaxApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using maxhost::test::ConsoleLine;

class Max4Layer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        // With the path list cleared, externals come only from the test folder.
        maxhost::addSearchPath (MAX4_TEST_EXTERNALS);
        std::string why;
        x = maxhost::createObject ("max4probe~", &why);
        ASSERT_NE (x, nullptr) << why;
        // Drops anything recorded while the object was made, so each test counts only its own
        // messages.
        maxhost::test::clearRecords();
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Messages of the general outlet (outlet 3), as "selector atoms". */
    std::vector<std::string> reports() const
    {
        std::vector<std::string> out;
        for (const auto& m : maxhost::test::outletMessages())
        {
            if (m.object != x)
                continue;
            // Builds one string per message, such as "3:float f3.000000". The f before floats and
            // the quotes around symbols keep the long 3, the float 3.0 and a symbol named 3 apart.
            std::string t = std::to_string (m.outlet) + ":" + m.selector;
            for (const t_atom& a : m.atoms)
            {
                t += " ";
                if (a.a_type == A_LONG)
                    t += std::to_string (a.a_w.w_long);
                else if (a.a_type == A_FLOAT)
                    t += "f" + std::to_string (a.a_w.w_float);
                else if (a.a_type == A_SYM)
                    t += "'" + std::string (a.a_w.w_sym->s_name) + "'";
            }
            out.push_back (t);
        }
        return out;
    }

    t_object* x = nullptr;
};

TEST_F (Max4Layer, ClassTakesTheFileNameAndInletsStandNewestLeft)
{
    EXPECT_STREQ (object_classname (x)->s_name, "max4probe~");
    // The probe makes its message inlets first and its two signal inlets last, and newer ones
    // stand further left. So 0 and 1 are signals, 2 is the untyped inlet, 3 the list inlet and 4
    // the freq inlet. Outlets follow the same rule: signals at 0 and 1, int at 2, general at 3.
    EXPECT_EQ (maxhost::getInletCount (x), 5);
    EXPECT_EQ (maxhost::getOutletCount (x), 4);
    EXPECT_TRUE (maxhost::isSignalInlet (x, 1));
    EXPECT_FALSE (maxhost::isSignalInlet (x, 2));
    EXPECT_TRUE (maxhost::isSignalOutlet (x, 0));
    EXPECT_TRUE (maxhost::isSignalOutlet (x, 1));
    EXPECT_FALSE (maxhost::isSignalOutlet (x, 2));
    EXPECT_EQ (maxhost::test::assist (x, 1, 0), "in");
}

TEST_F (Max4Layer, MessagesAreConvertedAndTypedInletsRename)
{
    struct Case
    {
        long inlet;
        const char* text;
        const char* expected; // "" = refused with an error
    };
    // Inlet 0 dispatches by selector: for "typed 2 3.75" the float parameter gets 2.0, the long
    // parameter cuts 3.75 to 3 and the missing symbol becomes empty. A plain 3 reaches the float
    // method, as the probe registers none for ints. Inlets 3 and 4 turn numbers into their own
    // selector and refuse foreign ones, and inlet 5 does not exist.
    const Case cases[] = {
        { 0, "typed 1.5 3 abc", "3:list f1.500000 3 'abc'" },
        { 0, "typed 1.5 3", "3:list f1.500000 3 ''" },
        { 0, "typed 2 3.75", "3:list f2.000000 3 ''" },
        { 0, "3", "3:float f3.000000" },
        { 0, "bang", "2:int 7" },
        { 1, "list 1 x", "3:list 1 'x'" },
        { 2, "freq 9", "3:freq 9" },
        { 3, "2.5", "3:list f2.500000" },
        { 3, "4", "3:list 4" },
        { 3, "1 2", "3:list 1 2" },
        { 3, "freq 4", "" },
        { 3, "bang", "" },
        { 4, "1 2", "3:freq 1 2" },
        { 4, "6", "3:freq 6" },
        { 4, "freq 3 y", "3:freq 3 'y'" },
        { 4, "list 5", "3:freq 5" },
        { 4, "typed 1 2", "" },
        { 5, "1", "" },
    };
    for (const Case& c : cases)
    {
        maxhost::test::clearRecords();
        const bool ok = maxhost::sendText (x, c.inlet, c.text);
        const auto r = reports();
        if (c.expected[0] == '\0')
        {
            EXPECT_FALSE (ok) << c.text;
            EXPECT_TRUE (r.empty()) << c.text;
            // A refusal must be reported exactly once, with nothing reaching the outlets.
            EXPECT_EQ (maxhost::test::consoleTexts (ConsoleLine::Error).size(), 1u) << c.text;
        }
        else
        {
            ASSERT_EQ (r.size(), 1u) << c.text;
            EXPECT_EQ (r[0], c.expected) << c.inlet << " " << c.text;
        }
    }
}

TEST_F (Max4Layer, DoublesAreRoundedToFloat)
{
    t_atom a;
    atom_setfloat (&a, 0.1);
    maxhost::sendMessage (x, 0, gensym ("list"), 1, &a);
    const auto m = maxhost::test::outletMessages();
    ASSERT_EQ (m.size(), 1u);
    // 0.1 has no exact float form, so the result is the rounded value widened back to double,
    // which differs from 0.1 itself.
    EXPECT_EQ (m[0].atoms[0].a_w.w_float, static_cast<double> (0.1f));
}

TEST_F (Max4Layer, FloatPerformAtEveryVectorSize)
{
    for (long vs : { 1L, 64L, 4096L })
    {
        // Each size starts on a reset host, so the search path and the object have to be set up
        // again before the size is chosen.
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::addSearchPath (MAX4_TEST_EXTERNALS);
        x = maxhost::createObject ("max4probe~");
        ASSERT_NE (x, nullptr);
        ASSERT_TRUE (maxhost::setVectorSize (vs));
        // Three full vectors and a remainder: 197 frames at size 64. The run therefore does not
        // end on a vector boundary for the larger sizes, and the capture may be longer than the
        // input.
        const long n = 3 * vs + 5;
        std::vector<double> a (static_cast<size_t> (n)), b (a.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Steps of 1/8 and 1/4 in a small range are exact in float, so the results can be
            // compared without a tolerance.
            a[i] = static_cast<double> (i % 17) / 8.0 - 1.0;
            b[i] = static_cast<double> (i % 5) / 4.0;
        }
        maxhost::test::setSignalInput (x, 0, a);
        maxhost::test::setSignalInput (x, 1, b);
        maxhost::test::captureSignal (x, 0);
        maxhost::test::captureSignal (x, 1);
        ASSERT_TRUE (maxhost::test::run (n));
        const auto o1 = maxhost::test::capturedSignal (x, 0);
        const auto o2 = maxhost::test::capturedSignal (x, 1);
        ASSERT_GE (o1.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_EQ (o1[i], 2.0 * a[i] + b[i]) << vs << " " << i; // exact in float
            ASSERT_EQ (o2[i], b[i] - a[i]) << vs << " " << i;
        }
        maxhost::test::clearRecords();
        maxhost::sendText (x, 0, "state");
        // The 1 says that the last dsp call saw four different signal vectors; the second number
        // is the vector size it was given.
        EXPECT_EQ (reports(), std::vector<std::string> { "3:state 1 " + std::to_string (vs) });
    }
}

TEST_F (Max4Layer, DisabledObjectIsSilent)
{
    maxhost::test::setSignalInput (x, 0, std::vector<double> (128, 0.5));
    maxhost::test::captureSignal (x, 0);
    // The probe's perform routine reads this flag and writes zeros. Otherwise an input of 0.5
    // would give 1.0 on this outlet.
    reinterpret_cast<t_pxobject*> (x)->z_disabled = 1;
    ASSERT_TRUE (maxhost::test::run (128));
    for (double v : maxhost::test::capturedSignal (x, 0))
        ASSERT_EQ (v, 0.0);
}

TEST_F (Max4Layer, WrongPerformReturnIsOneErrorAndSilence)
{
    // Makes the perform routine return w + 6 instead of w + 7, which breaks the chain's pointer
    // arithmetic.
    maxhost::sendText (x, 0, "wrong 1");
    maxhost::test::setSignalInput (x, 0, std::vector<double> (640, 0.5));
    maxhost::test::captureSignal (x, 0);
    ASSERT_TRUE (maxhost::test::run (640));
    for (double v : maxhost::test::capturedSignal (x, 0))
        ASSERT_EQ (v, 0.0);
    const auto e = maxhost::test::consoleTexts (ConsoleLine::Error);
    // The run covers many vectors, yet the error must come once, not once per vector.
    ASSERT_EQ (e.size(), 1u);
    EXPECT_NE (e[0].find ("perform routine"), std::string::npos);
}

TEST_F (Max4Layer, ConsoleKeepsBytesAndMemoryCallsBehave)
{
    maxhost::sendText (x, 0, "bytes");
    // The bytes A5 and 8E are not valid UTF-8 on their own, so this passes only if the console
    // keeps them unconverted.
    EXPECT_EQ (maxhost::test::consoleTexts (ConsoleLine::Post),
               std::vector<std::string> { "\xA5probe: caf\x8E 1" });
    EXPECT_EQ (maxhost::test::consoleTexts (ConsoleLine::Error),
               std::vector<std::string> { "\xA5probe: caf\x8E 2" });
    maxhost::setSampleRate (48000.0);
    maxhost::sendText (x, 0, "info");
    // Sample rate, vector size, the memory result 7 = 1 + 2 + 4 for three separate checks, and 1
    // for a zeroed block.
    EXPECT_EQ (reports(), std::vector<std::string> { "3:info f48000.000000 64 7 1" });
}

TEST_F (Max4Layer, SymbolArgumentClassWithoutSignals)
{
    for (const char* box : { "max4probesym hello", "max4probesym" })
    {
        maxhost::test::clearRecords();
        t_object* y = maxhost::createObject (box);
        ASSERT_NE (y, nullptr) << box;
        EXPECT_EQ (maxhost::getInletCount (y), 1);
        maxhost::sendText (y, 0, "name");
        const auto m = maxhost::test::outletMessages();
        ASSERT_EQ (m.size(), 1u);
        EXPECT_EQ (m[0].selector, "list");
        // The class name is 12 characters long, so box[12] is the blank before an argument or the
        // terminator when there is none.
        EXPECT_STREQ (m[0].atoms[0].a_w.w_sym->s_name, box[12] == ' ' ? "hello" : "");
        object_free (y);
    }
    // A number does not fit the symbol parameter, so no object is made.
    EXPECT_EQ (maxhost::createObject ("max4probesym 3"), nullptr);
}

TEST_F (Max4Layer, DeferLowAndSymbolSlotsAreTheHosts)
{
    maxhost::sendText (x, 0, "later 1 2.5 z");
    // Nothing may arrive before the queue runs, which shows that the call was really put off.
    EXPECT_TRUE (reports().empty());
    maxhost::runUntilIdle();
    EXPECT_EQ (reports(), std::vector<std::string> { "3:later 1 f2.500000 'z'" });
    maxhost::test::clearRecords();
    // The slot holds a plain number posing as a pointer, to be compared and never followed. Host
    // and external see the same symbol, so the value crosses over.
    gensym ("max4_slot")->s_thing = reinterpret_cast<t_object*> (static_cast<intptr_t> (64));
    maxhost::sendText (x, 0, "thing max4_slot");
    EXPECT_EQ (reports(), std::vector<std::string> { "3:thing 64" });
    // The symbol outlives this test, so the false pointer must not stay behind.
    gensym ("max4_slot")->s_thing = nullptr;
}
} // namespace
