// The reverberator messages and attributes of orvelverb~.control, on the
// main thread: what each form posts, and what it moves in the panel (each
// panel report is one message on the left outlet). One table; each row on a
// fresh object, drained after every message.

#include "tests/externals/orvelverbcontrol/ControlPanelFixture.h"

#include "platform/maxhost/Host.h"

#include <cmath>
#include <set>
#include <limits>
#include <ostream>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Row
{
    const char* name;
    /** Messages separated by "|"; "@attr atoms" sets an attribute. An atom
        X stands for the float `special`. */
    const char* input;
    std::vector<std::string> errors;  ///< exact console error texts
    std::vector<std::string> reports; ///< panel reports, in order
    double special = 0.0;
    bool namesOnly = false; ///< compare the reports' names, not their values
};

/** A row prints as its name (in test lists and failures). */
void PrintTo (const Row& row, std::ostream* os) { *os << row.name; }

// Expected values: the clamps, defaults and forms of the message table; dB
// of power ratios by Python's math.log10 (0.5 -> -3.0103, 2^-23 -> -69.2369).
const Row kRows[] = {
    { "ReverbTr0", "reverb tr0 2", {}, { "tr0 2" } },
    { "AttributeTr0", "@tr0 2", {}, { "tr0 2" } },
    { "AttributeTr0Clamped", "@tr0 50", {}, { "tr0 30" } },
    { "AttributeTr0SymbolCountsAsZero", "@tr0 foo", {}, { "tr0 0.1" } },
    // (the host hands a float attribute's setter its atoms as floats)
    { "AttributeGainTwoAtoms", "@gain 1 2", { "invalid message : gain 1. 2. " }, {} },
    { "ReverbAirFloatRefused", "reverb air 1.", { "invalid message : roomairabsorption 1. " }, {} },
    { "ReverbAirOffThenOn", "reverb air 0|reverb air 1", {}, { "air 0", "air 1" } },
    { "ReverbInfinite", "reverb infinite 3", {}, { "infinite 1" } },
    { "ReverbOneAtom", "reverb tr0", { "invalid message : reverb tr0 " }, {} },
    { "ReverbBadKeyword", "reverb foo 2", { "invalid message : reverb foo 2 " }, {} },
    { "ReverbStartAndAirfreq", "reverb start 200|reverb airfreq 5000", {}, { "reverb start 200", "airfreq 5000" } },
    { "EarlyStart", "early start 10", {}, { "early start 10" } },
    { "EarlyFlIsAFilterChange", "early fl 300", {}, { "early 0 0 0 0 300 4000" } },
    { "EarlyDefaultBlockSilent", "early 0 0 0 0 250 4000", {}, {} },
    { "ClusterEnd", "cluster end 200", {}, { "cluster end 200" } },
    { "DirectG0Clamped", "direct G0 50", {}, { "direct 30 0 0 0 250 4000" } },
    { "DirectHalfPower", "direct g0 0.5", {}, { "direct -3.0103 0 0 0 250 4000" } },
    { "DirectZeroPowerFloored", "direct g0 0", {}, { "direct -69.2369 0 0 0 250 4000" } },
    { "DirectKeywordTwoNumbers", "direct G0 -6 3", { "invalid message : direct G0 -6 3 " }, {} },
    { "DirectG0", "direct G0 -6", {}, { "direct -6 0 0 0 250 4000" } },
    { "ClusterWidthRefused", "cluster width 5", { "invalid message : cluster width 5 " }, {} },
    { "GainsWithSixNumbers", "direct gains 1 2 3 4 5 6", { "invalid message : direct gains 1 2 3 4 5 6 " }, {} },
    { "GainsWithFourNumbers", "direct gains -6 1 2 3", {}, { "direct -6 1 2 3 250 4000" } },
    { "Freqs", "room freqs 100 9000", {}, { "room 0 0 0 0 100 9000" } },
    { "PartialFormsBuildOnTheRecord", "cluster G0 -3|cluster fh 9000", {},
      { "cluster -3 0 0 0 250 4000", "cluster -3 0 0 0 250 9000" } },
    { "RoomsizeIntegerRefused", "roomsize 2000", { "invalid message : roomsize 2000 " }, {} },
    { "RoomsizeDefaultSilent", "roomsize 2000.", {}, {} },
    { "RoomsizeEightTimes", "roomsize 1990.", {},
      { "early start", "early end", "early distr", "cluster start", "cluster end", "cluster distr", "reverb start",
        "modaldensity" },
      0.0, true },
    { "RoomsizeTwoAtoms", "roomsize 2000. 5", { "invalid message : room size 2000. 5 " }, {} },
    { "AttributeDirectThreeNumbersIgnored", "@direct 1 2 3", {}, {} },
    { "AttributeDirectBlock", "@direct -1 -2 -3 -4 100 10000", {}, { "direct -1 -2 -3 -4 100 10000" } },
    { "ReverbInfiniteFloatRefused", "reverb infinite 1.", { "invalid message : infinite 1. " }, {} },
    // The panel's reset reports the four blocks, then the eight values its
    // room-size step rewrites (moved and set back: reported, unchanged).
    { "ResetAtTheDefaults", "reset", {},
      { "direct 0 0 0 0 250 4000", "room 0 0 0 0 250 4000", "early 0 0 0 0 250 4000", "cluster 0 0 0 0 250 4000",
        "early start 22.22", "early end 39.71", "cluster start 42.47", "cluster end 105.64", "reverb start 95.37",
        "early distr 0.5", "cluster distr 0.5", "modaldensity 0.86" } },
    { "ResetAfterChanges", "reverb tr0 5|direct G0 -6|reset", {},
      { "tr0 5", "direct -6 0 0 0 250 4000",
        "direct 0 0 0 0 250 4000", "room 0 0 0 0 250 4000", "early 0 0 0 0 250 4000", "cluster 0 0 0 0 250 4000",
        "tr0 1.995", "early start 22.22", "early end 39.71", "cluster start 42.47", "cluster end 105.64",
        "reverb start 95.37", "early distr 0.5", "cluster distr 0.5", "modaldensity 0.86" } },
    // Numbers that are not finite are refused where they enter; nothing moves.
    { "ReverbNaN", "reverb tr0 X", { "invalid message : reverb tr0 nan " }, {}, kNaN },
    { "EarlyKeywordInf", "early start X", { "invalid message : early start inf " }, {}, kInf },
    { "ClusterKeywordMinusInf", "cluster distr X", { "invalid message : cluster distr -inf " }, {}, -kInf },
    { "DirectKeywordNaN", "direct G0 X", { "invalid message : direct G0 nan " }, {}, kNaN },
    { "BlockWithInf", "cluster 0 0 X 0 250 4000", { "invalid message : cluster 0 0 inf 0 250 4000 " }, {}, kInf },
    { "RoomsizeNaN", "roomsize X", { "invalid message : roomsize nan " }, {}, kNaN },
    { "AttributeTr0NaN", "@tr0 X", { "invalid message : tr0 nan " }, {}, kNaN },
    { "AttributeRolloffMinusInf", "@roomairrolloff X", { "invalid message : roomairabsorptionfrequency -inf " }, {},
      -kInf },
    { "AttributeDirectInfSilent", "@direct G0 X", {}, {}, kInf },
    { "AttributeDirectBlockNaNSilent", "@direct 0 0 0 0 X 4000", {}, {}, kNaN },
};

