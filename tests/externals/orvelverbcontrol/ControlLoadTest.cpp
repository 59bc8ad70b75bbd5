// The external itself: maxhost loads orvelverb~.control.so, the version
// text, and the reference page it writes (well formed, every visible
// attribute listed). Also the registration's refusal of a missing class.

#include "ControlFixture.h"
#include "tests/externals/RunCommand.h"

#include "platform/maxhost/MaxGuiHooks.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/** Runs a command; its standard output and error, trailing blanks removed. */
std::string run (const std::string& command, int& status)
{
    return externaltest::run (command + " 2>&1", status);
}

/** A folder of its own under the temporary folder, removed at the end. */
struct ScratchFolder
{
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvelverb-control-XXXXXX").string();
        path = ::mkdtemp (pattern.data()) != nullptr ? fs::path (pattern) : fs::path();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (! path.empty())
            fs::remove_all (path, ignored);
    }
    fs::path path;
};

/** Runs a patch in the folder with the built externals on the search path. */
std::string runPatch (const ScratchFolder& folder, const std::string& statements, int& status)
{
    const fs::path patch = folder.path / "load.patch";
    std::ofstream (patch) << statements;
    return run ("cd '" + folder.path.string() + "' && " MAXHOST_COMMAND " --path " ORVEL_EXTERNALS_DIR_DEFINE " '"
                    + patch.string() + "'",
                status);
}

const char* const kObject = "obj c orvelverb~.control @numsources 2 @numspeakers 4 @numinternals 8\n";
} // namespace

TEST (ControlLoad, MaxhostLoadsTheExternalAndPostsItsVersion)
{
    ScratchFolder folder;
    ASSERT_FALSE (folder.path.empty());
    int status = 0;
    const std::string out = runPatch (folder, std::string (kObject) + "send c version\n", status);
    EXPECT_EQ (status, 0) << out;
    EXPECT_NE (out.find ("4.9.2 (Build Feb 14 2017) (32 bits float)"), std::string::npos) << out;
    EXPECT_EQ (out.find ("error"), std::string::npos) << out;
}

TEST (ControlLoad, AMissingCountRefusesTheBox)
{
    ScratchFolder folder;
    int status = 0;
    const std::string out =
        runPatch (folder, "obj c orvelverb~.control @numspeakers 4 @numinternals 8\n", status);
    EXPECT_NE (status, 0) << out;
}

TEST (ControlLoad, GeneratexmlWritesAWellFormedPageOfTheVisibleAttributes)
{
    ScratchFolder folder;
    int status = 0;
    const std::string out = runPatch (folder, std::string (kObject) + "send c generatexml\n", status);
    ASSERT_EQ (status, 0) << out;
    const std::string file = (folder.path / "orvelverb~.control.maxref.xml").string();
    ASSERT_TRUE (fs::exists (file)) << out;
    run ("xmllint --noout '" + file + "'", status);
    EXPECT_EQ (status, 0);
    auto count = [&file, &status] (const std::string& path) {
        return std::atoi (run ("xmllint --xpath 'count(" + path + ")' '" + file + "'", status).c_str());
    };
    // The documentation attributes are invisible; the others are listed:
    // 32 of the reverberator, window and rendering, and the viewer's.
    const int viewer = count ("/c74object/attributelist/attribute[attributelist/attribute[@name=\"category\" and "
                              "@value=\"viewer\"]]");
    EXPECT_EQ (count ("/c74object/attributelist/attribute"), 32 + viewer);
    for (const char* hidden : { "classdigest", "classdescription", "classseealso", "externalversion" })
        EXPECT_EQ (count (std::string ("/c74object/attributelist/attribute[@name=\"") + hidden + "\"]"), 0) << hidden;
    EXPECT_EQ (run ("xmllint --xpath 'string(/c74object/metadatalist/metadata[@name=\"version\"])' '" + file + "'",
                    status)
                   .find ("4.9.2 (Build Feb 14 2017) (32 bits float)")
                   != std::string::npos,
               true);
}

