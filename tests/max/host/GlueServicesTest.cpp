// The service messages of a class built with the glue: dump, reset,
// postattributes, version, postdspstatus, creation and its failures.
#include "GlueFixture.h"

#include "max/MaxAttribute.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxAttributes.h"

#include <algorithm>

using Strings = std::vector<std::string>;

class GlueServices : public GlueHostTest
{
};

TEST_F (GlueServices, DefaultsComeFromTheDefaultProperties)
{
    t_object* x = make ("gluetest~");
    ASSERT_NE (x, nullptr);
    EXPECT_EQ (value (x, "count"), "2");
    EXPECT_EQ (value (x, "gain"), "0.5");
    EXPECT_EQ (value (x, "direct"), "0. 0. 0. 0. 177. 5657.");
    EXPECT_EQ (value (x, "title"), "untitled");
    EXPECT_EQ (value (x, "mode"), "1");
    // An empty text means a successful read without atoms; a failed read would give "<error>".
    EXPECT_EQ (value (x, "empty"), "");
    // Attributes outside the state are not reset by the reset-all.
    EXPECT_EQ (value (x, "secret"), "0");
    // The class declares 7 as the default of secret and 9 as that of locked, so reading 0 shows
    // that neither default was applied.
    EXPECT_EQ (value (x, "locked"), "0");
}

// Relies on the constructor resetting to defaults before it reads the box. The clip filter works
// on box values too, turning 40 into 16.
TEST_F (GlueServices, BoxAttributesApplyAfterTheDefaults)
{
    t_object* x = make ("gluetest~ @gain 0.25 @count 40 @title boxed");
    ASSERT_NE (x, nullptr);
    EXPECT_EQ (value (x, "gain"), "0.25");
    EXPECT_EQ (value (x, "count"), "16"); // clipped to 1..16
    EXPECT_EQ (value (x, "title"), "boxed");
}

TEST_F (GlueServices, DumpOfEveryStoredAttribute)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "dump"));
    // One list holds the whole state in alphabetical order, each attribute being its name, its
    // values and a comma symbol. The attributes secret, locked and empty are missing from it.
    EXPECT_EQ (sent(), Strings { "1 list bypass 0 \",\" count 2 \",\" direct 0. 0. 0. 0. 177. 5657. \",\" gain 0.5 \",\" "
                                 "mode 1 \",\" mute 0 \",\" title untitled \",\"" });
    EXPECT_TRUE (errors().empty());
}

TEST_F (GlueServices, DumpOfOneAttributeAndBadArguments)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "dump gain"));
    // The extra argument tr0 is accepted and gives the same message as without it.
    ASSERT_TRUE (send (x, "dump gain tr0"));
    ASSERT_TRUE (send (x, "dump direct"));
    // A single attribute is sent with its own name as the selector, not as part of a list and
    // without the comma symbol.
    EXPECT_EQ (sent(), (Strings { "1 gain 0.5", "1 gain 0.5", "1 direct 0. 0. 0. 0. 177. 5657." }));
    maxhost::test::clearRecords();
    ASSERT_TRUE (send (x, "dump 3"));
    ASSERT_TRUE (send (x, "dump nosuch"));
    // An attribute without values sends nothing, and this is no error, unlike an unknown name.
    ASSERT_TRUE (send (x, "dump empty"));
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (errors(), (Strings { "invalid message : dump 3 ", "no attribute nosuch" }));
}

