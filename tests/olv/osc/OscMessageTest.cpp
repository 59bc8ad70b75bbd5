// Arguments, messages and bundles: copies, getters, kinds, text form,
// parsing and the bundle operations.

#include "dsp/osc/OscBundle.h"
#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using olv::OSCArgument;
using olv::OSCBundle;
using olv::OSCMessage;

// Gives one letter per argument in order, and "" for none. The local variable keeps both iterators
// on the same sequence.
std::string tagsOf (const OSCMessage& m)
{
    const auto tags = m.getTypeTags();
    return std::string (tags.begin(), tags.end());
}

// Takes a std::string rather than a C string so that zero bytes inside the data count towards the
// length.
olv::MemoryBlock blockOf (const std::string& bytes)
{
    olv::MemoryBlock b;
    b.setSize (bytes.size(), false);
    std::memcpy (b.getData(), bytes.data(), bytes.size());
    return b;
}

//==============================================================================
TEST (OscMessage, ArgumentCopiesKeepTagAndValue)
{
    // One value per type tag. The blob text is built with an explicit length of 3, since the
    // literal alone would end at its zero byte.
    const OSCArgument originals[] = {
        OSCArgument (int32_t (-7)), OSCArgument (int64_t (1) << 40), OSCArgument (0.25f),
        OSCArgument (1.0e300), OSCArgument ("text"), OSCArgument (blockOf (std::string ("a\0b", 3))),
        OSCArgument::fromBool (true), OSCArgument::fromBool (false), OSCArgument(),
        OSCArgument::fromDatalessTag ('I'),
    };

    for (const auto& a : originals)
    {
        SCOPED_TRACE (std::string (1, a.getType()));
        OSCArgument copy (a);
        // Starts as an int, so the assignment has to replace the tag as well as the value.
        OSCArgument assigned (int32_t (99));
        assigned = a;

        for (const auto* c : { &copy, &assigned })
        {
            EXPECT_EQ (c->getType(), a.getType());
            EXPECT_EQ (c->getString(), a.getString());
            EXPECT_EQ (c->getBool(), a.getBool());
            EXPECT_EQ (c->getUnsigned(), a.getUnsigned());
            EXPECT_EQ (c->getBlob().toString(), a.getBlob().toString());
            EXPECT_EQ (c->toText(), a.toText());

            // Doubles and 64-bit integers are compared at full width: 1.0e300 lies far beyond the
            // float range, and a float would hide small differences in a large integer.
            if (a.getType() == 'd')
                EXPECT_EQ (c->getFloat64Value(), 1.0e300);
            else if (a.getType() == 'h')
                EXPECT_EQ (c->getInt64Value(), int64_t (1) << 40);
            else
                EXPECT_EQ (c->getFloat(), a.getFloat());
        }
    }

    // A blob copy is deep: the copy has bytes of its own.
    OSCArgument blob (blockOf ("xyz"));
    OSCArgument copy (blob);
    // Different addresses with equal bytes show that the copy does not share the original's
    // storage.
    EXPECT_NE (copy.getBlob().getData(), blob.getBlob().getData());
    EXPECT_EQ (copy.getBlob().toString(), "xyz");

    OSCArgument self (OSCArgument ("keep"));
    // Self-assignment must not release the text before it has been read.
    self = *&self;
    EXPECT_EQ (self.getString(), "keep");
}

