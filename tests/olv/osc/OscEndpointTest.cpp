// The endpoint: console listeners, the generic addresses, documentation,
// delivery, the pending bundle and its drain, and preset loads that would
// recurse.

#include "OscTestEndpoint.h"

#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <thread>

//==============================================================================
// Counting operator new: the drain test expects no allocation at all.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace
{
// Both are atomics because the replaced operator new below serves the whole program and can be
// entered from several threads at once. Their constant initial values are in place before any
// dynamic initialisation, so an early allocation already reads a valid flag.
std::atomic<bool> countAllocations { false };
std::atomic<long> allocationCount { 0 };
}

// Replaces the global allocator for the whole test program. The default array and nothrow forms
// forward here, so they are counted too; over-aligned allocations and direct malloc calls are not.
void* operator new (std::size_t size)
{
    if (countAllocations.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);

    // malloc (0) may return null, which would look like a failure here, so a request for zero
    // bytes asks for one.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Memory from the operator above comes from malloc, so both delete forms must hand it to free.
// Compilers may call the sized form from C++14 on, hence the pair.
void operator delete (void* p) noexcept                 { std::free (p); }
void operator delete (void* p, std::size_t) noexcept    { std::free (p); }

namespace
{

using olv::OSCBundle;
using olv::OSCMessage;
using oscTest::Listener;
using oscTest::TestEndpoint;

//==============================================================================
/** Gives each test a folder of its own for preset files. */
class OscEndpoint : public ::testing::Test
{
protected:
    // Set in SetUp and stored without a trailing slash; tests append "/" and a file name.
    std::string folder;

    void SetUp() override
    {
        // The test's own name is part of the path, so tests running in parallel processes do not
        // overwrite each other's files.
        folder = std::string (ORVEL_TEST_BINARY_DIR) + "/endpoint_presets_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run are removed first. Nothing cleans up afterwards, so the
        // folder stays until the same test runs again.
        std::system (("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    }

    // Returns the full path, ready for a load or for quoting inside another preset.
    std::string write (const std::string& name, const std::string& content)
    {
        const auto path = folder + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is flushed
        // before the path is returned. Binary mode keeps line endings exactly as the test wrote
        // them.
        std::ofstream (path, std::ios::binary) << content;
        return path;
    }
};

//==============================================================================
TEST_F (OscEndpoint, ListenersAreAddedOnceAndCalledInOrder)
{
    TestEndpoint endpoint;
    Listener a, b;
    std::vector<std::string> log;
    // One log shared by both listeners shows how their calls interleave, which the separate post
    // lists cannot.
    a.sharedLog = b.sharedLog = &log;
    a.name = "a";
    b.name = "b";

    // With no listener this post is dropped, not kept for later: the expected lists below start
    // with "m".
    endpoint.postMessage ("nobody hears this");
    endpoint.addListener (&a);
    // A null pointer and a second add of a are both ignored, so four calls leave two listeners.
    endpoint.addListener (nullptr);
    endpoint.addListener (&a);
    endpoint.addListener (&b);
    EXPECT_EQ (endpoint.getNumListeners(), 2u);

    endpoint.postMessage ("m");
    endpoint.postError ("e");
    endpoint.postLines ({ "l1", "l2" });

    // The number is the kind of post: 0 for postMessage and for each line of postLines, 2 for
    // postError.
    const std::vector<Listener::Post> expected { { 0, "m" }, { 2, "e" }, { 0, "l1" }, { 0, "l2" } };
    EXPECT_EQ (a.posts, expected);
    EXPECT_EQ (b.posts, expected);
    // Each post reaches a and then b before the next one starts, so "b:l1" comes before "a:l2".
    EXPECT_EQ (log, (std::vector<std::string> { "a:m", "b:m", "a:e", "b:e", "a:l1", "b:l1", "a:l2", "b:l2" }));

    endpoint.removeListener (&a);
    endpoint.postMessage ("only b");
    EXPECT_EQ (a.posts.size(), 4u);
    EXPECT_EQ (b.posts.size(), 5u);
}

//==============================================================================
TEST_F (OscEndpoint, GenericAddresses)
{
    // Empty lists are compared as well, so a case also proves what must not be posted, received or
    // refused.
    struct Case
    {
        const char* name;
        OSCMessage message;
        bool handled;
        std::vector<std::string> posted;     // texts reaching the listener
        std::vector<std::string> received;   // what the handler's own part took, "text|origin"
        std::vector<std::string> refused;    // what it refused
    };

    auto msg = [] (const char* line) { return OSCMessage::fromText (line); };

    // The first two lines have two spaces before the colon because their argument text is empty
    // while its separating space is still written.
    const std::vector<std::string> docLines {
        "/post/version  : prints the object version in the Max window",
        "/dump  : send the current state of the object through the dump outlet",
        "/preset/load [string] : loads a preset from file (.txt, .xml, .osc)",
        "/preset/export [string] : exports a preset to file (.txt, .xml, .osc, .json)",
    };

    // A "/set" message loses its first address part and is delivered again, so "/set/set/gain 2"
    // becomes "/set/gain 2" and then "/gain 2", received once. That delivery carries origin 1, not
    // the caller's 7. "/dump" is listed in the documentation, yet the generic handler returns
    // false for it.
    const Case cases[] = {
        { "PostState", msg ("/post/state"), true, { "/gain 0.5", "/inner 1", "/deep 'x'" }, {}, {} },
        { "PostStateWithArgument", msg ("/post/state 1"), false, {}, {}, {} },
        { "PostDoc", msg ("/post/doc"), true, docLines, {}, {} },
        { "PostVersionPostsNothing", msg ("/post/version"), true, {}, {}, {} },
        { "PostVersionWithArgument", msg ("/post/version x"), false, {}, {}, {} },
        { "PostAlone", msg ("/post"), false, {}, {}, {} },
        { "DumpIsOnlyDocumented", msg ("/dump"), false, {}, {}, {} },
        { "LoadWithoutArgument", msg ("/preset/load"), false, {}, {}, {} },
        { "LoadWithNumber", msg ("/preset/load 3"), false, {}, {}, {} },
        { "ExportWithNumber", msg ("/preset/export 3"), false, {}, {}, {} },
        { "PresetOther", msg ("/preset/save 'x'"), false, {}, {}, {} },
        { "SetAlone", msg ("/set"), false, {}, {}, {} },
        { "SetTrailingSlash", msg ("/set/"), false, {}, {}, {} },
        { "SetRedelivers", msg ("/set/gain 3"), true, {}, { "/gain 3|1" }, {} },
        { "SetRedeliversRefused", msg ("/set/unknown 3"), false, {}, {}, { "/unknown 3|1" } },
        { "SetTwice", msg ("/set/set/gain 2"), true, {}, { "/gain 2|1" }, {} },
        // The "/preset" branch is tested first: this pattern also matches
        // "/preset", so it never reaches "/post/state".
        { "WildcardTakenByPresetBranch", msg ("/p*/state"), false, {}, {}, {} },
        { "WildcardPostDoc", msg ("/po?t/doc"), true, docLines, {}, {} },
        { "Unknown", msg ("/other 1"), false, {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The received and refused lists accumulate, so each case needs a fresh endpoint.
        TestEndpoint endpoint;
        Listener listener;
        endpoint.addListener (&listener);

        // The state nests two levels deep, yet "/post/state" is expected to give one post per
        // message: "/gain 0.5", "/inner 1", "/deep 'x'".
        OSCBundle inner;
        inner.addMessage ("/inner", int32_t (1));
        OSCBundle deeper;
        deeper.addMessage ("/deep", "x");
        inner.addBundle (deeper);
        endpoint.state.addMessage ("/gain", 0.5f);
        endpoint.state.addBundle (inner);

        // Passed as a variable so the test can see whether the handler changes it; it must still
        // be 7 after a "/set" that delivers with origin 1.
        int origin = 7;
        EXPECT_EQ (endpoint.processGenericOscMessage (c.message, origin), c.handled);
        EXPECT_EQ (origin, 7);
        EXPECT_EQ (listener.texts(), c.posted);
        EXPECT_EQ (endpoint.received, c.received);
        EXPECT_EQ (endpoint.refused, c.refused);
    }
}

TEST_F (OscEndpoint, DocumentationLists)
{
    olv::OscDocumentation doc;
    // Six adds leave three entries: the root, the empty description and the exact repeat are
    // dropped. The same address with other arguments counts as a new entry.
    doc.add ("/", "", "the root is never documented");
    doc.add ("/a", "[float]", "");
    doc.add ("/gain", "[float]", "sets the gain");
    doc.add ("/gain", "[float]", "sets the gain");
    doc.add ("/gain", "[int]", "sets the gain");
    doc.add ("/x", "", "no argument");
    ASSERT_EQ (doc.getEntries().size(), 3u);

    EXPECT_EQ (doc.toTextLines (false), (std::vector<std::string> {
        "/gain [float] : sets the gain", "/gain [int] : sets the gain", "/x  : no argument" }));
    // Aligned form: the longest head, "/gain [float]", has 13 characters, so "/gain [int]" with 11
    // gets two more spaces before its colon.
    EXPECT_EQ (doc.toTextLines (true), (std::vector<std::string> {
        "/gain [float] : sets the gain", "/gain [int]   : sets the gain", "/x            : no argument" }));

    olv::OscDocumentation other;
    other.add ("/x", "", "no argument");
    other.add ("/y", "", "why");
    // "/x" is already present, so only "/y" is appended, giving 3 + 1 = 4. Merging the list into
    // itself then finds every entry present and adds nothing.
    doc.merge (other);
    doc.merge (doc);
    ASSERT_EQ (doc.getEntries().size(), 4u);
    EXPECT_EQ (doc.getEntries()[3].address.getText(), "/y");

    // The qualified call bypasses any override in the test endpoint, so only the four generic
    // entries are returned.
    const auto base = TestEndpoint().olv::OscInterface::getOscDocumentation();
    ASSERT_EQ (base.getEntries().size(), 4u);
    EXPECT_EQ (base.getEntries()[0].address.getText(), "/post/version");
    EXPECT_EQ (base.getEntries()[3].arguments, "[string]");
}

//==============================================================================
TEST_F (OscEndpoint, DeliveryGoesOnAfterRefusals)
{
    TestEndpoint endpoint;
    Listener listener;
    endpoint.addListener (&listener);

    // A refused message comes first at both levels, so each accepted one proves that delivery
    // continued after a refusal.
    OSCBundle nested;
    nested.addMessage ("/refused/inner", int32_t (2));
    nested.addMessage ("/gain", 0.25f);

    OSCBundle b;
    b.addMessage ("/refused", int32_t (1));
    b.addMessage ("/gain", 0.5f);
    b.addBundle (nested);
    b.addMessage ("/refused", "x");

    // One refusal makes the result false, but the walk still visits all five messages in order,
    // entering the nested bundle where it stands. Origin 5 reaches nested messages too.
    EXPECT_FALSE (endpoint.deliverOscBundle (b, 5));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 0.5|5", "/gain 0.25|5" }));
    EXPECT_EQ (endpoint.refused, (std::vector<std::string> { "/refused 1|5", "/refused/inner 2|5", "/refused 'x'|5" }));
    // Each refused message is posted once as an error, without its origin; accepted ones post
    // nothing.
    EXPECT_EQ (listener.posts, (std::vector<Listener::Post> {
        { 2, "/refused 1" }, { 2, "/refused/inner 2" }, { 2, "/refused 'x'" } }));

    OSCBundle handledOnly;
    handledOnly.addMessage ("/gain", 1.0f);
    OSCBundle nestedRefusal;
    nestedRefusal.addBundle (handledOnly);
    // The result of a nested bundle passes up: true while everything inside is handled, false once
    // "/nope" is added.
    EXPECT_TRUE (endpoint.deliverOscBundle (nestedRefusal, 0));
    nestedRefusal.addBundle (OSCBundle (OSCMessage ("/nope")));
    EXPECT_FALSE (endpoint.deliverOscBundle (nestedRefusal, 0));
}

TEST_F (OscEndpoint, PendingBundleDrain)
{
    TestEndpoint endpoint;
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));   // nothing pending

    OSCBundle b;
    // The tag 42 belongs to the sender's bundle and must not show up on the pending one, which
    // keeps its default of 1.
    b.setTimeTag (42);
    b.addMessage ("/gain", 0.5f);
    endpoint.postToPendingBundle (b);
    endpoint.postToPendingBundle (OSCBundle (OSCMessage ("/gain")));

    // The first argument chooses between moving the content out (true) and copying it (false); the
    // second chooses whether to wait for the lock.
    const auto copy = endpoint.takePendingBundle (false, true);
    EXPECT_EQ (copy.size(), 2u);
    EXPECT_EQ (copy.getTimeTag(), 1u);          // the pending bundle's own tag
    EXPECT_TRUE (endpoint.received.empty());

    // The copy above left both messages in place, so this flush still delivers them. A message
    // without arguments prints with a trailing space, hence "/gain |0".
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 0.5|0", "/gain |0" }));

    EXPECT_TRUE (endpoint.takePendingBundle (true, true).isEmpty());
    EXPECT_TRUE (endpoint.takePendingBundle (false, false).isEmpty());

    endpoint.postToPendingBundle (OSCBundle (OSCMessage ("/unknown")));
    // This is the waiting form of the flush. Its result is that of the delivery, so a refused
    // message gives false, whereas an empty bundle gave true.
    EXPECT_FALSE (endpoint.flushPendingOsc (3, true));
    EXPECT_EQ (endpoint.refused, (std::vector<std::string> { "/unknown |3" }));
}

TEST_F (OscEndpoint, BusyLockLeavesThePendingBundleForLater)
{
    TestEndpoint endpoint;
    endpoint.postToPendingBundle (OSCBundle (OSCMessage::fromText ("/gain 2")));

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;

    // The lock has to be held by a second thread: it is recursive, so a try from the thread that
    // owns it would succeed and prove nothing.
    std::thread sender ([&]
    {
        const std::lock_guard<std::recursive_mutex> hold (endpoint.getPendingBundleLock());
        std::unique_lock<std::mutex> l (m);
        held = true;
        cv.notify_all();
        // Waiting gives up only m; the pending bundle's lock stays held until the thread ends. The
        // predicate covers spurious wake-ups and a release set before the wait begins.
        cv.wait (l, [&] { return release; });
    });

    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [&] { return held; });
    }

    // The try form neither waits nor takes anything while the lock is held.
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));
    // Empty here means the lock was busy, not that nothing is pending: "/gain 2" is still there
    // for the flush after the join.
    EXPECT_TRUE (endpoint.takePendingBundle (true, false).isEmpty());
    EXPECT_TRUE (endpoint.received.empty());

    {
        std::lock_guard<std::mutex> l (m);
        release = true;
    }
    cv.notify_all();
    // The join guarantees that the lock is free again; without it the next try could still find it
    // busy and deliver nothing.
    sender.join();

    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 2|0" }));

    // The lock is recursive: a sender already holding it may post.
    {
        const std::lock_guard<std::recursive_mutex> hold (endpoint.getPendingBundleLock());
        endpoint.postToPendingBundle (OSCBundle (OSCMessage::fromText ("/gain 3")));
    }
    EXPECT_EQ (endpoint.takePendingBundle (true, true).size(), 1u);
}

TEST_F (OscEndpoint, EmptyDrainAllocatesNothing)
{
    TestEndpoint endpoint;
    // One post and one drain beforehand put the endpoint in its normal running state, so the loop
    // does not measure first-use allocations.
    endpoint.postToPendingBundle (OSCBundle (OSCMessage::fromText ("/gain 1")));
    endpoint.flushPendingOsc (0, false);    // the pending bundle has had storage

    allocationCount = 0;
    countAllocations = true;

    // Results are gathered in a plain bool so that no gtest code runs while counting. In the loop
    // the flush is the left operand of &&, so it is called in every round even after a false
    // result.
    bool allTrue = true;

    for (int block = 0; block < 100; ++block)
        allTrue = endpoint.flushPendingOsc (0, false) && allTrue;

    countAllocations = false;
    EXPECT_TRUE (allTrue);
    EXPECT_EQ (allocationCount.load(), 0);
}

// The try drain skips the lock while nothing was posted since the last move:
// every post after a take, by either form, must still reach it, and a copy
// (no move) leaves the bundle to drain.
TEST_F (OscEndpoint, TryDrainSeesEveryPostAfterATake)
{
    TestEndpoint endpoint;
    endpoint.postToPendingBundle (OSCBundle (OSCMessage::fromText ("/gain 1")));
    // A take by the waiting form empties the bundle, so the flush after it has nothing to deliver.
    EXPECT_EQ (endpoint.takePendingBundle (true, true).size(), 1u);
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));
    EXPECT_TRUE (endpoint.received.empty());

    endpoint.postToPendingBundle (OSCBundle (OSCMessage::fromText ("/gain 2")));
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 2|0" }));
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false)); // drained: nothing again
    EXPECT_EQ (endpoint.received.size(), 1u);

    endpoint.postToPendingBundle (OSCBundle (OSCMessage::fromText ("/gain 3")));
    EXPECT_EQ (endpoint.takePendingBundle (false, true).size(), 1u); // a copy
    EXPECT_TRUE (endpoint.flushPendingOsc (0, false));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 2|0", "/gain 3|0" }));
}