TEST_F (GlueServices, ResetSkipsDontresetAndWarnsOnlyWhenAsked)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "count 5"));
    ASSERT_TRUE (send (x, "gain 0.9"));
    ASSERT_TRUE (send (x, "direct 1 2 3 4 5 6"));
    ASSERT_TRUE (send (x, "mode 2"));
    maxhost::test::clearRecords();
    // The full reset passes over count and posts nothing, not even about empty, which has no
    // default.
    ASSERT_TRUE (send (x, "reset"));
    EXPECT_EQ (value (x, "count"), "5");
    EXPECT_EQ (value (x, "gain"), "0.5");
    EXPECT_EQ (value (x, "direct"), "0. 0. 0. 0. 177. 5657.");
    EXPECT_EQ (value (x, "mode"), "1");
    // Naming count does not override its dontreset mark, and it is skipped without a message.
    ASSERT_TRUE (send (x, "reset count"));
    EXPECT_EQ (value (x, "count"), "5");
    EXPECT_TRUE (maxhost::test::console().empty());

    ASSERT_TRUE (send (x, "gain 0.75"));
    ASSERT_TRUE (send (x, "reset gain"));
    EXPECT_EQ (value (x, "gain"), "0.5");
    ASSERT_TRUE (send (x, "reset empty"));
    ASSERT_TRUE (send (x, "reset nosuch"));
    // Two names are refused as a whole: the message is reported as invalid rather than applied to
    // gain alone.
    ASSERT_TRUE (send (x, "reset gain count"));
    ASSERT_TRUE (send (x, "reset 1"));
    EXPECT_EQ (warnings(), Strings { "attribute empty doesnt have a default value" });
    EXPECT_EQ (errors(), (Strings { "no attribute nosuch", "invalid message : reset gain count ",
                                    "invalid message : reset 1 " }));
}

// Calls the function beneath the message. The third argument decides whether dontreset is
// overridden: count stays at 9 with false and returns to 2 with true. The fourth asks for the
// warning about a missing default, so with false the attribute empty is passed over silently.
TEST_F (GlueServices, ForcedResetTouchesDontreset)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "count 9"));
    ResetAttributeToDefault (x, "count", false, true);
    EXPECT_EQ (value (x, "count"), "9");
    ResetAttributeToDefault (x, "count", true, true);
    EXPECT_EQ (value (x, "count"), "2");
    ResetAttributeToDefault (x, "empty", true, false);
    EXPECT_TRUE (warnings().empty());
}

TEST_F (GlueServices, PostAttributes)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "postattributes"));
    // A count line comes first, then one line per stored attribute in alphabetical order. Each
    // value is followed by a blank, so the lines end in one.
    EXPECT_EQ (posts(), (Strings { "found 7 attributes", "bypass : 0 ", "count : 2 ", "direct : 0. 0. 0. 0. 177. 5657. ",
                                   "gain : 0.5 ", "mode : 1 ", "mute : 0 ", "title : untitled " }));
    maxhost::test::clearRecords();
    ASSERT_TRUE (send (x, "postattributes gain"));
    ASSERT_TRUE (send (x, "postattributes a b"));
    EXPECT_EQ (posts(), Strings { "gain : 0.5 " });
    EXPECT_EQ (errors(), Strings { "invalid message : postattributes a b " });
}

TEST_F (GlueServices, VersionAndDspStatus)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "version"));
    ASSERT_TRUE (send (x, "postdspstatus"));
    ASSERT_TRUE (send (x, "bypass 1"));
    ASSERT_TRUE (send (x, "postdspstatus"));
    // Bypass is still 1 here, so the third status shows that mute is reported ahead of bypass.
    ASSERT_TRUE (send (x, "mute 1"));
    ASSERT_TRUE (send (x, "postdspstatus"));
    ASSERT_TRUE (send (x, "postdspstate"));
    EXPECT_EQ (posts(), (Strings { "Version 1.2.3", "dsp processing is enabled", "dsp is off", "dsp processing is bypassed",
                                   "dsp is off", "dsp processing is muted", "dsp is off", "dsp state of gluetest~" }));
    maxhost::test::clearRecords();
    ASSERT_TRUE (maxhost::startChain());
    ASSERT_TRUE (send (x, "postdspstatus"));
    // The chain is stopped before the comparison, so a failing check does not leave it running.
    maxhost::stopChain();
    EXPECT_EQ (posts(), (Strings { "dsp processing is muted", "dsp is on" }));
}

