// The filter descriptions of the control's filter messages: the six forms in
// order, chosen by atom types, the clamps and the power-ratio forms.

#include "externals/orvelverbcontrol/OrvelVerbControlShelfParse.h"

#include "max/OrvelMaxSymbols.h"
#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace
{
// Feeds message texts, turned into atoms by the host's parser, to parseHLShelfParameters and
// checks both its return value and the record it edits in place. A table covers the accepted
// forms, the clamps and the refusals; two further tests cover numbers that are not finite and an
// empty atom list. Each test starts from a known record, so the fields a form does not name can be
// checked as unchanged.
struct Case
{
    // Also becomes the test's name at the instantiation below, so it must be unique and hold only
    // characters googletest accepts there: no spaces or dashes.
    const char* name;
    const char* atoms; // message-box text
    // The expected return value. In the false rows the six numbers are the starting ones: a failed
    // parse must not touch the record.
    bool parsed;
    float G0, Gl, Gm, Gh, fl, fh; // the record afterwards (from 1 2 3 4 500 6000)
};

/** A row prints as its name (in test lists and failures). */
void PrintTo (const Case& row, std::ostream* os) { *os << row.name; }

// Power-ratio values: 10 log10 v with Python's math.log10 (0.5 -> -3.0103,
// 2^-23 -> -69.2369, 2 -> 3.0103, 1e-9 floored at 2^-23 -> -69.2369).
const Case kCases[] = {
    { "HlshelfKeywordSixNumbers", "hlshelf -1 -2 -3 -4 100 9000", true, -1, -2, -3, -4, 100, 9000 },
    { "ParamsKeywordIntegersAndFloats", "params 1.5 2 3 4 300 7000.5 extra", true, 1.5f, 2, 3, 4, 300, 7000.5f },
    { "GainsWithSixNumbersFails", "gains 1 1 1 1 100 100", false, 1, 2, 3, 4, 500, 6000 },
    { "BareSixNumbers", "0 0 0 0 250 4000", true, 0, 0, 0, 0, 250, 4000 },
    { "BareSevenNumbersUsesSix", "5 6 7 8 900 9000 42", true, 5, 6, 7, 8, 900, 9000 },
    { "GainsFourNumbers", "gains -6 1 2 3", true, -6, 1, 2, 3, 500, 6000 },
    { "FreqsWithFourNumbersFails", "freqs 1 2 3 4", false, 1, 2, 3, 4, 500, 6000 },
    { "FreqsTwoNumbers", "freqs 100 9000", true, 1, 2, 3, 4, 100, 9000 },
    { "KeywordTwoNumbersAsksForFreqs", "G0 -6 3", false, 1, 2, 3, 4, 500, 6000 },
    { "G0InDb", "G0 -6", true, -6, 2, 3, 4, 500, 6000 },
    { "GhInDb", "Gh 7.5", true, 1, 2, 3, 7.5f, 500, 6000 },
    { "FlInHz", "fl 300", true, 1, 2, 3, 4, 300, 6000 },
    { "FhInHz", "fh 12000", true, 1, 2, 3, 4, 500, 12000 },
    { "G0ClampedHigh", "G0 50", true, 30, 2, 3, 4, 500, 6000 },
    { "G0ClampedLow", "G0 -500", true, -200, 2, 3, 4, 500, 6000 },
    { "GmClampedLow", "Gm -50", true, 1, 2, -30, 4, 500, 6000 },
    { "FrequenciesClamped", "freqs 1 30000", true, 1, 2, 3, 4, 20, 20000 },
    { "SixNumbersClamped", "300 40 -40 0 5 1e6", true, 30, 30, -30, 0, 20, 20000 },
    { "g0HalfPower", "g0 0.5", true, -3.0103f, 2, 3, 4, 500, 6000 },
    { "g0ZeroFloored", "g0 0", true, -69.2369f, 2, 3, 4, 500, 6000 },
    { "g0TinyFloored", "g0 1e-9", true, -69.2369f, 2, 3, 4, 500, 6000 },
    { "g0NegativeFloored", "g0 -1", true, -69.2369f, 2, 3, 4, 500, 6000 },
    { "glDoublePower", "gl 2", true, 1, 3.0103f, 3, 4, 500, 6000 },
    { "ghZeroClampedToBandFloor", "gh 0", true, 1, 2, 3, -30, 500, 6000 },
    { "UnknownKeywordFails", "width 5", false, 1, 2, 3, 4, 500, 6000 },
    { "SymbolValueFails", "G0 foo", false, 1, 2, 3, 4, 500, 6000 },
    { "FiveNumbersFail", "1 2 3 4 5", false, 1, 2, 3, 4, 500, 6000 },
    { "OneSymbolFails", "hlshelf", false, 1, 2, 3, 4, 500, 6000 },
    { "OneNumberFails", "3", false, 1, 2, 3, 4, 500, 6000 },
};

// The TEST_F cases below share this set-up but have no row, so GetParam must not be called in
// them.
class ShelfParse : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        orvelmax_initsymbols();
    }
};