TEST (OscMessage, ArgumentGetters)
{
    struct Case { const char* name; OSCArgument a; bool b; float f; uint32_t u; };
    // Only the integer 1 and the tag T read as true; 1.0f and the text "1" do not. Negative
    // integers give 0 as unsigned, and 64-bit ones keep their low 32 bits, so 2^40 gives 0. Only
    // numbers have a float value; T gives 0.
    const Case cases[] = {
        { "IntOne", OSCArgument (int32_t (1)), true, 1.0f, 1u },
        { "IntTwo", OSCArgument (int32_t (2)), false, 2.0f, 2u },
        { "IntNegative", OSCArgument (int32_t (-5)), false, -5.0f, 0u },
        { "Int64One", OSCArgument (int64_t (1)), true, 1.0f, 1u },
        { "Int64Negative", OSCArgument (int64_t (-1)), false, -1.0f, 0u },
        // 2^32 + 5: the low 32 bits are 5.
        { "Int64Cut", OSCArgument (int64_t (4294967301LL)), false, 4294967301.0f, 5u },
        { "Int64Large", OSCArgument (int64_t (1) << 40), false, 1099511627776.0f, 0u },
        { "Float", OSCArgument (2.5f), false, 2.5f, 0u },
        { "FloatOne", OSCArgument (1.0f), false, 1.0f, 0u },
        { "Double", OSCArgument (0.1), false, 0.1f, 0u },
        { "True", OSCArgument::fromBool (true), true, 0.0f, 0u },
        { "False", OSCArgument::fromBool (false), false, 0.0f, 0u },
        { "Text", OSCArgument ("1"), false, 0.0f, 0u },
        { "Nil", OSCArgument(), false, 0.0f, 0u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.a.getBool(), c.b);
        // An exact comparison works because both sides round to float in the same way: 4294967301
        // becomes 4294967296 on either side.
        EXPECT_EQ (c.a.getFloat(), c.f);
        EXPECT_EQ (c.a.getUnsigned(), c.u);
    }

    EXPECT_EQ (OSCArgument (int32_t (3)).getString(), "");
    // Equal addresses from two unrelated arguments show that getString returns a reference to one
    // common empty string when there is no text.
    EXPECT_EQ (&OSCArgument (int32_t (3)).getString(), &OSCArgument (2.0f).getString());   // the shared empty text
}