std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find (separator, start)) != std::string::npos; start = at + 1)
        parts.push_back (text.substr (start, at - start));
    parts.push_back (text.substr (start));
    return parts;
}

/** The outlet message of a panel report, in the reverberator's vocabulary:
    a float value carries "f", the two switches are integers. */
std::string echoOf (const std::string& report)
{
    const std::vector<std::string> words = split (report, ' ');
    static const std::set<std::string> bands = { "direct", "room", "early", "cluster" };
    std::string out;
    size_t firstValue = 1;
    if (bands.count (words[0]) != 0 && words.size() == 7)
        out = words[0];
    else if (words[0] == "early" || words[0] == "cluster" || words[0] == "reverb")
    {
        out = words[0] + " " + words[1];
        firstValue = 2;
    }
    else
        out = "reverb " + words[0];
    const bool integer = words[0] == "air" || words[0] == "infinite";
    for (size_t i = firstValue; i < words.size(); ++i)
        out += " " + words[i] + (integer ? "" : "f");
    return out;
}

class ControlMessages : public ControlPanelTest, public ::testing::WithParamInterface<Row>
{
protected:
    /** Sends one message (or sets one attribute) given as text. */
    void apply (t_orvelverb_control* x, const std::string& text, double special)
    {
        const bool attribute = ! text.empty() && text[0] == '@';
        maxhost::ParsedAtoms parsed = maxhost::parseAtoms (attribute ? text.substr (1) : text);
        ASSERT_TRUE (parsed.error.empty()) << text;
        std::vector<t_atom>& av = parsed.atoms;
        for (t_atom& a : av)
            if (a.a_type == A_SYM && std::string (a.a_w.w_sym->s_name) == "X")
                atom_setfloat (&a, special);
        ASSERT_FALSE (av.empty());
        t_symbol* selector = atom_getsym (av.data());
        if (attribute)
            object_attr_setvalueof (ob (x), selector, static_cast<long> (av.size() - 1), av.data() + 1);
        else
            maxhost::sendMessage (ob (x), 0, selector, static_cast<long> (av.size() - 1), av.data() + 1);
    }
};

