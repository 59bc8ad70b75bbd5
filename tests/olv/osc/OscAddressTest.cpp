// Addresses, the wildcard matcher and message-to-handler matching.

#include "dsp/osc/OscAddress.h"
#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using olv::OscAddress;
using olv::OscPatternAddress;

// Tests append the refused address to this and compare the whole message, so the spaces around the
// colon count.
const std::string kForbidden = "OSC format error: encountered characters not allowed in address string : ";

//==============================================================================
struct NormaliseCase
{
    const char* name;
    const char* input;
    // Expected getText() result, which can keep slashes that the parts do not show.
    const char* text;
    std::vector<std::string> parts;
};

// A missing leading slash is added and at most one trailing slash is dropped. Doubled slashes stay
// in the text but yield no empty parts: "//a//b/" becomes "//a//b" with parts a and b, and "/a//"
// becomes "/a/" with the single part a.
const NormaliseCase kNormaliseCases[] = {
    { "Empty", "", "/", {} },
    { "Root", "/", "/", {} },
    { "NoLeadingSlash", "abc", "/abc", { "abc" } },
    { "TrailingSlashRemoved", "/a/b/", "/a/b", { "a", "b" } },
    { "DoubledSlashesKeptInText", "//a//b/", "//a//b", { "a", "b" } },
    { "OnlyOneTrailingSlashRemoved", "/a//", "/a/", { "a" } },
    { "Plain", "/source/3/xyz", "/source/3/xyz", { "source", "3", "xyz" } },
};

// No row holds a wildcard character, so handler and pattern addresses must agree on text and
// parts, and the wildcard flag must stay false.
TEST (OscAddress, NormalisesTextAndSplitsParts)
{
    for (const auto& c : kNormaliseCases)
    {
        SCOPED_TRACE (c.name);
        const OscAddress handler (c.input);
        const OscPatternAddress pattern (c.input);

        EXPECT_EQ (handler.getText(), c.text);
        EXPECT_EQ (handler.getParts(), c.parts);
        EXPECT_EQ (pattern.getText(), c.text);
        EXPECT_EQ (pattern.getParts(), c.parts);
        EXPECT_FALSE (pattern.hasWildcards());
    }
}

//==============================================================================
struct CharacterCase
{
    const char* name;
    // A std::string and not a char pointer, because the ZeroByte row carries a zero in the middle
    // and needs its explicit length of 4.
    std::string input;
    bool handlerAccepts;
    bool patternAccepts;
};

// The two columns differ only for wildcard characters and the comma, which patterns accept and
// handlers refuse. The tilde, 0x7e, is the last code accepted by both; 0x7f and the bytes above it
// are refused, as are tab, space and the zero byte.
const CharacterCase kCharacterCases[] = {
    { "Space", "/a b", false, false },
    { "Hash", "/a#b", false, false },
    { "Star", "/a*b", false, true },
    { "Question", "/a?", false, true },
    { "Brackets", "/[ab]", false, true },
    { "Braces", "/{a,b}", false, true },
    { "Comma", "/a,b", false, true },
    { "Tilde", "/a~b", true, true },
    { "Tab", "/a\tb", false, false },
    { "Delete", "/a\x7f", false, false },
    { "NonAscii", "/caf\xc3\xa9", false, false },
    { "ZeroByte", std::string ("/a\0b", 4), false, false },
    { "SpaceWithoutLeadingSlash", "a b", false, false },
};

TEST (OscAddress, CharacterRulesOfHandlersAndPatterns)
{
    for (const auto& c : kCharacterCases)
    {
        SCOPED_TRACE (c.name);
        // The message quotes the address after the leading slash has been added, so "a b" is
        // reported as "/a b".
        auto expectedText = kForbidden + (c.input.empty() || c.input[0] != '/' ? "/" : "") + c.input;

        // The constructor call is passed as a callable so that it runs inside the try block or
        // EXPECT_NO_THROW; an address built at the call site would throw before either could catch
        // it.
        auto check = [&] (auto build, bool accepts)
        {
            if (accepts)
            {
                EXPECT_NO_THROW (build());
                return;
            }

            try
            {
                build();
                ADD_FAILURE() << "accepted " << c.input;
            }
            catch (const olv::Exception& e)
            {
                EXPECT_EQ (e.getMessage(), expectedText);
            }
        };

        check ([&] { OscAddress a (c.input); }, c.handlerAccepts);
        check ([&] { OscPatternAddress a (c.input); }, c.patternAccepts);
    }
}