TEST_F (OscEndpoint, SelfLoadingPresetEndsWithAnError)
{
    TestEndpoint endpoint;
    Listener listener;
    endpoint.addListener (&listener);
    const auto path = folder + "/self.txt";
    // The quotes make the path a single text argument. The file holds a message on either side of
    // the load of itself, so the test sees whether delivery goes on past the refusal.
    write ("self.txt", "/gain 1\n/preset/load '" + path + "'\n/gain 2\n");

    EXPECT_FALSE (endpoint.loadPreset (path, 4));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 1|4", "/gain 2|4" }));
    EXPECT_EQ (listener.posts, (std::vector<Listener::Post> { { 2, "/preset/load '" + path + "'" } }));
    // The inner load is refused before it begins, so both counters stay at 1. The outer load still
    // runs to its end, clearing both flags although it returned false.
    EXPECT_EQ (endpoint.willLoadCount, 1);
    EXPECT_EQ (endpoint.didLoadCount, 1);
    EXPECT_FALSE (endpoint.isLoadingPreset());
    EXPECT_FALSE (endpoint.getPresetFlag());
}

TEST_F (OscEndpoint, TwoFileCycleEndsWithAnError)
{
    TestEndpoint endpoint;
    Listener listener;
    endpoint.addListener (&listener);
    const auto a = folder + "/a.txt", b = folder + "/b.coll";
    write ("a.txt", "/preset/load '" + b + "'\n/gain 1");
    // In a .coll file each entry has an index and a comma before the message and a semicolon after
    // it.
    write ("b.coll", "1, /preset/load '" + a + "';\n");

    int origin = 0;
    EXPECT_FALSE (endpoint.processGenericOscMessage (OSCMessage::fromText ("/preset/load '" + a + "'"), origin));
    // The chain already stops at b: loading it from within a is refused, which gives the single
    // error post, and "/gain 1" after it still arrives.
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 1|0" }));
    EXPECT_EQ (listener.posts.size(), 1u);
    EXPECT_EQ (endpoint.getLastLoadedPreset(), a);
    EXPECT_EQ (endpoint.willLoadCount, 1);

    // b alone is refused the same way when it tries to load a.
    EXPECT_FALSE (endpoint.loadPreset (b, 0));
    EXPECT_EQ (endpoint.willLoadCount, 2);
    EXPECT_FALSE (endpoint.isLoadingPreset());
}

