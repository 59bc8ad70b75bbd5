// Outlets and cords: order of outlets, synchronous delivery through every
// cord in connection order, copied atoms, recorded traffic, feedback loops.

#include "HostFixture.h"

class HostOutlets : public HostTest
{
};

TEST_F (HostOutlets, NewestOutletIsLeftmost)
{
    t_object* p = make ("hostprobe"); // creates its right outlet first
    t_object* left = make ("hostprobe");
    t_object* right = make ("hostprobe");
    ASSERT_EQ (maxhost::getOutletCount (p), 2);
    ASSERT_TRUE (maxhost::connect (p, 0, left, 0));
    ASSERT_TRUE (maxhost::connect (p, 1, right, 0));
    maxhost::sendText (p, 0, "out 1 sym viaRight");
    EXPECT_EQ (lastPost (right), "sym [viaRight]");
    EXPECT_EQ (posts (left), std::vector<std::string> { "new hostprobe with 0 atoms" });
    maxhost::sendText (p, 0, "out 0 7");
    EXPECT_EQ (lastPost (left), "int 7");
}

TEST_F (HostOutlets, DeliveryIsSynchronousInConnectionOrder)
{
    t_object* src = make ("hostprobe");
    t_object* a = make ("hostprobe");
    t_object* b = make ("hostprobe");
    t_object* c = make ("hostprobe");
    // Fan-out in connection order: c, a, b; then a relays to b's second path.
    ASSERT_TRUE (maxhost::connect (src, 0, c, 0));
    ASSERT_TRUE (maxhost::connect (src, 0, a, 0));
    ASSERT_TRUE (maxhost::connect (src, 0, b, 0));
    maxhost::test::clearRecords();
    maxhost::sendText (src, 0, "out 0 gimme 1 2");
    std::vector<t_object*> order;
    std::vector<std::string> texts;
    for (const auto& line : maxhost::test::console())
        order.push_back (line.object), texts.push_back (line.text);
    ASSERT_EQ (order, (std::vector<t_object*> { c, a, b }));
    // Each receiver got the atoms as sent, although the first one overwrote
    // its own copy (hostprobe's gimme clobbers its first atom).
    for (const auto& t : texts)
        EXPECT_EQ (t, "gimme gimme 2 L1 L2");
}

TEST_F (HostOutlets, TrafficIsRecordedPerOutlet)
{
    t_object* p = make ("hostprobe");
    maxhost::test::clearRecords();
    struct Case { const char* message; long outlet; const char* selector; size_t atoms; };
    const Case cases[] = {
        { "out 0", 0, "bang", 0 },
        { "out 1 5", 1, "int", 1 },
        { "out 0 0.5", 0, "float", 1 },
        { "out 1 1 2 3", 1, "list", 3 },
        { "out 0 dictionary u1", 0, "dictionary", 1 },
    };
    for (const Case& c : cases)
        maxhost::sendText (p, 0, c.message);
    const auto sent = maxhost::test::outletMessages();
    ASSERT_EQ (sent.size(), std::size (cases));
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (sent[i].object, p) << cases[i].message;
        EXPECT_EQ (sent[i].outlet, cases[i].outlet) << cases[i].message;
        EXPECT_EQ (sent[i].selector, cases[i].selector) << cases[i].message;
        EXPECT_EQ (sent[i].atoms.size(), cases[i].atoms) << cases[i].message;
    }
    EXPECT_STREQ (atom_getsym (&sent[4].atoms[0])->s_name, "u1");
}

TEST_F (HostOutlets, FeedbackLoopStopsWithAnError)
{
    t_object* a = make ("hostprobe");
    t_object* b = make ("hostprobe");
    // a -> b -> a twice: without a limit this would never end.
    ASSERT_TRUE (maxhost::connect (a, 0, b, 0));
    ASSERT_TRUE (maxhost::connect (b, 0, a, 0));
    ASSERT_TRUE (maxhost::connect (b, 0, a, 0));
    maxhost::test::clearRecords();
    maxhost::sendText (a, 0, "relay x");
    const auto e = errors();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_NE (e[0].find ("message loop"), std::string::npos) << e[0];
    // Later messages are delivered normally again.
    maxhost::sendText (b, 0, "bang");
    EXPECT_EQ (lastPost (b), "bang");
}

TEST_F (HostOutlets, CordsOfAFreedObjectGoAway)
{
    t_object* src = make ("hostprobe");
    t_object* dst = make ("hostprobe");
    ASSERT_TRUE (maxhost::connect (src, 0, dst, 0));
    object_free (dst);
    maxhost::test::clearRecords();
    maxhost::sendText (src, 0, "out 0 5"); // must not reach the freed record
    EXPECT_TRUE (posts().empty());
}

TEST_F (HostOutlets, CordsAreChecked)
{
    t_object* p = make ("hostprobe");
    t_object* s = make ("hostsig~ 1 1");
    std::string why;
    EXPECT_FALSE (maxhost::connect (p, 2, s, 0, &why));
    EXPECT_EQ (why, "hostprobe has no outlet 2 (it has 2)");
    EXPECT_FALSE (maxhost::connect (p, 0, s, 1, &why));
    EXPECT_EQ (why, "hostsig~ has no inlet 1 (it has 1)");
    EXPECT_FALSE (maxhost::connect (s, 0, p, 0, &why));
    EXPECT_EQ (why, "signal outlet 0 of hostsig~ into message inlet 0 of hostprobe");
    EXPECT_TRUE (maxhost::connect (p, 0, s, 0, &why)); // messages may enter a signal inlet
}