// The flag looks at single characters, not at whether they form a valid pattern: a lone closing
// bracket or brace sets it, a comma does not.
TEST (OscAddress, WildcardFlagFollowsTheText)
{
    for (const char* text : { "/a*", "/a?", "/{a}", "/[a]", "/a]", "/}" })
        EXPECT_TRUE (OscPatternAddress (text).hasWildcards()) << text;

    EXPECT_FALSE (OscPatternAddress ("/a,b").hasWildcards());
    EXPECT_FALSE (OscPatternAddress().hasWildcards());
    // A default-constructed pattern has empty text, unlike one built from "", which becomes "/". A
    // default handler address is "/" as well.
    EXPECT_TRUE (OscPatternAddress().getText().empty());
    EXPECT_EQ (OscAddress().getText(), "/");
}

//==============================================================================
struct PatternCase
{
    const char* name;
    const char* pattern;
    const char* target;
    bool matches;
};

// In "[a-c-e]" the second hyphen continues from c, so d is a member. In "[c-a]" the c counts
// before the range is seen to descend, so c matches and b does not. In "[!!]" the first bang
// negates and the second is the member. An empty set consumes nothing, negated or not. For
// "{a,ab}c" against "abc", taking a leaves "bc", which fails, so the matcher must go on to try ab.
// Characters inside braces are literal, including the star.
const PatternCase kPatternCases[] = {
    // Sets and the '-' rules.
    { "NegatedRangeOutside", "[!a-c]x", "dx", true },
    { "NegatedRangeInside", "[!a-c]x", "bx", false },
    { "TrailingHyphenIsMemberA", "[a-]", "a", true },
    { "TrailingHyphenIsMemberHyphen", "[a-]", "-", true },
    { "TrailingHyphenOther", "[a-]", "b", false },
    { "LoneHyphen", "[-]", "-", true },
    { "LeadingHyphenFails", "[-a]", "a", false },
    { "NegatedLeadingHyphenFails", "[!-a]", "b", false },
    { "RangeToCommaFails", "[a-,]", "a", false },
    { "RangeToBraceFails", "[a-{]", "a", false },
    { "RangeToCloseBraceFails", "[a-}]", "a", false },
    { "DescendingRangeAddsNothing", "[c-a]", "b", false },
    { "DescendingRangeKeepsFirst", "[c-a]", "c", true },
    { "ChainedRanges", "[a-c-e]", "d", true },
    { "ChainedRangesOutside", "[a-c-e]", "f", false },
    { "LaterBangIsMember", "[a!]", "!", true },
    { "DoubleBang", "[!!]", "!", false },
    { "DoubleBangOther", "[!!]", "a", true },
    { "UnclosedSetFails", "[ab", "a", false },
    { "HyphenAtPatternEndFails", "[a-", "a", false },
    { "EmptySetConsumesNothing", "a[]b", "ab", true },
    { "EmptyNegatedSetConsumesNothing", "a[!]b", "ab", true },
    { "EmptySetOnEmptyTarget", "[]", "", true },
    { "SetOnEmptyTarget", "[a]", "", false },
    { "NegatedSetOnEmptyTarget", "[!a]", "", false },
    { "BracketInsideSet", "[[]", "[", true },
    // Alternatives.
    { "GroupSecond", "{on,off}", "off", true },
    { "GroupFirst", "{on,off}", "on", true },
    { "GroupNone", "{on,off}", "of", false },
    { "GroupEmptyFirst", "{,a}", "", true },
    { "GroupEmptyFirstA", "{,a}", "a", true },
    { "GroupEmptyLast", "x{a,}", "x", true },
    { "GroupOnlyEmpty", "x{}y", "xy", true },
    { "GroupThenRest", "{a,ab}c", "abc", true },
    { "GroupPrefixThenRest", "{ab,a}bc", "abc", true },
    { "GroupIsLiteral", "{a*}", "abc", false },
    { "GroupLiteralStar", "{a*}", "a*", true },
    { "GroupUnclosedFails", "{a,b", "a", false },
    { "GroupThenStar", "{x,y}*", "yzz", true },
    // '?' and '*'.
    { "StarEmptyMiddle", "a*b", "ab", true },
    { "StarRun", "a*b", "axyb", true },
    { "StarNoEnd", "a*b", "axy", false },
    { "QuestionNeedsOne", "a?", "a", false },
    { "QuestionOne", "a?", "ab", true },
    { "StarAlone", "*", "", true },
    { "StarAtEnd", "a*", "a", true },
    { "StarsInside", "*a*", "bab", true },
    { "TwoStarsInside", "a**b", "ab", true },
    { "Literal", "gain", "gain", true },
    { "LiteralShorter", "gain", "gai", false },
    { "LiteralLonger", "gai", "gain", false },
    { "ClosingBracketLiteral", "a]", "a]", true },
    { "EmptyPatternEmptyTarget", "", "", true },
    { "EmptyPattern", "", "a", false },
};