TEST_F (GlueServices, SignalSetUpAndAssist)
{
    t_object* x = make ("gluetest~");
    EXPECT_EQ (maxhost::getInletCount (x), 1);
    EXPECT_EQ (maxhost::getOutletCount (x), 2);
    EXPECT_TRUE (maxhost::isSignalInlet (x, 0));
    EXPECT_TRUE (maxhost::isSignalOutlet (x, 0));
    EXPECT_FALSE (maxhost::isSignalOutlet (x, 1)); // the dump outlet, created first, sits right
    // The cast holds because the t_object is the first part of a t_pxobject. The flag keeps input
    // and output buffers apart.
    EXPECT_EQ (reinterpret_cast<t_pxobject*> (x)->z_misc & Z_NO_INPLACE, Z_NO_INPLACE);
    EXPECT_EQ (maxhost::test::assist (x, 2, 1), "dump out");
    EXPECT_TRUE (maxhost::test::run (128));
}

TEST_F (GlueServices, FailedCreationsLeaveNoLiveObject)
{
    object_free (make ("gluetest~")); // loads the class and its documentation first
    // Taken after a complete creation and release, so that objects which stay alive once the class
    // is loaded are already counted. Each failed creation must bring the count back to this
    // number.
    const size_t before = maxhost::test::liveObjectCount();
    struct Case
    {
        const char* box;
        Strings errors;
        Strings bugs;
    };
    // The first two cases fail on either side of the signal set-up. The third fails because
    // needcount wants a title as well as a count.
    const Case cases[] = {
        { "gluetest~ fail", {}, {} },
        { "gluetest~ failearly", {}, {} },
        { "gluetest~ needcount @count 3", { "dictionary doesnt have entry for title", "error parsing dictionary" }, {} },
    };
    for (const Case& c : cases)
    {
        maxhost::test::clearRecords();
        std::string why;
        EXPECT_EQ (maxhost::createObject (c.box, &why), nullptr) << c.box;
        EXPECT_EQ (maxhost::test::liveObjectCount(), before) << c.box;
        const Strings p = posts();
        // The last post must come from gluetest_free, which proves that giving up releases the
        // object through the class's own routine.
        EXPECT_FALSE (p.empty() || p.back() != "free") << c.box << ": the free routine ran";
        for (const std::string& e : c.errors)
            EXPECT_NE (std::find (errors().begin(), errors().end(), e), errors().end()) << c.box << ": " << e;
    }
    // The counterpart of the third case: with both attributes in the box needcount lets the
    // creation through, and the defaults do not replace them.
    t_object* x = make ("gluetest~ needcount @count 3 @title t");
    ASSERT_NE (x, nullptr);
    EXPECT_EQ (value (x, "count"), "3");
    EXPECT_EQ (value (x, "title"), "t");
}

TEST_F (GlueServices, AttributeProperties)
{
    t_object* x = make ("gluetest~");
    MaxAttribute count (x, "count");
    EXPECT_FALSE (count.CanBeReset());
    EXPECT_EQ (count.GetLabel(), "number of things");
    EXPECT_EQ (count.GetOrder(), 3);
    EXPECT_TRUE (MaxAttribute (x, "gain").CanBeReset());
    // Of the six default values the first is returned, as text with two decimals. The second
    // argument is what comes back when the property is missing, as the next line shows.
    EXPECT_EQ (MaxAttribute (x, "direct").GetValueOf (gensym ("default"), "none"), "0.00");
    EXPECT_EQ (MaxAttribute (x, "gain").GetValueOf (gensym ("nosuch"), "fallback"), "fallback");
    EXPECT_EQ (MaxAttribute (x, "gain").GetDescription ("x"), "linear <m>gain</m> of \"a\" & b");
    std::vector<std::string> choices;
    MaxAttribute (x, "mode").GetEnumChoices (choices, "d");
    EXPECT_EQ (choices, (Strings { "off", "on", "auto" }));
    // The vector still holds three choices from mode, so the single "d" shows that it is refilled
    // and not appended to. Without enumvals the fallback is the one choice.
    MaxAttribute (x, "gain").GetEnumChoices (choices, "d");
    EXPECT_EQ (choices, Strings { "d" });
    EXPECT_TRUE (MaxAttribute (x, "secret").IsInvisible());
    EXPECT_FALSE (MaxAttribute (x, "gain").IsInvisible());
    // An unknown name gives a null attribute that can still be asked: CanBeReset then answers
    // false.
    EXPECT_TRUE (MaxAttribute (x, "nosuch").IsNull());
    EXPECT_FALSE (MaxAttribute (x, "nosuch").CanBeReset());
    EXPECT_FALSE (MaxAttribute (x, "gain").HasOrder());
    // A missing property is no error: nothing was posted.
    EXPECT_TRUE (maxhost::test::console().empty());
}