TEST_F (OscEndpoint, PresetCannotExportOrLoadThroughSet)
{
    TestEndpoint endpoint;
    Listener listener;
    endpoint.addListener (&listener);
    const auto victim = write ("victim.txt", "precious");
    const auto other = write ("other.txt", "/gain 9");
    // Three forbidden lines, one direct and two wrapped in "/set", are followed by one ordinary
    // message. Each forbidden line gives one error post, and the absence of "/gain 9" shows that
    // other.txt was not loaded.
    const auto path = write ("p.txt", "/preset/export '" + victim + "'\n/set/preset/export '" + victim
                                      + "'\n/set/preset/load '" + other + "'\n/gain 3");

    EXPECT_FALSE (endpoint.loadPreset (path, 0));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 3|0" }));
    EXPECT_EQ (listener.posts.size(), 3u);

    // Reading the file back proves that no export truncated or replaced it.
    std::ifstream in (victim);
    std::string content;
    std::getline (in, content);
    EXPECT_EQ (content, "precious");

    // Outside a load, export works.
    int origin = 0;
    endpoint.state.addMessage ("/gain", 0.5f);
    EXPECT_TRUE (endpoint.processGenericOscMessage (OSCMessage::fromText ("/preset/export '" + victim + "'"), origin));
    EXPECT_EQ (endpoint.getLastExportedPreset(), victim);
    EXPECT_EQ (endpoint.getLastPreset(), victim);
}