// The pattern has to use up the whole target: "gai" against "gain" fails just as "gain" against
// "gai" does.
TEST (OscAddress, PatternPartsMatchWholeTargets)
{
    for (const auto& c : kPatternCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (olv::matchOscPattern (c.pattern, c.target), c.matches)
            << "pattern " << c.pattern << " target " << c.target;
    }
}

/** Reference: Python's fnmatch.fnmatchcase (fixtures/make-fnmatch-fixture.py). */
TEST (OscAddress, AgreesWithFnmatchOnRandomPatterns)
{
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/fnmatch_cases.txt");
    // Without the fixture the loop would run zero times and compare nothing; the row count at the
    // end catches an empty file in the same way.
    ASSERT_TRUE (in.good());

    std::string line;
    int rows = 0;

    while (std::getline (in, line))
    {
        std::istringstream fields (line);
        std::string pattern, target;
        int expected = 0;
        fields >> pattern >> target >> expected;

        // Fields are split at white space, so an empty target cannot be written as such and the
        // file uses "-" for it. A target that really is one hyphen therefore cannot be expressed
        // in the fixture.
        if (target == "-")
            target.clear();

        EXPECT_EQ (olv::matchOscPattern (pattern, target), expected == 1)
            << "pattern " << pattern << " target '" << target << "'";
        ++rows;
    }

    EXPECT_GT (rows, 0);
}

TEST (OscAddress, HostilePatternsCompleteWithoutRecursion)
{
    // Patterns that make a backtracking matcher take exponential time or
    // recurse once per character. A deep recursion would overflow the stack.
    std::string stars;
    // Forty "*a" pairs over sixty a's can be placed in about 4e15 ways, and none of them helps,
    // since the target has no b. Trying them one by one would never finish in practice.
    for (int i = 0; i < 40; ++i)
        stars += "*a";
    stars += "b";

    const std::string target (60, 'a');
    EXPECT_FALSE (olv::matchOscPattern (stars, target));

    const std::string longTarget (200000, 'a');
    EXPECT_FALSE (olv::matchOscPattern ("*" + std::string (200, '?') + "b", longTarget));
    // Here each pattern character needs a step of its own, 200000 for the question marks and
    // 100000 for the stars below, so one call per character would go that deep.
    EXPECT_TRUE (olv::matchOscPattern (std::string (200000, '?'), longTarget));
    EXPECT_TRUE (olv::matchOscPattern (std::string (100000, '*') + "a", "a"));

    std::string groups;
    // The empty alternative comes first, yet 1500 of the 2000 groups must take the a to use up the
    // target. Settling each group on its first fit would fail, and trying all combinations would
    // explode.
    for (int i = 0; i < 2000; ++i)
        groups += "{,a}";
    EXPECT_TRUE (olv::matchOscPattern (groups, std::string (1500, 'a')));
}

TEST (OscAddress, UnterminatedPatternsAreNotReadPast)
{
    // The views end before a closing character that lies just beyond them;
    // a reader running past the view would see it and accept.
    const std::string set = "[ab]";
    // The view covers "[ab" while the closing bracket sits in the next byte of the string. The
    // strings are named variables so that the views do not outlive their storage.
    EXPECT_FALSE (olv::matchOscPattern (std::string_view (set.data(), 3), "a"));
    const std::string group = "{ab}";
    EXPECT_FALSE (olv::matchOscPattern (std::string_view (group.data(), 3), "ab"));
    const std::string range = "[a-c]";
    // This view stops right after the hyphen, so the range has no end character, although "c]"
    // follows in memory.
    EXPECT_FALSE (olv::matchOscPattern (std::string_view (range.data(), 3), "a"));
}

