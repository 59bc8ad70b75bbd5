// The documentation registry: class texts, method texts and the two logs.
#include "space/documentation/MaxMspExternalDocumentation.h"

#include "dsp/common/DebugLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Vort::MaxMspExternalDocumentation;
namespace MaxMspExternal = Vort::MaxMspExternal;

namespace
{
// A function-local static is built on first use, so the order of static initialisation does not
// matter. The sink is a plain function pointer without user data, so this shared list is how
// collect and logged meet.
std::vector<std::string>& debugLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// push_back makes a std::string from the text, so an entry stays valid after the caller's buffer
// is gone.
void collect (const char* text)
{
    debugLines().push_back (text);
}

// Swaps in collect for one scope and puts the earlier sink back in the destructor, which also runs
// when an ASSERT leaves the test early. The list is cleared on entry, so lines from an earlier
// test cannot satisfy logged().
struct ScopedDebugSink
{
    ScopedDebugSink() : previous (olv::setDebugOutputSink (collect)) { debugLines().clear(); }
    ~ScopedDebugSink() { olv::setDebugOutputSink (previous); }
    void (*previous) (const char*);
};

// A substring search over the collected lines: "unknwon external" matches "unknwon external :
// nosuch~". It is meaningful only while a ScopedDebugSink is alive.
bool logged (const std::string& text)
{
    for (const std::string& l : debugLines())
        if (l.find (text) != std::string::npos)
            return true;
    return false;
}

struct ClassCase
{
    const char* name;
    int type;
    const char* description;
    const char* digest;
    const char* seeAlso;
};
} // namespace

TEST (MaxDocumentationRegistry, ClassTextsIgnoreLetterCase)
{
    // Each class comes twice, once in lower case and once in other capitals, with the same
    // expected values. The pair passes only if the lookup ignores letter case.
    const ClassCase cases[] = {
        { "orvelverb~", 68, "orvelverb is a room reverberator with a 'low level' control interface.",
          "Room reverberator.", "orvelverb~.control" },
        { "ORVELVERB~", 68, "orvelverb is a room reverberator with a 'low level' control interface.",
          "Room reverberator.", "orvelverb~.control" },
        { "orvelverb~.control", 69, "Control interface for orvelverb~.", "Control interface for orvelverb~.",
          "orvelverb~" },
        { "OrvelVerb~.Control", 69, "Control interface for orvelverb~.", "Control interface for orvelverb~.",
          "orvelverb~" },
    };
    for (const ClassCase& c : cases)
    {
        EXPECT_EQ (MaxMspExternalDocumentation::getType (c.name), c.type) << c.name;
        EXPECT_EQ (MaxMspExternalDocumentation::getDescription (c.name), c.description) << c.name;
        EXPECT_EQ (MaxMspExternalDocumentation::getDigest (c.name), c.digest) << c.name;
        EXPECT_EQ (MaxMspExternalDocumentation::getSeeAlso (c.name), c.seeAlso) << c.name;
    }
}

TEST (MaxDocumentationRegistry, UnknownClassesGiveEmptyTextsAndOneLogLine)
{
    ScopedDebugSink sink;
    EXPECT_EQ (MaxMspExternalDocumentation::getSeeAlso ("nosuch~"), "");
    EXPECT_EQ (MaxMspExternalDocumentation::getDescription ("nosuch~"), "");
    // The same name without its tilde is not a class: the lookup wants the whole name, not a
    // prefix.
    EXPECT_EQ (MaxMspExternalDocumentation::getDigest ("orvelverb"), "");
    // This has to come before getType: the three text lookups above stay quiet, while getType
    // logs. The text is matched letter for letter, so its spelling must follow the registry's.
    EXPECT_FALSE (logged ("unknwon external"));
    EXPECT_EQ (MaxMspExternalDocumentation::getType ("nosuch~"), 0);
    EXPECT_TRUE (logged ("unknwon external : nosuch~"));
}

TEST (MaxDocumentationRegistry, CreateGivesTheDocumentationClasses)
{
    // The test owns what create returns, and the unique_ptr deletes it through the base class.
    std::unique_ptr<MaxMspExternalDocumentation> verb (MaxMspExternalDocumentation::create (MaxMspExternal::OrvelverbTilda));
    ASSERT_NE (verb, nullptr);
    EXPECT_EQ (verb->type(), MaxMspExternal::OrvelverbTilda);
    // The cast succeeds only for the concrete class, so an object that merely reports the right
    // type number would not pass.
    EXPECT_NE (dynamic_cast<Vort::External::OrvelverbTilda*> (verb.get()), nullptr);
    std::unique_ptr<MaxMspExternalDocumentation> control (
        MaxMspExternalDocumentation::create (MaxMspExternal::OrvelverbTildaControl));
    ASSERT_NE (control, nullptr);
    EXPECT_EQ (control->type(), 69);
    // 67 and 70 are the neighbours of the two known types 68 and 69; the others are zero, negative
    // or far away. The cast is needed because create takes the enum, and each of these values must
    // give null.
    for (int t : { 0, 67, 70, 151, 152, 1000, -1 })
        EXPECT_EQ (MaxMspExternalDocumentation::create (static_cast<MaxMspExternal::Type> (t)), nullptr) << t;
}