TEST_F (OscEndpoint, FailedLoadsClearTheLoadingState)
{
    TestEndpoint endpoint;
    // The first line is valid and the second is not. "/gain 1" must still be withheld, so the file
    // has to be parsed completely before anything is delivered.
    const auto bad = write ("bad.txt", "/gain 1\n/a#b 2\n");
    const auto json = write ("state.json", "{}");
    const auto good = write ("good.txt", "/gain 5");

    // A line that does not parse: nothing of the file is delivered.
    EXPECT_THROW (endpoint.loadPreset (bad, 0), olv::Exception);
    EXPECT_TRUE (endpoint.received.empty());
    EXPECT_FALSE (endpoint.isLoadingPreset());
    EXPECT_TRUE (endpoint.getPresetFlag());      // left set by the exception
    EXPECT_EQ (endpoint.didLoadCount, 0);

    try
    {
        // The generic documentation lists .json for export only, so loading it is an error even
        // though the file exists.
        endpoint.loadPreset (json, 0);
        ADD_FAILURE();
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (e.getMessage(), "unexpected file extension for file \"" + json + "\"");
    }
    // Both failed loads were announced before the parse or the extension check threw, but neither
    // was reported as done. The missing file below is rejected earlier and leaves the count at 2.
    EXPECT_EQ (endpoint.willLoadCount, 2);
    EXPECT_EQ (endpoint.didLoadCount, 0);
    EXPECT_FALSE (endpoint.isLoadingPreset());

    EXPECT_THROW (endpoint.loadPreset (folder + "/missing.txt", 0), olv::exceptions::NoSuchFile);
    EXPECT_EQ (endpoint.willLoadCount, 2);

    // A later good load works normally and also clears the preset flag that the failures left set.
    EXPECT_TRUE (endpoint.loadPreset (good, 0));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 5|0" }));
    EXPECT_FALSE (endpoint.getPresetFlag());
}

