/*
 * Gives each test derived from the fixture a reset host, a console without echo and the glue's
 * start-up already run, and resets the host again afterwards. The reset must come before
 * orvelmax_init, which would otherwise run on a used host.
 */
#pragma once
// A fresh host for glue tests that need the console but no external.

#include "max/OrvelMaxSymbols.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GlueConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        orvelmax_init();
    }
    void TearDown() override { maxhost::test::reset(); }

    static std::vector<std::string> texts (maxhost::test::ConsoleLine::Kind kind)
    {
        return maxhost::test::consoleTexts (kind);
    }
    static std::vector<std::string> errors() { return texts (maxhost::test::ConsoleLine::Error); }
    static std::vector<std::string> warnings() { return texts (maxhost::test::ConsoleLine::Warning); }
};

inline t_atom longAtom (t_atom_long v)
{
    t_atom a;
    atom_setlong (&a, v);
    return a;
}
inline t_atom floatAtom (double v)
{
    t_atom a;
    atom_setfloat (&a, v);
    return a;
}
// gensym gives one shared symbol per word, so atoms made from equal texts hold the same pointer.
inline t_atom symAtom (const char* s)
{
    t_atom a;
    atom_setsym (&a, gensym (s));
    return a;
}