class ControlRegistration : public ControlHostTest
{
};

TEST_F (ControlRegistration, NoClassPostsAnErrorAndRegistersNothing)
{
    t_class* registered = orvelverb_control_getclass();
    maxhost::test::clearRecords();
    EXPECT_EQ (orvelverb_control_registerclass (nullptr), 0);
    ASSERT_EQ (errors().size(), 1u);
    EXPECT_NE (errors()[0].find ("orvelverb~.control"), std::string::npos) << errors()[0];
    EXPECT_EQ (orvelverb_control_getclass(), registered);
}

TEST_F (ControlRegistration, DocumentationAttributesCarryTheRegistryTexts)
{
    EXPECT_EQ (property ("externalversion", "label"), "4.9.2 (Build Feb 14 2017) (32 bits float)");
    EXPECT_EQ (property ("classdigest", "label"), "Control interface for orvelverb~.");
    for (const char* name : { "classdigest", "classdescription", "classseealso", "externalversion" })
    {
        EXPECT_EQ (property (name, "invisible"), "1") << name;
        EXPECT_EQ (property (name, "category"), "documentation") << name;
    }
}

// JUCE's message loop runs on the host's main thread: messages posted to it
// run in the host's idle rounds, and JUCE's descriptors are polled by wait.
TEST_F (ControlRegistration, JuceMessagesRunInTheHostsIdleRounds)
{
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    EXPECT_FALSE (ran);
    maxhost::runUntilIdle();
    EXPECT_TRUE (ran);
    // Every descriptor of JUCE's event loop is watched by the host already.
    const std::vector<int> fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    ASSERT_FALSE (fds.empty());
    for (int fd : fds)
        EXPECT_EQ (host_register_fd (fd, [] (int, void*) {}, nullptr), MAX_ERR_DUPLICATE) << fd;
}

TEST_F (ControlRegistration, AJuceTimerFiresDuringAWait)
{
    bool fired = false;
    juce::Timer::callAfterDelay (30, [&fired] { fired = true; });
    maxhost::runUntilIdle();
    EXPECT_FALSE (fired);
    for (int i = 0; i < 100 && ! fired; ++i)
        maxhost::waitRealTime (0.05);
    EXPECT_TRUE (fired);
}

TEST_F (ControlRegistration, TheConstructorReceivesTheBoxDictionary)
{
    EXPECT_EQ (orvelverb_control_getclass()->c_flags & 4, 4);
}

TEST_F (ControlRegistration, AFailedBangRegistrationIsPosted)
{
    // A method the host refuses (no function) leaves the class as it was.
    maxhost::test::clearRecords();
    orvelverb_control_addbangmethod (orvelverb_control_getclass(), nullptr);
    const std::vector<std::string> posts = maxhost::test::consoleTexts (Kind::Post);
    ASSERT_EQ (posts.size(), 1u);
    EXPECT_EQ (posts[0], "error when adding method bang");
    EXPECT_TRUE (errors().empty());
}

TEST_F (ControlRegistration, DescriptorsJuceAddsAreWatchedUntilRemoved)
{
    int fds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (fds), 0);
    int calls = 0;
    juce::LinuxEventLoop::registerFdCallback (fds[0], [&calls] (int fd) {
        char byte = 0;
        if (::read (fd, &byte, 1) == 1)
            ++calls;
    });
    EXPECT_EQ (host_register_fd (fds[0], [] (int, void*) {}, nullptr), MAX_ERR_DUPLICATE);
    maxhost::waitRealTime (0.02);
    EXPECT_EQ (calls, 0);
    ASSERT_EQ (::write (fds[1], "x", 1), 1);
    for (int i = 0; i < 100 && calls == 0; ++i)
        maxhost::waitRealTime (0.02);
    EXPECT_EQ (calls, 1);

    juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
    EXPECT_EQ (host_unregister_fd (fds[0]), MAX_ERR_GENERIC);
    ::close (fds[0]);
    ::close (fds[1]);
}