TEST (OscMessage, KindLetters)
{
    // Columns: b d f i l n s u x(unknown)
    struct Case { const char* name; OSCArgument a; const char* kinds; };
    // Integers match b, i, l and n, and also u when not negative, but not f or d. Matching 'b'
    // does not mean the value reads as true: 3 matches it, yet getBool gives false for integers
    // other than 1. The doubled i in the lists has no effect.
    const Case cases[] = {
        { "T", OSCArgument::fromBool (true), "b" },
        { "F", OSCArgument::fromBool (false), "b" },
        { "i", OSCArgument (int32_t (3)), "biilnu" },
        { "iNegative", OSCArgument (int32_t (-3)), "biiln" },
        { "h", OSCArgument (int64_t (3)), "biilnu" },
        { "hNegative", OSCArgument (int64_t (-3)), "biiln" },
        { "f", OSCArgument (1.0f), "fn" },
        { "d", OSCArgument (1.0), "dn" },
        { "s", OSCArgument ("x"), "s" },
        { "N", OSCArgument(), "" },
        { "I", OSCArgument::fromDatalessTag ('I'), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Looping over a std::string leaves out the terminating zero, which strchr would find in
        // every list. The capital B shows that letters are case-sensitive.
        for (char kind : std::string ("bdfilnsuxB"))
            EXPECT_EQ (c.a.matchesKind (kind), std::strchr (c.kinds, kind) != nullptr) << kind;
    }
}

//==============================================================================
TEST (OscMessage, SignaturesAndSingleArguments)
{
    OSCMessage three ("/xyz");
    three.addFloat (1.0f);
    three.addInt (2);
    three.addFloat (3.0f);

    // With true the number of letters must equal the number of arguments; with false the letters
    // need only match the first ones. So "nn" against three arguments fails exactly and passes
    // loosely, while "nnnn" fails even loosely.
    EXPECT_FALSE (three.matchesSignature ("nn", true));
    EXPECT_TRUE (three.matchesSignature ("nn", false));
    EXPECT_TRUE (three.matchesSignature ("nnn", true));
    EXPECT_TRUE (three.matchesSignature ("", false));
    EXPECT_FALSE (three.matchesSignature ("", true));
    EXPECT_FALSE (three.matchesSignature ("nnnn", false));
    EXPECT_FALSE (three.matchesSignature ("fff", true));   // the int is not 'f'
    EXPECT_FALSE (three.matchesSignature ("nxn", true));   // unknown letter

    EXPECT_TRUE (OSCMessage ("/a").matchesSignature ("", true));

    OSCMessage one ("/gain");
    one.addInt (3);
    // The message must have exactly one argument and it must match the kind; an unknown letter
    // such as '?' gives false.
    EXPECT_TRUE (one.hasSingleArgument ('u'));
    EXPECT_TRUE (one.hasSingleArgument ('n'));
    EXPECT_FALSE (one.hasSingleArgument ('f'));
    EXPECT_FALSE (one.hasSingleArgument ('?'));
    EXPECT_FALSE (three.hasSingleArgument ('n'));
    EXPECT_TRUE (one.matchesWithType ("/gain", 'i'));
    EXPECT_FALSE (one.matchesWithType ("/gain", 's'));
    // The whole address has to match here; being a prefix of "/gain/x" is not enough.
    EXPECT_FALSE (one.matchesWithType ("/gain/x", 'i'));
}

TEST (OscMessage, FloatArguments)
{
    OSCMessage m ("/a");
    m.addInt (2);
    m.addArgument (OSCArgument (int64_t (-4)));
    m.addArgument (OSCArgument (0.5));
    m.addFloat (1.5f);
    // Every numeric type is converted to float, in argument order.
    const auto values = m.getFloatArguments();
    EXPECT_EQ (std::vector<float> (values.begin(), values.end()), (std::vector<float> { 2.0f, -4.0f, 0.5f, 1.5f }));

    OSCMessage mixed ("/a");
    mixed.addFloat (1.0f);
    mixed.addString ("a");
    // One argument that is not a number empties the whole result; the valid 1.0 is not returned on
    // its own. A bool does not count as a number.
    EXPECT_TRUE (mixed.getFloatArguments().empty());

    OSCMessage withBool ("/a");
    withBool.addBool (true);
    EXPECT_TRUE (withBool.getFloatArguments().empty());

    // A message without arguments gives the same empty result as a refused one, so a caller cannot
    // tell the two apart by it.
    EXPECT_TRUE (OSCMessage ("/a").getFloatArguments().empty());
}

TEST (OscMessage, BuildersAppendInOrder)
{
    OSCMessage m ("/a");
    // Doubles are narrowed and stored with the tag f. The empty list adds nothing, so the three
    // calls give 2 + 0 + 1 = 3 floats.
    m.addFloats (std::vector<double> { 0.1, 2.0 });
    m.addFloats (olv::Vector<float> {});
    m.addFloats (olv::Vector<float> { 3.0f });
    m.addBool (false);
    m.addBool (true);
    m.addString ("s");
    m.addInt (-1);
    EXPECT_EQ (tagsOf (m), "fffFTsi");
    EXPECT_EQ (m[0].getFloat32Value(), 0.1f);
}

//==============================================================================
TEST (OscMessage, TextOfArgumentsAndMessages)
{
    struct Case { const char* name; OSCArgument a; const char* text; };
    // Floats print with six significant digits, so 1234567 becomes 1.23457e+06 and does not
    // survive a round trip. The Int64 value is -(2^53 + 1), which a double cannot hold, so it must
    // be printed as an integer. An apostrophe becomes a space because it delimits text, and a line
    // feed becomes backslash n, keeping the text on one line.
    const Case cases[] = {
        { "True", OSCArgument::fromBool (true), "1" },
        { "False", OSCArgument::fromBool (false), "0" },
        { "Int", OSCArgument (int32_t (-42)), "-42" },
        { "IntMin", OSCArgument (std::numeric_limits<int32_t>::min()), "-2147483648" },
        { "Int64", OSCArgument (int64_t (-9007199254740993LL)), "-9007199254740993" },
        { "FloatSixDigits", OSCArgument (3.14159265f), "3.14159" },
        { "FloatWhole", OSCArgument (2.0f), "2" },
        { "FloatSmall", OSCArgument (1.0e-7f), "1e-07" },
        { "FloatLarge", OSCArgument (1234567.0f), "1.23457e+06" },
        { "Double", OSCArgument (0.1), "0.1" },
        { "TextApostrophe", OSCArgument ("it's"), "'it s'" },
        { "TextLineFeed", OSCArgument ("a\nb"), "'a\\nb'" },
        { "TextDoubleQuotes", OSCArgument ("\"x\""), "'\"x\"'" },
        { "Nil", OSCArgument(), "" },
        { "Infinitum", OSCArgument::fromDatalessTag ('I'), "" },
        { "Blob", OSCArgument (blockOf ("ab")), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.a.toText(), c.text);
    }

    OSCMessage nil ("/n");
    nil.addArgument (OSCArgument());
    // The space after the address is written even when no argument text follows.
    EXPECT_EQ (nil.toText(), "/n ");
    EXPECT_EQ (OSCMessage ("/a").toText(), "/a ");

    OSCMessage m ("/m");
    m.addInt (1);
    m.addArgument (OSCArgument());
    m.addString ("x y");
    m.addArgument (OSCArgument());
    // A nil between two arguments leaves two spaces in a row, while a nil at the end adds no
    // trailing one.
    EXPECT_EQ (m.toText(), "/m 1  'x y'");
}

TEST (OscMessage, TextIgnoresProcessLocale)
{
    const char* previous = std::setlocale (LC_ALL, nullptr);
    // The returned pointer may refer to storage that the next setlocale call overwrites, so the
    // name is copied first.
    const std::string saved = previous != nullptr ? previous : "C";

    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";

    OSCMessage m ("/a");
    m.addFloat (0.5f);
    const auto text = m.toText();
    const auto parsed = OSCMessage::fromText ("/b 0.25 1,5");
    // The locale is restored before any assertion, because a failing ASSERT returns at once and
    // would leave the German locale, with its decimal comma, to later tests.
    std::setlocale (LC_ALL, saved.c_str());

    EXPECT_EQ (text, "/a 0.5");
    ASSERT_EQ (tagsOf (parsed), "fs");
    EXPECT_EQ (parsed[0].getFloat32Value(), 0.25f);
    // "1,5" stays text: it is read neither as 1.5 nor as 1.
    EXPECT_EQ (parsed[1].getString(), "1,5");
}

//==============================================================================
TEST (OscMessage, ParsesLinesInTheDocumentedOrder)
{
    struct Case { const char* name; const char* line; const char* address; const char* tags; };
    // A number with a whole value becomes an int however it is written, so 2.0 and 1e3 get the tag
    // i and 0 and 1 are not bools. Other numbers become floats, true and false match in any case,
    // and the rest is text. Quotes of either kind force text. Addresses gain a leading slash and
    // lose a trailing one.
    const Case cases[] = {
        { "Mixed", "/gain 1 true 0.5 'a b' x", "/gain", "iTfss" },
        { "WholeFloatIsInt", "/a 2.0", "/a", "i" },
        { "ExponentIsInt", "/a 1e3", "/a", "i" },
        { "HexIsInt", "/a 0x1A", "/a", "i" },
        { "ZeroAndOneAreInts", "/a 0 1", "/a", "ii" },
        { "BoolAnyCase", "/a TRUE False", "/a", "TF" },
        { "YesIsText", "/a yes", "/a", "s" },
        { "DoubleQuoted", "/a \"q\"", "/a", "s" },
        { "NoArguments", "   /a   ", "/a", "" },
        { "AddressNormalised", "a/b/", "/a/b", "" },
        { "Fraction", "/a -0.5 .25", "/a", "ff" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = OSCMessage::fromText (c.line);
        EXPECT_EQ (m.getAddressText(), c.address);
        EXPECT_EQ (tagsOf (m), c.tags);
    }

    const auto mixed = OSCMessage::fromText ("/gain 1 true 0.5 'a b' x");
    EXPECT_EQ (mixed[0].getInt32Value(), 1);
    EXPECT_EQ (mixed[2].getFloat32Value(), 0.5f);
    // The quotes group "a b" into one argument and are not part of its value.
    EXPECT_EQ (mixed[3].getString(), "a b");
    EXPECT_EQ (mixed[4].getString(), "x");
    EXPECT_EQ (OSCMessage::fromText ("/a 1e3")[0].getInt32Value(), 1000);
    // Hexadecimal: 1 * 16 + 10 = 26.
    EXPECT_EQ (OSCMessage::fromText ("/a 0x1A")[0].getInt32Value(), 26);
    EXPECT_EQ (OSCMessage::fromText ("/a \"q\"")[0].getString(), "q");
}

TEST (OscMessage, ParsedIntegersSaturateAt32Bits)
{
    const auto m = OSCMessage::fromText ("/a 2147483647 2147483648 -2147483649 1e12 -1e12 4294967301");
    ASSERT_EQ (tagsOf (m), "iiiiii");
    // Values outside the range stop at the nearest limit: 4294967301 gives 2147483647, not the 5
    // that its low 32 bits would give. The minimum is written as a subtraction because the literal
    // 2147483648 does not fit a 32-bit int.
    const int32_t expected[] = { 2147483647, 2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647 };

    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (m[i].getInt32Value(), expected[i]) << i;
}

TEST (OscMessage, PrintedTrueComesBackAsInt)
{
    OSCMessage m ("/mute");
    m.addBool (true);
    // true prints as "/mute 1" and the parser reads 1 as an integer, so the tag changes from T to
    // i. getBool still gives true for it.
    const auto back = OSCMessage::fromText (m.toText());
    ASSERT_EQ (tagsOf (back), "i");
    EXPECT_EQ (back[0].getInt32Value(), 1);
}

TEST (OscMessage, ParseErrors)
{
    for (const char* line : { "", "   ", "\t" })
    {
        try
        {
            OSCMessage::fromText (line);
            // Reached only if the line was accepted.
            ADD_FAILURE() << "parsed '" << line << "'";
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), "invalid OSC message");
        }
    }

    // A line that is not blank still fails when its address is not valid.
    EXPECT_THROW (OSCMessage::fromText ("/a#b 1"), olv::Exception);
}

