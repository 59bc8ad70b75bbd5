// Messages reaching methods: argument conversion, errors, replaced methods,
// obex, notifications, assist and double click.

#include "HostFixture.h"

// Sends messages to test objects and reads what arrived from the lines their methods post to the
// console. Text messages go through sendText, which checks the selector and converts the
// arguments, while object_method reaches a method directly, even one that a message may not call.
// The record lists are shared by the whole test, so the loops clear them before each case. Later
// tests cover inlets, stored objects, notifications and the end of an object's life.
class HostDispatch : public HostTest
{
};

TEST_F (HostDispatch, TypedArgumentsAreConverted)
{
    t_object* p = make ("hostprobe");
    struct Case { const char* message; const char* posted; };
    const Case cases[] = {
        { "bang", "bang" },
        { "bang 1 2", "bang" },                          // extras dropped
        { "5", "int 5" },
        { "2.75", "float 2.75" },
        { "int 2.75", "int 2" },                         // a float for A_LONG truncates
        { "float 3", "float 3" },                        // a long for A_FLOAT converts
        { "int", "int 0" },                              // missing number: 0
        { "sym hello", "sym [hello]" },
        { "sym", "sym []" },                             // missing symbol: ""
        { "lf 4 0.25", "lf 4 0.25" },
        { "lf 4.9 2 extra", "lf 4 2" },
        { "fsl 0.5 word -7", "fsl 0.5 [word] -7" },      // floats and integers in their registers
        { "fsl 1", "fsl 1 [] 0" },
        { "deflt", "deflt 0 0 []" },
        { "deflt 9 1.5 z", "deflt 9 1.5 [z]" },
        { "gimme 1 2.5 x", "gimme gimme 3 L1 F2.5 S[x]" },
        { "1 2", "gimme list 2 L1 L2" },
        { "gimme", "gimme gimme 0" },
    };
    for (const Case& c : cases)
    {
        // Without this, lastPost could return the line of the previous case and hide a message
        // that posted nothing.
        maxhost::test::clearRecords();
        EXPECT_TRUE (maxhost::sendText (p, 0, c.message)) << c.message;
        EXPECT_EQ (lastPost (p), c.posted) << c.message;
        EXPECT_TRUE (errors().empty()) << c.message;
    }
}

TEST_F (HostDispatch, RefusedMessagesNameClassAndSelector)
{
    t_object* p = make ("hostprobe");
    struct Case { const char* message; const char* error; };
    const Case cases[] = {
        { "nosuch 1", "hostprobe: no method for message \"nosuch\"" },
        { "secret 3", "hostprobe: method \"secret\" cannot be called by a message" },
        { "int word", "hostprobe: bad argument 1 for message \"int\"" },
        { "sym 3", "hostprobe: bad argument 1 for message \"sym\"" },
        { "lf 1 two", "hostprobe: bad argument 2 for message \"lf\"" },
    };
    for (const Case& c : cases)
    {
        maxhost::test::clearRecords();
        EXPECT_FALSE (maxhost::sendText (p, 0, c.message)) << c.message;
        // An ASSERT, because the next line reads element 0 and must not run on an empty list.
        ASSERT_EQ (errors().size(), 1u) << c.message;
        EXPECT_EQ (errors()[0], c.error);
        EXPECT_TRUE (posts (p).empty()) << c.message; // the method never ran
    }
}

TEST_F (HostDispatch, LaterMethodOfTheSameNameReplacesTheEarlier)
{
    t_object* p = make ("hostprobe");
    maxhost::test::clearRecords();
    maxhost::sendText (p, 0, "reset");
    // Comparing the whole list shows that the replaced method did not run as well, which lastPost
    // alone would miss.
    EXPECT_EQ (posts (p), std::vector<std::string> { "reset two" });
}

TEST_F (HostDispatch, NativeMethodsRunThroughObjectMethod)
{
    t_object* p = make ("hostprobe");
    // The same method is refused when it comes as a text message. Here the value 42 travels in the
    // pointer argument itself and is never dereferenced.
    object_method (p, gensym ("secret"), reinterpret_cast<void*> (42));
    EXPECT_EQ (lastPost (p), "secret 42");
    EXPECT_EQ (object_method (p, gensym ("nosuch")), nullptr);
    EXPECT_TRUE (maxhost::test::doubleClick (p));
    EXPECT_EQ (lastPost (p), "dblclick");
    // The second argument picks the side, 1 for inlets and 2 for outlets; the third is the index
    // counted from 0.
    EXPECT_EQ (maxhost::test::assist (p, 1, 2), "inlet 2");
    EXPECT_EQ (maxhost::test::assist (p, 2, 0), "outlet 0");
}

TEST_F (HostDispatch, EveryInletOfASignalObjectReachesIt)
{
    t_object* s = make ("hostsig~ 3 1");
    ASSERT_EQ (maxhost::getInletCount (s), 3);
    for (long inlet = 0; inlet < 3; ++inlet)
    {
        maxhost::test::clearRecords();
        EXPECT_TRUE (maxhost::sendText (s, inlet, "report")) << inlet;
        EXPECT_EQ (posts (s).size(), 1u) << inlet;
    }
    // Three inlets have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE (maxhost::sendText (s, 3, "report"));
}

TEST_F (HostDispatch, ObexAndNotifications)
{
    t_object* p = make ("hostprobe");
    maxhost::sendText (p, 0, "lookup");
    EXPECT_EQ (lastPost (p), "lookup -1 null"); // missing key: MAX_ERR_GENERIC
    maxhost::sendText (p, 0, "store");
    maxhost::sendText (p, 0, "lookup");
    // The 0 is the error code of a lookup that succeeded, where the one before the store gave -1.
    EXPECT_EQ (lastPost (p), "lookup 0 right");

    maxhost::sendText (p, 0, "notify");
    const auto& n = maxhost::test::notifications();
    ASSERT_EQ (n.size(), 1u);
    // The object sends itself as the data, so both the sender and the data pointer equal p.
    EXPECT_EQ (n[0].object, p);
    EXPECT_EQ (n[0].message, "modified");
    EXPECT_EQ (n[0].data, p);
}

TEST_F (HostDispatch, ObjectsAreZeroedAndNamedByTheirClass)
{
    t_object* p = make ("hostprobe 1 two");
    EXPECT_EQ (posts (p).front(), "new hostprobe with 2 atoms");
    EXPECT_STREQ (object_classname (p)->s_name, "hostprobe");
    EXPECT_EQ (object_free (p), MAX_ERR_NONE);
    EXPECT_EQ (object_free (nullptr), MAX_ERR_INVALID_PTR);
    // The free routine ran before the record went.
    EXPECT_EQ (posts().back().rfind ("free ", 0), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
// Built only with AddressSanitizer, which turns the overrun into an abort with a known text.
TEST_F (HostDispatch, AssistBufferOverrunIsCaught)
{
    // hostprobe 600 writes 600 bytes into the 512-byte assist buffer.
    t_object* p = make ("hostprobe 600");
    // The death test runs the call in a child process, so the abort does not end the test program.
    EXPECT_DEATH (maxhost::test::assist (p, 1, 0), "heap-buffer-overflow");
}
#endif