TEST_F (GlueServices, ListingOrdersAndTheStoredFilter)
{
    t_object* x = make ("gluetest~");
    // These two attributes exist on the instance and not in the class, so the filter below has
    // something to drop besides the class's own entries.
    ASSERT_TRUE (maxhost::test::addInstanceAttribute (x, "varname", "named"));
    ASSERT_TRUE (maxhost::test::addInstanceAttribute (x, "_parameter_longname", "long"));
    std::vector<std::string> names;
    orvelmax_getattributenames (x, names, kListingAlphabetical);
    EXPECT_TRUE (std::is_sorted (names.begin(), names.end()));
    // Attributes with an order property come first, lowest number first, so mode with 1 stands
    // before count with 3.
    orvelmax_getattributenames (x, names, kListingByOrder);
    ASSERT_GE (names.size(), 3u);
    EXPECT_EQ (names[0], "mode");  // order 1
    EXPECT_EQ (names[1], "count"); // order 3
    orvelmax_getattributenames (x, names, kListingHostOrder);
    // The documentation texts are class attributes too, and classdigest is the first one
    // registered.
    EXPECT_EQ (names[0], "classdigest");
    // Filters the vector in place and keeps its order. Gone are the documentation attributes,
    // secret, locked, empty and the two instance attributes.
    orvelmax_keepstorableattributes (x, names);
    EXPECT_EQ (names, (Strings { "count", "gain", "direct", "title", "mode", "mute", "bypass" }));
}

// Both dump functions accept a null outlet: each posts one error and sends nothing.
TEST_F (GlueServices, DumpWithoutAnOutletPostsIt)
{
    t_object* x = make ("gluetest~");
    DumpAllAttributes (x, nullptr, { "gain" });
    DumpAttribute (x, "gain", nullptr);
    EXPECT_EQ (errors(), (Strings { "no dump outlet", "no dump outlet" }));
    EXPECT_TRUE (sent().empty());
}

TEST_F (GlueServices, DumpCountsItsAtoms)
{
    t_object* x = make ("gluetest~");
    void* outlet = orvelmax_getdumpoutlet (x);
    ASSERT_NE (outlet, nullptr);
    // "empty" has no atoms: it adds its two places to the count but nothing to the list.
    DumpAllAttributes (x, outlet, { "gain", "empty" });
    // The count is made before the list is filled: gain needs 3 places for name, value and comma,
    // and empty adds 2, giving 5. Only the 3 of gain are filled, and on such a mismatch the list
    // is held back.
    EXPECT_EQ (errors(), Strings { "5 atoms allocated but 3 atoms dumped" });
    EXPECT_TRUE (sent().empty());
    maxhost::test::clearRecords();
    // Here the numbers agree: 3 atoms for gain and 8 for direct, which has a name, six values and
    // a comma, make 11, so the list is sent.
    DumpAllAttributes (x, outlet, { "gain", "direct" });
    EXPECT_EQ (sent(), Strings { "1 list gain 0.5 \",\" direct 0. 0. 0. 0. 177. 5657. \",\"" });
}