TEST_P (ControlMessages, PostsAndMovesThePanel)
{
    const Row& row = GetParam();
    t_orvelverb_control* x = make();
    for (const std::string& message : split (row.input, '|'))
    {
        apply (x, message, row.special);
        maxhost::runUntilIdle();
    }
    EXPECT_EQ (errors(), row.errors);
    EXPECT_TRUE (bugs().empty());
    std::vector<std::string> got = reported();
    if (row.namesOnly)
        for (std::string& r : got)
            r = r.substr (0, r.find_last_of (' '));
    EXPECT_EQ (got, row.reports);

    // Each report leaves the left outlet once.
    if (! row.namesOnly)
    {
        std::vector<std::string> echoes;
        for (const std::string& r : row.reports)
            echoes.push_back (echoOf (r));
        EXPECT_EQ (outletTexts (x), echoes);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ControlMessages, ::testing::ValuesIn (kRows),
                          [] (const ::testing::TestParamInfo<Row>& info) { return std::string (info.param.name); });

class ControlMessagesMore : public ControlPanelTest
{
};

// bang: the panel's whole state once, in the listener's order, at the defaults.
TEST_F (ControlMessagesMore, BangSendsTheWholeStateInOrder)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "bang");
    maxhost::runUntilIdle();
    const std::vector<std::string> expected = {
        "source 1", "source 2",
        "direct 0 0 0 0 250 4000", "room 0 0 0 0 250 4000", "early 0 0 0 0 250 4000", "cluster 0 0 0 0 250 4000",
        "gain 0", "tr0 1.995", "trl 1", "trm 1", "trh 0.5", "fl 250", "fh 8000",
        "early start 22.22", "early end 39.71", "early distr 0.5", "early shape 0.5", "early width 30",
        "cluster start 42.47", "cluster end 105.64", "cluster distr 0.5", "reverb start 95.37",
        "modaldensity 0.86", "air 1", "infinite 0", "airfreq 10000",
        "speakers", "viewer",
    };
    EXPECT_EQ (reported(), expected);
    EXPECT_TRUE (errors().empty());
}

// The message and the attribute of one name do the same thing, and the work
// record follows the accepted descriptions only.
TEST_F (ControlMessagesMore, FilterWorkRecordAndAttributeFollowAcceptedForms)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "early gains -6 1 2 3");
    maxhost::sendText (ob (x), 0, "early gains 1 1");
    maxhost::runUntilIdle();
    EXPECT_EQ (x->earlyParameters, olv::HLShelfParameters (-6, 1, 2, 3, 250, 4000));
    const float expected[6] = { -6, 1, 2, 3, 250, 4000 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (x->early[i], expected[i]) << i;
    EXPECT_EQ (x->panel->getEarlyFilter(), olv::HLShelfParameters (-6, 1, 2, 3, 250, 4000));
    EXPECT_EQ (errors(), std::vector<std::string> ({ "invalid message : early gains 1 1 " }));
}

// The direct and room handlers notify modified on top of what the listener
// notifies for the report; early and cluster leave it to the listener.
TEST_F (ControlMessagesMore, DirectAndRoomNotifyModified)
{
    t_orvelverb_control* x = make();
    const auto notesFor = [this, x] (const char* message) {
        maxhost::test::clearRecords();
        reported().clear();
        maxhost::sendText (ob (x), 0, message);
        maxhost::runUntilIdle();
        EXPECT_EQ (reported().size(), 1u) << message;
        int n = 0;
        for (const auto& note : maxhost::test::notifications())
            n += note.object == ob (x) && note.message == "modified" ? 1 : 0;
        return n;
    };
    const int direct = notesFor ("direct G0 -1");
    const int room = notesFor ("room G0 -1");
    const int early = notesFor ("early G0 -1");
    const int cluster = notesFor ("cluster G0 -1");
    EXPECT_EQ (direct, early + 1);
    EXPECT_EQ (room, cluster + 1);
}

TEST_F (ControlMessagesMore, UnknownRoutedNameIsABug)
{
    t_orvelverb_control* x = make();
    orvelverb_control_defer_msg (x, gensym ("nonsense"), 0, nullptr);
    maxhost::runUntilIdle();
    EXPECT_EQ (bugs(), std::vector<std::string> ({ "unknown orvelverb_control_defer_msg nonsense" }));
    EXPECT_TRUE (reported().empty());
}
} // namespace
