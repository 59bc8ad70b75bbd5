// Atom texts, patterns and the error-with-atoms posts.
#include "GlueConsole.h"

#include "max/OrvelMaxAtoms.h"

#include <clocale>
#include <vector>

namespace
{
// One list of atoms with its two renderings: valueText is the JSON-like form with quotes and
// brackets, plainText the console form with a space after each atom.
struct TextCase
{
    const char* name;
    std::vector<t_atom> atoms;
    const char* valueText;
    const char* plainText;
};
} // namespace

class MaxAtomTexts : public GlueConsoleTest
{
};

// Brackets appear from two atoms on. A closing bracket has a space before it after a number but
// not after a symbol, so the expected texts differ: "[ 1, 2 ]" against "[ 7, \"on\"]".
TEST_F (MaxAtomTexts, ValueAndPlainTexts)
{
    // Integers are cut to 32 bits: 2^32 + 1 keeps its low word, 1, and 2^31 sets the sign bit and
    // reads as -2147483648. Floats have six decimals in the value text, while the plain text drops
    // trailing zeros but keeps the point, as in "3. ".
    const TextCase cases[] = {
        { "empty", {}, "", "" },
        { "two integers", { longAtom (1), longAtom (2) }, "[ 1, 2 ]", "1 2 " },
        { "integer float symbol", { longAtom (1), floatAtom (2.5), symAtom ("on") }, "[ 1, 2.500000, \"on\"]",
          "1 2.5 on " },
        { "one symbol with a quote", { symAtom ("a\"b") }, "\"a\\\"b\"", "a\"b " },
        { "backslash and control", { symAtom ("c\\d\ne") }, "\"c\\\\d\\ne\"", "c\\d\ne " },
        { "float 0.1 at single precision", { floatAtom (0.1) }, "0.100000", "0.1 " },
        { "float 3 keeps its point", { floatAtom (3.0) }, "3.000000", "3. " },
        { "integer and symbol", { longAtom (7), symAtom ("on") }, "[ 7, \"on\"]", "7 on " },
        { "2^32 + 1 is 1", { longAtom ((t_atom_long (1) << 32) + 1) }, "1", "1 " },
        { "2^31 wraps negative", { longAtom (t_atom_long (1) << 31) }, "-2147483648", "-2147483648 " },
        { "single precision of 1/3", { floatAtom (1.0 / 3.0) }, "0.333333", "0.333333 " },
        { "two symbols", { symAtom ("a"), symAtom ("b") }, "[ \"a\", \"b\"]", "a b " },
    };
    for (const TextCase& c : cases)
    {
        const long n = static_cast<long> (c.atoms.size());
        // An empty list is passed as a null pointer with count 0, which both functions must
        // accept.
        const t_atom* av = c.atoms.empty() ? nullptr : c.atoms.data();
        EXPECT_EQ (orvelmax_atomstovaluetext (n, av), c.valueText) << c.name;
        EXPECT_EQ (orvelmax_atomstotext (n, av), c.plainText) << c.name;
    }
}

// The separator depends on the position, not on what the next atom writes. An unknown atom at the
// end therefore leaves "[ 1, ]", while one in the middle leaves no trace.
TEST_F (MaxAtomTexts, UnknownTagsAddNothing)
{
    t_atom obj;
    // The tag alone decides, so the object pointer can be null.
    atom_setobj (&obj, nullptr);
    const std::vector<t_atom> atoms { longAtom (1), obj, longAtom (2) };
    EXPECT_EQ (orvelmax_atomstovaluetext (3, atoms.data()), "[ 1, 2 ]");
    EXPECT_EQ (orvelmax_atomstotext (3, atoms.data()), "1 2 ");
    const std::vector<t_atom> last { longAtom (1), obj };
    EXPECT_EQ (orvelmax_atomstovaluetext (2, last.data()), "[ 1, ]");
    EXPECT_EQ (orvelmax_atomstovaluetext (1, &obj), "");
}

TEST_F (MaxAtomTexts, TextsUseTheCLocale)
{
    const char* old = std::setlocale (LC_ALL, nullptr);
    // Copied, because the returned string may be overwritten by the next setlocale call.
    const std::string saved = old != nullptr ? old : "C";
    // A failed setlocale changes nothing, so the skip needs no restore. With the German locale the
    // C library would print 2,5.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    const t_atom a = floatAtom (2.5);
    EXPECT_EQ (orvelmax_atomstovaluetext (1, &a), "2.500000");
    EXPECT_EQ (orvelmax_atomstotext (1, &a), "2.5 ");
    EXPECT_EQ (orvelmax_tostring (1.5f), "1.5");
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale (LC_ALL, saved.c_str());
}