//==============================================================================
TEST (OscMessage, AddressHelpers)
{
    OSCMessage m ("/set/gain");
    m.addInt (3);

    // Returns a changed copy with the arguments kept; the check on m below shows that the original
    // is untouched.
    const auto stripped = m.withoutFirstAddressParts (1);
    EXPECT_EQ (stripped.getAddressText(), "/gain");
    EXPECT_EQ (tagsOf (stripped), "i");
    EXPECT_EQ (m.getAddressText(), "/set/gain");

    const auto prefixed = OSCMessage ("/tr0").withAddressPrefix (olv::OscAddress ("/reverb"));
    EXPECT_EQ (prefixed.getAddressText(), "/reverb/tr0");

    const auto rooted = OSCMessage ("/tr0").withAddressPrefix (olv::OscAddress ("/"));
    // The prefix is simply put in front, so the root gives a double slash in the text. The list of
    // parts has no empty entry for it.
    EXPECT_EQ (rooted.getAddressText(), "//tr0");
    EXPECT_EQ (rooted.getAddress().getParts(), (std::vector<std::string> { "tr0" }));

    EXPECT_TRUE (OSCMessage ("/preset/load").matchesPrefix ("/preset"));
    // Prefix matching works in both directions: the message address may also be the shorter of the
    // two.
    EXPECT_TRUE (OSCMessage ("/preset").matchesPrefix ("/preset/load"));
    // The address passed in must be plain; a wildcard in it throws.
    EXPECT_THROW (OSCMessage ("/a").matches ("/a*"), olv::Exception);
}