TEST_F (OscEndpoint, HandlerSeesTheLoadingState)
{
    TestEndpoint endpoint;
    const auto path = write ("p.txt", "/gain 1");
    EXPECT_FALSE (endpoint.isLoadingPreset());
    EXPECT_TRUE (endpoint.loadPreset (path, 0));
    EXPECT_EQ (endpoint.loadingSeen, (std::vector<bool> { true }));
}

TEST_F (OscEndpoint, PresetFileTypes)
{
    struct Case { const char* path; int type; };
    // The type follows the last extension of the file name, ignoring case: "a.b.COLL" gives 3,
    // while the dot in the folder of "/x.txt/a" does not count. A type of -1 marks paths that must
    // throw.
    const Case cases[] = {
        { "/x/a.txt", 0 }, { "/x/a.TXT", 0 }, { "/x/a.osc", 1 }, { "/x/a.Xml", 2 }, { "/x/a.coll", 3 },
        { "/x/a.b.COLL", 3 }, { "/x.txt/a", -1 }, { "/x/a.json", -1 }, { "/x/a", -1 }, { "/x/atxt", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);

        if (c.type >= 0)
            EXPECT_EQ (olv::OscInterface::getPresetFileType (c.path), c.type);
        else
            EXPECT_THROW (olv::OscInterface::getPresetFileType (c.path), olv::Exception);
    }

    TestEndpoint endpoint;
    // Type numbers outside 0 to 3 return false instead of throwing, even for a path that does not
    // exist.
    EXPECT_FALSE (endpoint.applyPresetFile ("/nowhere/a.txt", 4, 0));
    EXPECT_FALSE (endpoint.applyPresetFile ("/nowhere/a.txt", -1, 0));
}

} // namespace
