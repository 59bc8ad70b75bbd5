// The viewer's messages as a patch sends them: the console texts, what the
// record stores and what the plane view shows after the queues are drained.
// Expected positions are worked by hand from the message (ade: azimuth
// clockwise from the front, x = d sin az, y = d cos az).

#include "ViewerFixture.h"

#include "max/MaxXmlDocumentation.h"
#include "space/documentation/MaxMspExternalDocumentation.h"

namespace
{
constexpr double kTol = 1e-5; // single-precision sin/cos of whole degrees

// One table row: a message and the complete lists of texts it must post. The lists are compared
// whole, so order and count matter, and an empty list means that nothing of that kind may appear.
struct Row
{
    // Only labels a failure through SCOPED_TRACE; it is never sent.
    const char* name;
    const char* message;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};
} // namespace

// Rows whose whole effect is what they post; each also leaves every source
// and loudspeaker where it was.
TEST_F (ViewerHostTest, RefusedMessagesPostTheirTextsAndMoveNothing)
{
    // The echo in an error is rebuilt from the parsed atoms, each followed by a space, so the
    // trailing space belongs to the expected text and NaN comes back as nan. "speakers 1 2 3"
    // starts with a number instead of a format name, hence the default type warning; its three
    // numbers make one position where five are needed.
    const Row rows[] = {
        { "source index beyond the count", "source 5 aperture 5",
          { "invalid source index 5", "invalid message : source 5 aperture 5 " }, {} },
        { "index then numbers", "source 1 0.5 1 0",
          { "invalid message : source 1 0.5 1 0 ", "invalid message : source 1 0.5 1 0 " }, {} },
        { "name with two symbols", "source 1 name a b", { "invalid message : source 1 name a b " }, {} },
        { "colour with three values", "source 1 color 1 0 0", { "invalid message : source 1 color 1 0 0 " }, {} },
        { "yaw inf is refused once", "source 1 yaw inf", { "invalid message : source 1 yaw inf " }, {} },
        { "yaw NaN is refused once", "source 2 yaw NaN", { "invalid message : source 2 yaw nan " }, {} },
        { "short speakers", "speakers 1 2 3",
          { "not enough loudspeakers positions. expected 5 loudspeakers positions", "invalid message : speakers 1 2 3 " },
          { "using default coordinate type (ade)" } },
        { "speaker colour with three numbers", "speaker 1 color 1 0 0", { "invalid message : speaker 1 color 1 0 0 " }, {} },
        { "speaker visible without a value", "speaker 2 visible", { "invalid message : speaker 2 visible " }, {} },
        { "speaker index beyond the count", "speaker 6 name x", { "invalid speaker index 6" }, {} },
        { "speaker without a property", "speaker 1", { "invalid message : speaker 1 " }, {} },
        { "rotate beyond the count", "rotate 5 90 0 0", { "invalid source index 5" }, {} },
        { "rotate with too few numbers", "rotate 1 90 0", { "invalid rotate message 1 90 0 " }, {} },
        { "listener with an unknown format", "listener foo 1 2 3",
          { "unknown coordinate type", "invalid message : listener foo 1 2 3 " }, {} },
        { "listener with too few numbers", "listener xyz 1 2", { "invalid listener message", "invalid message : listener xyz 1 2 " }, {} },
    };
    t_orvelverb_control* x = make();
    const kelo::Plane::Source* first = plane (x).getSource (0);
    ASSERT_NE (first, nullptr);
    for (const Row& r : rows)
    {
        SCOPED_TRACE (r.name);
        // State is taken again for each row, so a row that moves something does not make the later
        // rows fail too. Entries 0 to 3 are the sources and 4 to 8 the loudspeakers, which is why
        // the loudspeaker check below reads entry 4 + i.
        std::vector<std::vector<float>> before;
        for (int i = 0; i < 4; ++i)
            before.push_back (viewSource (x, i));
        for (int i = 0; i < 5; ++i)
            before.push_back (viewSpeaker (x, i));
        const float yawBefore = plane (x).getSourceYawDegrees (0);
        // Cleared right before sending, so that the texts compared below come from this message
        // alone.
        maxhost::test::clearRecords();
        send (x, r.message);
        EXPECT_EQ (errors(), r.errors);
        EXPECT_EQ (warnings(), r.warnings);
        // Compared exactly, without a tolerance: a refused message must not even write back a
        // recomputed position.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (viewSource (x, i), before[static_cast<size_t> (i)]) << i;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (viewSpeaker (x, i), before[static_cast<size_t> (4 + i)]) << i;
        EXPECT_EQ (plane (x).getSourceYawDegrees (0), yawBefore);
    }
}