//==============================================================================
struct AddressMatchCase
{
    const char* name;
    const char* message;
    const char* handler;
    bool full;
    // Expected matchesPrefix() result, which may be true where a full match is not.
    bool prefix;
};

// Without wildcards the prefix test works both ways: "/preset/load" and "/preset" match whichever
// is the message. With wildcards the message must be the longer one, so "/s*" does not
// prefix-match "/source/3". Prefixes end at part boundaries, hence "/presets" fails against
// "/preset/load". Literal full matches compare text, so "//gain" differs from "/gain" although
// both split into the part gain.
const AddressMatchCase kAddressMatchCases[] = {
    { "WildcardPart", "/source/*/xyz", "/source/3/xyz", true, true },
    { "WildcardWrongDepth", "/source/*/xyz", "/source/3/4/xyz", false, false },
    { "WildcardLongerMessageIsPrefix", "/source/*/xyz", "/source/3", false, true },
    { "WildcardShorterMessageNoPrefix", "/s*", "/source/3", false, false },
    { "WildcardRootHandler", "/a*", "/", false, true },
    { "LiteralLongerMessage", "/preset/load", "/preset", false, true },
    { "LiteralShorterMessage", "/preset", "/preset/load", false, true },
    { "LiteralOtherPart", "/presets", "/preset/load", false, false },
    { "LiteralSame", "/gain", "/gain", true, true },
    { "LiteralRootBoth", "/", "/", true, true },
    { "LiteralComparedAsText", "//gain", "/gain", false, true },
};

TEST (OscAddress, FullAndPrefixMatchOfMessages)
{
    for (const auto& c : kAddressMatchCases)
    {
        SCOPED_TRACE (c.name);
        const OscPatternAddress message (c.message);
        const OscAddress handler (c.handler);
        EXPECT_EQ (message.matches (handler), c.full);
        EXPECT_EQ (message.matchesPrefix (handler), c.prefix);
    }
}

TEST (OscAddress, RemoveFirstPart)
{
    OscPatternAddress a ("/set/gain");
    a.removeFirstPart();
    EXPECT_EQ (a.getText(), "/gain");
    a.removeFirstPart();
    EXPECT_EQ (a.getText(), "/");
    EXPECT_EQ (a.getNumParts(), 0u);
    // Removing a part from the root is harmless and leaves "/", so callers need not check the
    // number of parts first.
    a.removeFirstPart();
    EXPECT_EQ (a.getText(), "/");

    OscPatternAddress b ("/a/b*/c");
    b.removeFirstParts (1);
    EXPECT_EQ (b.getText(), "/b*/c");
    EXPECT_EQ (b.getParts(), (std::vector<std::string> { "b*", "c" }));
    // Both remaining parts go, including the one with the star, yet the flag stays true: it is not
    // worked out again from the shortened text.
    b.removeFirstParts (2);
    EXPECT_EQ (b.getText(), "/");
    EXPECT_TRUE (b.hasWildcards());     // kept as it was

    // The slashes in front of the removed part go with it, while the doubled slash before y stays
    // in the text.
    OscPatternAddress c ("//x//y");
    c.removeFirstPart();
    EXPECT_EQ (c.getText(), "//y");
}

TEST (OscAddress, CacheRefusesBadHandlerTexts)
{
    EXPECT_THROW (olv::getCachedOscAddress ("/a*"), olv::Exception);
    // The second call must throw again; a refused text left behind as an entry would be returned
    // here instead.
    EXPECT_THROW (olv::getCachedOscAddress ("/a*"), olv::Exception);   // not cached
    // Bound by reference because the check below compares object addresses: the same spelling must
    // give the same cached object, and a copy would always differ.
    const auto& first = olv::getCachedOscAddress ("preset/load/");
    EXPECT_EQ (first.getText(), "/preset/load");
    EXPECT_EQ (&first, &olv::getCachedOscAddress ("preset/load/"));
}

} // namespace