TEST (MaxDocumentationRegistry, TablesHoldEachNameOnce)
{
    const auto& types = MaxMspExternalDocumentation::getTypeTable();
    EXPECT_TRUE (types.ignoreCase);
    // Vector equality also fixes the order, which matters because names and values run in
    // parallel: two names here, two values below.
    EXPECT_EQ (types.names, (std::vector<std::string> { "orvelverb~", "orvelverb~.control" }));
    ASSERT_EQ (types.values.size(), 2u);
    // Bound by reference, so that the address comparison below can tell the same table from a
    // rebuilt copy.
    const auto& methods = MaxMspExternalDocumentation::getMethodTable();
    EXPECT_EQ (methods.names, (std::vector<std::string> { "loudspeakers", "loudspeaker", "speakers", "speaker",
                                                          "listener", "open", "wclose", "info", "/info", "clear" }));
    EXPECT_EQ (methods.values.size(), methods.names.size());
    // A second lookup builds nothing again.
    EXPECT_EQ (&MaxMspExternalDocumentation::getMethodTable(), &methods);
    // Still ten names, so asking again has not appended a second set to the shared table.
    EXPECT_EQ (MaxMspExternalDocumentation::getMethodTable().names.size(), 10u);
}

TEST (MaxDocumentationRegistry, MethodTexts)
{
    EXPECT_EQ (MaxMspExternalDocumentation::getMethodDescription ("info"),
               "posts information about the current state of the object in the Max window.");
    // The slash form is its own entry in the method table but leads to the same text.
    EXPECT_EQ (MaxMspExternalDocumentation::getMethodDescription ("/info"),
               MaxMspExternalDocumentation::getMethodDescription ("info"));
    // The table holds "clear", so the capital letter shows that method names ignore case too.
    EXPECT_EQ (MaxMspExternalDocumentation::getMethodDescription ("Clear"),
               "clears the internal state of the object (memories of the filters and/or delay lines, internal "
               "buffers, etc.)");
    EXPECT_EQ (MaxMspExternalDocumentation::getMethodDescription ("loudspeakers"),
               "the <m> loudspkeakers </m> message is an alias to the <m> speakers </m> message.");
    EXPECT_EQ (MaxMspExternalDocumentation::getMethodDescription ("speakers"),
               "the <m> speakers </m> message is used to set the coordinates of all the speakers at once. "
               "<br/>syntax : speakers [property] [value] <br/>");
    const std::string speaker = MaxMspExternalDocumentation::getMethodDescription ("speaker");
    // With position 0, rfind can match only at the very start, so the result is 0 for a matching
    // prefix and npos otherwise.
    EXPECT_EQ (speaker.rfind ("the <m> speaker </m> message sets one speaker property. <br/>", 0), 0u);
    EXPECT_NE (speaker.find ("<m> speaker 2 xy -1. 1. </m>        :   sets the x,y coordinates and use default z "
                             "(z=0). <br/>"),
               std::string::npos);
    // The length pins the rest of the long text without repeating it here. Any edit to that text
    // has to update this number.
    EXPECT_EQ (speaker.size(), 1317u);
    EXPECT_EQ (Vort::MaxMspHelp::wclose, "closes the Graphical User Interface window.");
}

TEST (MaxDocumentationRegistry, UnknownMethodsGoToStandardError)
{
    // Capture must start before the lookup and end before the checks. Unknown methods write to
    // standard error, not to the debug sink that unknown classes use.
    testing::internal::CaptureStderr();
    const std::string text = MaxMspExternalDocumentation::getMethodDescription ("reverb");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ (text, "");
    // Full equality, so a second line or a missing line break would fail as well.
    EXPECT_EQ (err, "unknwon method : reverb\n");
}

TEST (MaxDocumentationRegistry, SharedHelpTexts)
{
    EXPECT_EQ (Vort::MaxMspHelp::windowtitle,
               "The <m> windowtitle </m> attribute allows to set the title of the floating window for the user "
               "interface.");
    EXPECT_EQ (Vort::MaxMspHelp::numinternals.size(), 893u);
    // The sentence is 46 characters long with its trailing blank, so the substring starts at 893 -
    // 46 = 847 and runs to the end.
    EXPECT_EQ (Vort::MaxMspHelp::numinternals.substr (Vort::MaxMspHelp::numinternals.size() - 46),
               "It is recommended not to use a value below 6. ");
    EXPECT_NE (Vort::MaxMspHelp::format.find ("<m> vort3 </m> :   azimuth, distance and elevation with Vort v3.x "
                                               "orientation   <br/>"),
               std::string::npos);
}