TEST_F (ViewerHostTest, SourcePropertiesReachTheView)
{
    // With two sources, index 3 is the first one out of range.
    t_orvelverb_control* x = make ("orvelverb~.control @numsources 2 @numspeakers 2 @numinternals 8");
    send (x, "source 3 aperture 5");
    EXPECT_EQ (errors(), (std::vector<std::string> { "invalid source index 3", "invalid message : source 3 aperture 5 " }));

    maxhost::test::clearRecords();
    // Messages count from 1 while the record and the view count from 0, so source 1 is entry 0.
    // The name arrives as the number 7 and has to be turned into the text "7".
    send (x, "source 1 name 7");
    EXPECT_TRUE (errors().empty());
    EXPECT_STREQ (x->name[0]->s_name, "7");
    EXPECT_EQ (plane (x).getSource (0)->name, "7");

    send (x, "source 2 name front");
    EXPECT_EQ (plane (x).getSource (1)->name, "front");
    // The stored values show the limits at work: aperture 5 is raised to 10, radius 100 is cut to
    // 30, and yaw 540 wraps as 540 + 180 = 720, remainder 0 modulo 360, minus 180 = -180.
    send (x, "source 2 aperture 5");
    EXPECT_EQ (atomAt (x->aperture, 1), 10.0f);
    send (x, "source 2 radius 100");
    EXPECT_EQ (atomAt (x->radius, 1), 30.0f);
    send (x, "source 2 yaw 540");
    EXPECT_EQ (atomAt (x->yaw, 1), -180.0f);
    EXPECT_NEAR (plane (x).getSourceYawDegrees (1), -180.0f, 1e-4);
    // Colours lie in one flat buffer, four atoms per source, so source 1 fills atoms 0 to 3. Each
    // component is clamped by itself to 0..1: 1.5 becomes 1, -0.2 becomes 0 and 0.5 stays.
    send (x, "source 1 color 1.5 -0.2 0.5 1");
    EXPECT_EQ (atomAt (x->sourcecolor, 0), 1.0f);
    EXPECT_EQ (atomAt (x->sourcecolor, 1), 0.0f);
    EXPECT_EQ (atomAt (x->sourcecolor, 2), 0.5f);
    send (x, "source 1 visible 0");
    EXPECT_FALSE (plane (x).getSource (0)->visible);
    send (x, "source 1 showaperture 1");
    EXPECT_TRUE (plane (x).getSource (0)->apertureVisible);
    send (x, "source 1 showcoordinates 0");
    EXPECT_FALSE (plane (x).getSource (0)->coordinatesVisible);
    send (x, "source 2 orientationmode free");
    EXPECT_STREQ (x->orientationmode[1]->s_name, "free");

    maxhost::test::clearRecords();
    // In aed the distance comes last: azimuth 90, elevation 0, distance 2 gives x = 2 sin 90 = 2
    // and y = 2 cos 90 = 0. The record and the view are both checked, since the view holds its own
    // copy.
    send (x, "source 1 aed 90 0 2");
    EXPECT_TRUE (errors().empty()) << (errors().empty() ? "" : errors()[0]);
    expectNear (viewSource (x, 0), { 2.0f, 0.0f, 0.0f }, kTol, "source 1 at 90 degrees, 2 m");
    expectNear (stored (x->sourcespositions[0]), { 2.0f, 0.0f, 0.0f }, kTol, "stored");
    EXPECT_GE (modifications (x), 1);
}