std::vector<t_atom> atomsOf (const std::string& text)
{
    const maxhost::ParsedAtoms parsed = maxhost::parseAtoms (text);
    EXPECT_TRUE (parsed.error.empty()) << text;
    return parsed.atoms;
}

// For the larger frequencies this amounts to equality: near 6000 neighbouring floats are already
// about 0.0005 apart.
constexpr float kTol = 1e-4f; // single-precision log10 of the expected values

TEST_P (ShelfParse, FormsAndClamps)
{
    const Case& c = GetParam();
    olv::HLShelfParameters record (1, 2, 3, 4, 500, 6000);
    const std::vector<t_atom> av = atomsOf (c.atoms);
    EXPECT_EQ (parseHLShelfParameters (record, static_cast<long> (av.size()), av.data()), c.parsed);
    EXPECT_NEAR (record.G0, c.G0, kTol);
    EXPECT_NEAR (record.Gl, c.Gl, kTol);
    EXPECT_NEAR (record.Gm, c.Gm, kTol);
    EXPECT_NEAR (record.Gh, c.Gh, kTol);
    EXPECT_NEAR (record.fl, c.fl, kTol);
    EXPECT_NEAR (record.fh, c.fh, kTol);
}

INSTANTIATE_TEST_SUITE_P (Table, ShelfParse, ::testing::ValuesIn (kCases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

// Numbers that are not finite fail the whole parse, in every form.
TEST_F (ShelfParse, NonFiniteNumbersFailAndLeaveTheRecord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The loop adds 1e300, which is finite as a double but beyond the float range of about 3.4e38,
    // so it must be refused as well.
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* text : { "hlshelf 0 0 0 0 250 X", "0 0 X 0 250 4000", "gains X 0 0 0", "freqs 100 X",
                              "G0 X", "g0 X", "fh X" })
        for (double bad : { nan, inf, -inf, 1e300 })
        {
            std::vector<t_atom> av = atomsOf (text);
            // X is parsed as a symbol and swapped for a float atom here. Left as a symbol it would
            // fail by its type, and the check on the value would go untested.
            for (t_atom& a : av)
                if (a.a_type == A_SYM && std::string (atom_getsym (&a)->s_name) == "X")
                    atom_setfloat (&a, bad);
            olv::HLShelfParameters record (1, 2, 3, 4, 500, 6000);
            EXPECT_FALSE (parseHLShelfParameters (record, static_cast<long> (av.size()), av.data()))
                << text << " with " << bad;
            // Compared exactly, because good numbers can come before the bad one: in the first
            // text five are valid, and none of them may have been stored.
            EXPECT_EQ (record, olv::HLShelfParameters (1, 2, 3, 4, 500, 6000)) << text;
        }
}

TEST_F (ShelfParse, NoAtomsFails)
{
    olv::HLShelfParameters record;
    // The pointer is null, so the count has to be tested before an atom is read.
    EXPECT_FALSE (parseHLShelfParameters (record, 0, nullptr));
    EXPECT_EQ (record, olv::HLShelfParameters());
}
} // namespace