TEST_F (MaxAtomTexts, NumberTextsOfTheOutputStream)
{
    // Above the largest signed 32 bit integer, 2147483647, so a signed conversion would turn it
    // negative.
    EXPECT_EQ (orvelmax_tostring (static_cast<uint32_t> (4000000000u)), "4000000000");
    EXPECT_EQ (orvelmax_tostring (static_cast<int32_t> (-12)), "-12");
    EXPECT_EQ (orvelmax_tostring (0.5f), "0.5");
    // The stream default of six significant digits applies: 1234567 is rounded to 1.23457e+06,
    // while 100 needs no exponent.
    EXPECT_EQ (orvelmax_tostring (1234567.0f), "1.23457e+06");
    EXPECT_EQ (orvelmax_tostring (100.0f), "100");
}

namespace
{
// A pattern has one letter per atom. With exact set the counts must be equal; without it, extra
// atoms at the end are ignored.
struct PatternCase
{
    const char* pattern;
    std::vector<t_atom> atoms;
    bool exact;
    bool expected;
};
} // namespace

// s takes a symbol, i and l an integer, f a float and n either kind of number. Nothing is
// converted: f refuses the integer 1 and i refuses 1.0. An unknown letter such as x matches
// nothing, and too few atoms fail even without exact.
TEST_F (MaxAtomTexts, CheckAtoms)
{
    const PatternCase cases[] = {
        { "ss", { symAtom ("a"), symAtom ("b"), symAtom ("c") }, false, true },
        { "ss", { symAtom ("a"), symAtom ("b"), symAtom ("c") }, true, false },
        { "n", { longAtom (1) }, true, true },
        { "n", { floatAtom (1.5) }, true, true },
        { "n", { symAtom ("a") }, true, false },
        { "x", { longAtom (1) }, false, false },
        { "", {}, true, true },
        { "", { longAtom (1) }, true, false },
        { "", { longAtom (1) }, false, true },
        { "il", { longAtom (1), longAtom (2) }, true, true },
        { "f", { longAtom (1) }, true, false },
        { "i", { floatAtom (1.0) }, true, false },
        { "nnn", { longAtom (1), floatAtom (2) }, false, false },
        { "sn", { symAtom ("xyz"), floatAtom (2), symAtom ("ignored") }, false, true },
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ (orvelmax_checkatoms (c.pattern, c.atoms.empty() ? nullptr : c.atoms.data(),
                                        static_cast<long> (c.atoms.size()), c.exact),
                   c.expected)
            << "pattern \"" << c.pattern << "\" with " << c.atoms.size() << " atoms, exact " << c.exact;
}

// The error text is the message, a space and the atoms, so a message without atoms still ends in a
// space. The post puts " : " between name and atoms itself.
TEST_F (MaxAtomTexts, ErrorWithAtomsQuotesThem)
{
    const t_atom three = longAtom (3);
    orvelmax_errorwithatoms (nullptr, 1, &three, "invalid message : dump");
    orvelmax_errorwithatoms (nullptr, 0, nullptr, "invalid message : reset");
    const std::vector<t_atom> two { symAtom ("a"), symAtom ("b") };
    orvelmax_postwithatoms (nullptr, 2, two.data(), "name");
    EXPECT_EQ (errors(), (std::vector<std::string> { "invalid message : dump 3 ", "invalid message : reset " }));
    EXPECT_EQ (texts (maxhost::test::ConsoleLine::Post), (std::vector<std::string> { "name : a b " }));
}

TEST_F (MaxAtomTexts, ErrorNames)
{
    EXPECT_STREQ (orvelmax_errorname (MAX_ERR_GENERIC), "MAX_ERR_GENERIC");
    EXPECT_STREQ (orvelmax_errorname (MAX_ERR_INVALID_PTR), "MAX_ERR_INVALID_PTR");
    EXPECT_STREQ (orvelmax_errorname (MAX_ERR_DUPLICATE), "MAX_ERR_DUPLICATE");
    EXPECT_STREQ (orvelmax_errorname (MAX_ERR_OUT_OF_MEM), "MAX_ERR_OUT_OF_MEM");
    EXPECT_STREQ (orvelmax_errorname (-17), "unknown MAX_ERR");
    // MAX_ERR_NONE is no error and has no name here, so it gets the same text as an unknown code.
    EXPECT_STREQ (orvelmax_errorname (MAX_ERR_NONE), "unknown MAX_ERR");
}