TEST_F (ViewerHostTest, SpeakerMovesFromItsStoredPosition)
{
    t_orvelverb_control* x = make();
    // Loudspeaker 1 of five stands at -30 degrees: (-0.5, 0.866, 0).
    send (x, "speaker 1 x++ 0.5");
    EXPECT_TRUE (errors().empty());
    // The step is added to the stored x alone: -0.5 + 0.5 = 0, while y keeps cos(-30) = 0.866. The
    // loudspeaker therefore ends nearer to the centre than the 1 m it started at.
    expectNear (stored (x->speakerspositions[0]), { 0.0f, 0.8660254f, 0.0f }, kTol, "stored");
    expectNear (viewSpeaker (x, 0), { 0.0f, 0.8660254f, 0.0f }, kTol, "view");

    // Both selectors address the same loudspeaker, so the second name replaces the first. As with
    // sources, a number is accepted as a name.
    send (x, "loudspeaker 2 name left");
    EXPECT_EQ (plane (x).getSpeakerName (1), "left");
    send (x, "speaker 2 name 12");
    EXPECT_EQ (plane (x).getSpeakerName (1), "12");
    send (x, "speaker 3 visible 0.");
    EXPECT_FALSE (plane (x).getSpeaker (2)->visible);
    send (x, "speaker 3 color 1 0 0 1");
    EXPECT_EQ (plane (x).getSpeaker (2)->colour, juce::Colour::fromFloatRGBA (1.0f, 0.0f, 0.0f, 1.0f));

    maxhost::test::clearRecords();
    // Five loudspeakers take 15 numbers; the sixteenth, 9, is dropped with a warning and the rest
    // still applies. Naming xyz avoids the default type warning.
    send (x, "speakers xyz 1 0 0 0 1 0 -1 0 0 0 -1 0 0 0 1 9");
    EXPECT_EQ (warnings(), (std::vector<std::string> { "too many loudspeakers positions. only 5 positions will be read" }));
    expectNear (viewSpeaker (x, 4), { 0.0f, 0.0f, 1.0f }, kTol, "speaker 5");
    expectNear (stored (x->speakerspositions[2]), { -1.0f, 0.0f, 0.0f }, kTol, "speaker 3");
}

TEST_F (ViewerHostTest, ListenerFormsAndTexts)
{
    t_orvelverb_control* x = make();
    send (x, "listener rpy 10 20 30");
    // The record keeps degrees, in the order sent: roll, pitch, yaw. Three different values make a
    // swap visible.
    EXPECT_EQ (x->listenerroll, 10.0f);
    EXPECT_EQ (x->listenerpitch, 20.0f);
    EXPECT_EQ (x->listeneryaw, 30.0f);
    // The view keeps its angles in radians.
    const double d2r = M_PI / 180.0;
    EXPECT_NEAR (plane (x).getListener().roll, 10.0 * d2r, 1e-6);
    EXPECT_NEAR (plane (x).getListener().pitch, 20.0 * d2r, 1e-6);
    EXPECT_NEAR (plane (x).getListener().yaw, 30.0 * d2r, 1e-6);

    send (x, "listener pitch -5");
    EXPECT_EQ (x->listenerpitch, -5.0f);
    EXPECT_NEAR (plane (x).getListener().pitch, -5.0 * d2r, 1e-6);

    maxhost::test::clearRecords();
    // Without a format name the order is azimuth, distance, elevation: x = 2 sin 90 = 2, y = 2 cos
    // 90 = 0. Read as aed, the same numbers would mean distance 0 and give the origin.
    send (x, "listener 90 2 0");
    EXPECT_EQ (warnings(), (std::vector<std::string> { "using default coordinate type (ade)" }));
    expectNear (stored (x->listenerposition), { 2.0f, 0.0f, 0.0f }, kTol, "ade 90 2 0");
    expectNear (stored (plane (x).getListenerPosition()), { 2.0f, 0.0f, 0.0f }, kTol, "view");
    EXPECT_EQ (modifications (x), 1);

    maxhost::test::clearRecords();
    send (x, "listener xyz 1 2 3 4");
    EXPECT_EQ (warnings(), (std::vector<std::string> { "too many listener positions. only 1 position will be read" }));
    expectNear (stored (x->listenerposition), { 1.0f, 2.0f, 3.0f }, kTol, "xyz");
}