//==============================================================================
OSCBundle nestedBundle()
{
    // time tag 7: /a 1, { time tag 9: /b 2, { /c 3 } }, /d 4
    OSCBundle inner;
    inner.addMessage ("/c", int32_t (3));

    OSCBundle middle;
    // The tags 9 and 7 differ from the default of 1, so a test can tell which tag survived an
    // operation.
    middle.setTimeTag (9);
    middle.addMessage ("/b", int32_t (2));
    middle.addBundle (inner);

    OSCBundle outer;
    outer.setTimeTag (7);
    outer.addMessage ("/a", int32_t (1));
    outer.addBundle (middle);
    outer.addMessage ("/d", int32_t (4));
    return outer;
}

// Looks at the top level only and shows a nested bundle as "{}", so the result also tells whether
// nesting was kept.
std::vector<std::string> addressesOf (const OSCBundle& b)
{
    std::vector<std::string> result;

    for (const auto& e : b.getElements())
        result.push_back (e.isMessage() ? e.getMessage().getAddressText() : "{}");

    return result;
}

TEST (OscMessage, BundleBuildersAndAccess)
{
    OSCBundle b;
    // 1 is the default tag, the value that OSC defines as "immediately".
    EXPECT_EQ (b.getTimeTag(), 1u);
    EXPECT_TRUE (b.isEmpty());

    b.addMessage ("/four", 1.0f, 2.0f, 3.0f, 4.0f);
    // A string literal converts to bool more readily than to std::string, so the expected tag s
    // also proves that the text overload is chosen.
    b.addMessage ("/s", "text");
    b.addMessage ("/s2", std::string ("t2"));
    b.addMessage ("/i", int32_t (5));
    b.addMessage ("/f", 0.5f);
    b.addMessage ("/t", true);
    b.addMessage (OSCMessage ("/m"));

    const char* tags[] = { "ffff", "s", "s", "i", "f", "T", "" };
    ASSERT_EQ (b.size(), 7u);

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (tagsOf (b[i].getMessage()), tags[i]) << i;

    try
    {
        // Asking an element for the kind it does not hold throws; no empty bundle is returned.
        b[0].getBundle();
        ADD_FAILURE();
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (e.getMessage(), "Access error in OSC bundle element.");
    }

    OSCBundle holder;
    holder.addBundle (b);
    EXPECT_THROW (holder[0].getMessage(), olv::Exception);
    EXPECT_EQ (holder[0].getBundle().size(), 7u);

    const OSCBundle single (OSCMessage ("/x"));
    EXPECT_EQ (single.getTimeTag(), 1u);
    EXPECT_EQ (addressesOf (single), (std::vector<std::string> { "/x" }));
}