TEST_F (ViewerHostTest, RotateTurnsOneSourceOrAll)
{
    t_orvelverb_control* x = make();
    // The default circle: source 1 in front, source 2 at 90 degrees.
    send (x, "rotate 0 90 0 0");
    EXPECT_TRUE (errors().empty());
    // Index 0 addresses all sources, and the angle is added to each azimuth: 0 + 90 = 90 gives (1,
    // 0, 0), and 90 + 90 = 180 gives (0, -1, 0).
    expectNear (viewSource (x, 0), { 1.0f, 0.0f, 0.0f }, kTol, "source 1 turned to 90");
    expectNear (viewSource (x, 1), { 0.0f, -1.0f, 0.0f }, kTol, "source 2 turned to 180");
    EXPECT_GE (modifications (x), 1);
    // A rotation starts from the present position, not from the default one: 90 - 90 = 0 brings
    // source 1 back in front.
    send (x, "rotate 1 -90 0 0");
    expectNear (viewSource (x, 0), { 0.0f, 1.0f, 0.0f }, kTol, "source 1 back in front");
    expectNear (viewSource (x, 1), { 0.0f, -1.0f, 0.0f }, kTol, "source 2 stays");
}

TEST_F (ViewerHostTest, AreasAndAnchors)
{
    t_orvelverb_control* x = make();
    // The counts must be set first, as they decide which indices are valid: with two areas and
    // four anchors, area 3 and anchor 5 are the first ones refused.
    setAttr (x, "numareas", "2");
    setAttr (x, "numanchors", "4");
    // Unlike the source and speaker messages, the echo here leaves out the index atom: "areas 1 1
    // 2 3 4" is reported as "areas 1 2 3 4 ". Four numbers are one point and a rest, which cannot
    // be read as triples.
    const Row rows[] = {
        { "area index 0", "areas 0 clear", { "invalid areas index 0" }, {} },
        { "area beyond the count", "area 3 clear", { "invalid areas index 3" }, {} },
        { "areas without atoms", "areas", { "invalid message : areas " }, {} },
        { "a partial point", "areas 1 1 2 3 4",
          { "error reading positions", "invalid message : areas 1 2 3 4 " }, { "using default coordinate type (ade)" } },
        { "anchor without atoms", "anchor", { "invalid message : anchor " }, {} },
        { "anchor with two points", "anchor 1 xyz 1 2 3 4 5 6", { "invalid message : anchor xyz 1 2 3 4 5 6 " }, {} },
        { "anchor beyond the count", "anchor 5 xyz 1 2 3", { "invalid anchor index 5" }, {} },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE (r.name);
        maxhost::test::clearRecords();
        send (x, r.message);
        EXPECT_EQ (errors(), r.errors);
        EXPECT_EQ (warnings(), r.warnings);
        // The expected notification count is derived from the row. A lone index error, or a
        // message with no space and so no atoms, gives none; the other rows have a valid index and
        // give one, although their positions are refused.
        const bool indexRefused = r.errors.size() == 1 && r.errors[0].find ("index") != std::string::npos;
        const bool noAtoms = std::string (r.message).find (' ') == std::string::npos;
        EXPECT_EQ (modifications (x), indexRefused || noAtoms ? 0 : 1);
    }

    send (x, "areas 1 xyz 0 0 0 1 0 0 1 1 0");
    ASSERT_NE (plane (x).getArea (0), nullptr);
    EXPECT_EQ (plane (x).getArea (0)->points.size(), 3u);
    send (x, "areas 1 name 5");
    EXPECT_EQ (plane (x).getArea (0)->name, juce::String ("5"));
    send (x, "area 1 visible 0");
    EXPECT_FALSE (plane (x).getArea (0)->visible);
    maxhost::test::clearRecords();
    // An index with nothing after it is a valid message that empties the area, and it notifies
    // once. This differs from "areas" without an index, which is refused above.
    send (x, "areas 1");
    EXPECT_EQ (plane (x).getArea (0)->points.size(), 0u);
    EXPECT_EQ (modifications (x), 1);

    send (x, "anchor 2 xyz 1 2 3");
    ASSERT_NE (plane (x).getAnchor (1), nullptr);
    expectNear (stored (plane (x).getAnchor (1)->position), { 1.0f, 2.0f, 3.0f }, kTol, "anchor 2");
    send (x, "anchor 2 name door");
    EXPECT_EQ (plane (x).getAnchor (1)->name, "door");
}