TEST (OscMessage, BundleCopiesAreDeep)
{
    const auto original = nestedBundle();
    OSCBundle copy (original);
    // Clearing removes the elements but keeps the time tag, and the original keeps its three
    // elements.
    copy.clear();
    EXPECT_EQ (copy.getTimeTag(), 7u);
    EXPECT_TRUE (copy.isEmpty());
    EXPECT_EQ (original.size(), 3u);
    EXPECT_EQ (original[1].getBundle().getTimeTag(), 9u);
    // The path goes through the bundle with tag 9 at index 1, then the innermost bundle at index
    // 1, to its first message.
    EXPECT_EQ (original[1].getBundle()[1].getBundle()[0].getMessage().getAddressText(), "/c");

    OSCBundle assigned;
    assigned = original;
    EXPECT_EQ (assigned.toText ("|"), original.toText ("|"));

    OSCBundle moved (std::move (assigned));
    EXPECT_EQ (moved.size(), 3u);
}

TEST (OscMessage, FlatteningDropsNestedTimeTags)
{
    // The four messages end up on one level in their original order. As nested bundles were
    // merged, the outer tag 7 is not kept either and the result has the default 1.
    const auto flat = nestedBundle().flattened();
    EXPECT_EQ (flat.getTimeTag(), 1u);
    EXPECT_EQ (addressesOf (flat), (std::vector<std::string> { "/a", "/b", "/c", "/d" }));

    OSCBundle plain;
    plain.setTimeTag (7);
    plain.addMessage ("/x", int32_t (1));
    // Without nested bundles there is nothing to merge, and the tag stays 7.
    EXPECT_EQ (plain.flattened().getTimeTag(), 7u);
    EXPECT_EQ (addressesOf (plain.flattened()), (std::vector<std::string> { "/x" }));

    OSCBundle target;
    target.setTimeTag (3);
    // Each call appends one nested element holding the flattened bundle, so two calls give a size
    // of 2 and the target keeps its own tag 3.
    target.addBundleFlattened (nestedBundle());
    target.addBundleFlattened (plain);
    ASSERT_EQ (target.size(), 2u);
    EXPECT_EQ (target.getTimeTag(), 3u);
    EXPECT_EQ (target[0].getBundle().getTimeTag(), 1u);
    EXPECT_EQ (addressesOf (target[0].getBundle()), (std::vector<std::string> { "/a", "/b", "/c", "/d" }));
    EXPECT_EQ (target[1].getBundle().getTimeTag(), 7u);

    // Appends the top-level elements themselves, giving 2 + 3 = 5. Deeper nesting stays as it is
    // and the source's tag 7 is ignored.
    target.addElementsOf (nestedBundle());
    EXPECT_EQ (addressesOf (target), (std::vector<std::string> { "{}", "{}", "/a", "{}", "/d" }));
    EXPECT_EQ (target.getTimeTag(), 3u);

    // Appending a bundle to itself must double it, 5 + 5 = 10, without running on into the
    // elements being added.
    target.addElementsOf (target);
    EXPECT_EQ (target.size(), 10u);
}