TEST_F (ViewerHostTest, SnapshotNamesAndFactors)
{
    t_orvelverb_control* x = make();
    // A whole number may name a snapshot and is kept as the text "3"; a float is refused unless it
    // is quoted and so arrives as a symbol.
    send (x, "store 3");
    std::vector<std::string> names;
    plane (x).getSnapshotNames (names);
    EXPECT_EQ (names, (std::vector<std::string> { "3" }));
    send (x, "store 1.5");
    EXPECT_EQ (errors(), (std::vector<std::string> { "invalid message : store 1.5 " }));

    // Snapshot "1.5": the sources at the default circle; "b": source 1 at (0, 3, 0).
    send (x, "store \"1.5\"");
    send (x, "source 1 xyz 0 3 0");
    send (x, "store b");
    maxhost::test::clearRecords();
    send (x, "xsnapshot 1.5 b 0.5");
    EXPECT_TRUE (errors().empty());
    // The factor runs from the first snapshot to the second: y = 1 + 0.5 * (3 - 1) = 2. The source
    // stands at y = 3 when the message is sent, so a message without effect would show up here.
    expectNear (viewSource (x, 0), { 0.0f, 2.0f, 0.0f }, kTol, "half way from (0 1 0) to (0 3 0)");

    // The rows with none expect complete silence: no error and no post about a file.
    const Row rows[] = {
        { "symbol factor", "xsnapshot 1.5 b half", { "invalid message : xsnapshot 1.5 b half " }, {} },
        { "two atoms", "xsnapshot a b", { "invalid message : xsnapshot a b " }, {} },
        { "recall by a float", "recall 2.5", { "invalid message : recall 2.5 " }, {} },
        { "clear by a float", "clearsnapshot 2.5", { "invalid message : clearsnapshot 2.5 " }, {} },
        { "read none", "readsnapshot none", {}, {} },
        { "write none", "writesnapshot none", {}, {} },
        { "write two symbols", "writesnapshot a b", { "invalid message : writesnapshot a b " }, {} },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE (r.name);
        maxhost::test::clearRecords();
        send (x, r.message);
        EXPECT_EQ (errors(), r.errors);
        EXPECT_TRUE (posts().empty());
    }
    // Snapshot 3 was stored before source 1 moved, so recalling it leads from y = 2 back to y = 1.
    send (x, "recall 3");
    expectNear (viewSource (x, 0), { 0.0f, 1.0f, 0.0f }, kTol, "recalled");
    send (x, "clearsnapshot");
    // The vector still holds "3" from the first call, so this passes only if getSnapshotNames
    // replaces the old contents instead of appending.
    plane (x).getSnapshotNames (names);
    EXPECT_TRUE (names.empty());
}

TEST_F (ViewerHostTest, ViewerMethodsAreRegisteredAndDocumented)
{
    t_orvelverb_control* x = make();
    setAttr (x, "numareas", "1");
    setAttr (x, "numanchors", "1");
    // Order matters in this list: "store a" comes before the messages that use snapshot a. Only
    // the result of sendMessage is checked, not the texts.
    for (const char* message : { "writesnapshot none", "readsnapshot none", "clearsnapshot", "store a", "recall a",
                                 "xsnapshot a a 0", "listener 0 1 0", "rotate 1 0 0 0", "areas 1 clear", "area 1 clear",
                                 "anchor 1 name a", "adjustzoom", "source 1 radius 1", "loudspeakers 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0",
                                 "speakers 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0", "loudspeaker 1 name a", "speaker 1 name b" })
    {
        // The first atom is the selector and the rest are the arguments. For a message of one word
        // the count is 0.
        std::vector<t_atom> a = atoms (message);
        EXPECT_TRUE (maxhost::sendMessage (ob (x), 0, a[0].a_w.w_sym, static_cast<long> (a.size() - 1), a.data() + 1))
            << message;
    }
    maxhost::runUntilIdle();

    MaxXmlDocumentation::Record record;
    record.object = ob (x);
    std::vector<MaxXmlDocumentation::Method> methods;
    MaxXmlDocumentation::getObjectMethodsDescription (record, methods);
    // Returns a pointer into methods, so that vector must stay unchanged while a result is in use;
    // null means the method is not listed.
    auto find = [&] (const char* name) -> const MaxXmlDocumentation::Method* {
        for (const auto& m : methods)
            if (m.name == name)
                return &m;
        return nullptr;
    };
    for (const char* name : { "loudspeakers", "speakers", "loudspeaker", "speaker" })
    {
        const auto* m = find (name);
        ASSERT_NE (m, nullptr) << name;
        EXPECT_EQ (m->digest, Vort::MaxMspExternalDocumentation::getMethodDescription (name)) << name;
        // Needed besides the comparison, because two empty texts would also be equal.
        EXPECT_FALSE (m->digest.empty()) << name;
    }
    // "loudspeaker" has a description but no arguments, while "speaker" lists three, with names
    // and types matched by position.
    EXPECT_TRUE (find ("loudspeaker")->argumentNames.empty());
    EXPECT_EQ (find ("speaker")->argumentNames,
               (std::vector<olv::String> { "speaker index", "name of the property", "value" }));
    EXPECT_EQ (find ("speaker")->argumentTypes,
               (std::vector<olv::String> { "int", "symbol", "list of int or float or symbol" }));
    // These selectors were all accepted in the loop above, so being absent here means
    // undocumented, not unregistered.
    for (const char* undocumented : { "store", "rotate", "listener", "areas", "anchor", "adjustzoom", "source" })
        EXPECT_EQ (find (undocumented), nullptr) << undocumented;
}

// Malformed atoms of every kind reach every viewer message without harm:
// each ends in its texts, and the objects stay usable (the sanitizer tree
// checks every read).
TEST_F (ViewerHostTest, HostileArgumentsAreRefusedSafely)
{
    t_orvelverb_control* x = make();
    setAttr (x, "numareas", "2");
    setAttr (x, "numanchors", "2");
    const char* selectors[] = { "source", "speaker", "loudspeaker", "speakers", "loudspeakers", "listener", "rotate",
                                "areas", "area", "anchor", "store", "recall", "xsnapshot", "clearsnapshot" };
    // The numbers include edges of the integer types: 2147483648 is one more than a 32-bit int can
    // hold, and -9223372036854775807 is one above the lowest 64-bit value. Other tails stop right
    // after a property name, or put a symbol where a number belongs.
    const char* tails[] = { "", "foo", "1", "-1", "0", "2147483648", "-9223372036854775807", "1.5", "inf", "NaN",
                            "1 foo", "1 name", "1 color", "1 color 1", "1 visible", "1 xyz", "1 xyz inf 0 0",
                            "1 aed NaN NaN NaN", "1 lookat 1 2", "1 orientationmode 5", "foo bar baz", "1 2 3 4 5 6 7",
                            "300 aperture 5", "1 x++ inf", "rpy 1", "yaw", "0 inf inf inf", "1 clear", "1 name 5",
                            "a b c", "1.5 2.5 x" };
    // Every selector is paired with every tail on the same object, so each message meets whatever
    // state the earlier ones left.
    for (const char* selector : selectors)
        for (const char* tail : tails)
        {
            std::vector<t_atom> a = atoms (tail);
            maxhost::sendMessage (ob (x), 0, gensym (selector), static_cast<long> (a.size()), a.data());
        }
    // Queued updates have to run before the records are cleared; otherwise their texts could be
    // counted against the last message.
    maxhost::runUntilIdle();
    maxhost::test::clearRecords();
    // An absolute position is used because the result then does not depend on where the earlier
    // messages left the source.
    send (x, "source 1 xyz 0 2 0");
    EXPECT_TRUE (errors().empty());
    expectNear (viewSource (x, 0), { 0.0f, 2.0f, 0.0f }, 1e-6, "still moves");
}