TEST (OscMessage, AddressEditsRecurseIntoNestedBundles)
{
    OSCBundle inner;
    inner.setTimeTag (5);
    inner.addMessage ("/preset/b", int32_t (2));
    inner.addMessage ("/other/c", int32_t (3));

    OSCBundle b;
    b.setTimeTag (4);
    b.addMessage ("/preset/a", int32_t (1));
    b.addBundle (inner);
    // "/presets" only shares its first letters with "/preset". Prefixes are compared by whole
    // address parts, so this message must stay unchanged.
    b.addMessage ("/presets/x", int32_t (1));

    const auto stripped = b.withoutAddressPrefix (olv::OscAddress ("/preset"));
    EXPECT_EQ (stripped.getTimeTag(), 4u);
    // Messages without the prefix are kept, not dropped. The given separator joins the top level
    // only; inside a nested bundle the lines are joined by a line feed.
    EXPECT_EQ (stripped.toText ("|"), "/a 1|/b 2\n/other/c 3|/presets/x 1");
    EXPECT_EQ (stripped[1].getBundle().getTimeTag(), 5u);

    const auto cut = b.withoutFirstAddressParts (1);
    // Cutting by count ignores what the part says, so "/other/c" and "/presets/x" lose their first
    // part too.
    EXPECT_EQ (cut.toText ("|"), "/a 1|/b 2\n/c 3|/x 1");
    EXPECT_EQ (cut[1].getBundle().getTimeTag(), 5u);
}

TEST (OscMessage, BundleText)
{
    const auto lines = nestedBundle().toTextLines();
    // One string per top-level element: four messages give three entries, because the nested
    // bundle puts "/b 2" and "/c 3" into one string.
    EXPECT_EQ (lines, (std::vector<std::string> { "/a 1", "/b 2\n/c 3", "/d 4" }));
    EXPECT_EQ (nestedBundle().toText (";"), "/a 1;/b 2\n/c 3;/d 4");
    // An empty bundle gives an empty text, without a separator.
    EXPECT_EQ (OSCBundle().toText (";"), "");
}

} // namespace
