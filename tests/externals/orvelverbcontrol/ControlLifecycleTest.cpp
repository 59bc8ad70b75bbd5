// Creation and release of orvelverb~.control objects: the counts from the
// box dictionary, failures at every step releasing what was built, the
// starting value of every attribute field, assist and outlet order, the
// counts fixed once built, the window options and the object's setters.

#include "ControlFixture.h"

#include "externals/orvelverbcontrol/MaxMspJuceWindowManager.h"

#include "gui/panel/OrvelVerbComponent.h"
#include "gui/plane/PlaneComponent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
/** The first n words of a text. */
std::string firstWords (const std::string& text, size_t n)
{
    // Words are taken to be parted by single spaces, as in the texts the attribute readers give.
    // With "1 2 3" and n = 2 the result is "1 2"; a text with fewer than n words comes back whole,
    // and an empty text or n = 0 gives an empty string.
    std::string out;
    size_t words = 0, at = 0;
    while (words < n && at < text.size())
    {
        // find gives npos when no space follows, and the min turns that into the text's length, so
        // the last word is cut at the end of the text.
        const size_t end = std::min (text.find (' ', at), text.size());
        if (! out.empty())
            out += ' ';
        out += text.substr (at, end - at);
        ++words;
        // Steps over the space. After the last word this is one past the length, which ends the
        // loop.
        at = end + 1;
    }
    return out;
}

// Counts the spaces and adds one, so it holds only for single spaces with none at the end: "50
// 800" has one space and gives 2.
size_t wordCount (const std::string& text)
{
    return text.empty() ? 0 : static_cast<size_t> (std::count (text.begin(), text.end(), ' ')) + 1;
}
} // namespace

class ControlLifecycle : public ControlHostTest
{
};

TEST_F (ControlLifecycle, CreatesThePanelWithTheBoxCounts)
{
    t_orvelverb_control* x = make();
    EXPECT_EQ (x->numsources, 2);
    EXPECT_EQ (x->numspeakers, 4);
    EXPECT_EQ (x->numinternals, 8);
    EXPECT_EQ (x->built, 1);
    ASSERT_NE (x->panel, nullptr);
    ASSERT_NE (x->listener, nullptr);
    ASSERT_NE (x->window, nullptr);
    // The plane is no second view: the record's pointer is a shortcut to the one inside the panel,
    // so both must be the same address.
    EXPECT_EQ (x->plane, x->panel->getPlaneComponent());
    EXPECT_EQ (x->flags[kFlagDisplay], 1);
    EXPECT_EQ (x->flags[kFlagDefer], 1);
    // With no snapshot outlet the object has just the main outlet and the dump outlet, which is
    // the 2 expected further down.
    EXPECT_EQ (x->snapshotoutlet, nullptr);
    EXPECT_EQ (maxhost::getInletCount (ob (x)), 1);
    EXPECT_EQ (maxhost::getOutletCount (ob (x)), 2);
    for (const olv::HLShelfParameters* block :
         { &x->directParameters, &x->roomParameters, &x->earlyParameters, &x->clusterParameters })
    {
        EXPECT_EQ (block->G0, 0.0f);
        EXPECT_EQ (block->Gh, 0.0f);
        EXPECT_EQ (block->fl, 250.0f);
        EXPECT_EQ (block->fh, 4000.0f);
    }
    EXPECT_TRUE (errors().empty());
}

TEST_F (ControlLifecycle, EachCountIsMandatory)
{
    struct Case { const char* box; const char* missing; };
    const Case cases[] = {
        { "orvelverb~.control @numspeakers 4 @numinternals 8", "numsources" },
        { "orvelverb~.control @numsources 2 @numinternals 8", "numspeakers" },
        { "orvelverb~.control @numsources 2 @numspeakers 4", "numinternals" },
        // Plain arguments are not read: the counts come from the box dictionary alone.
        { "orvelverb~.control 2 4 8", "numsources" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.box);
        // Needed because the checks below take the first and the last error; a message left by the
        // case before would be mistaken for this one's.
        maxhost::test::clearRecords();
        EXPECT_EQ (maxhost::createObject (c.box), nullptr);
        const std::vector<std::string> e = errors();
        // A refusal reports at least twice: first the entry that is missing, last the closing
        // message of the creation. In the case with plain arguments all three counts are missing,
        // and numsources is the one named first.
        ASSERT_GE (e.size(), 2u);
        EXPECT_EQ (e.front(), std::string ("dictionary doesnt have entry for ") + c.missing);
        EXPECT_EQ (e.back(), "error parsing dictionary");
        EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
    }
}

TEST_F (ControlLifecycle, AFailedAllocationAtAnyStepLeaksNothing)
{
    // Every host allocation of a creation fails once in turn; the last tries
    // lie beyond the creation's allocations and give an object.
    long failures = 0;
    bool lastCreated = false;
    for (long n = 1; n <= 300; ++n)
    {
        SCOPED_TRACE (n);
        // Arms the failure of the n-th allocation from here on. Since n grows by one in each
        // round, the failure moves through the creation step by step.
        maxhost::test::failAllocation (n);
        t_object* x = maxhost::createObject (kBox);
        // Disarmed at once: when the creation made fewer than n allocations the failure is still
        // pending, and it must not strike in object_free or in the next round.
        maxhost::test::failAllocation (0);
        lastCreated = x != nullptr;
        if (x != nullptr)
            object_free (x);
        else
            ++failures;
        // The baseline was taken before any object was made, so a single leaked object would make
        // each later round fail as well. The assert stops at the first one, and the trace names
        // its n.
        ASSERT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
    }
    EXPECT_GE (failures, 8);
    EXPECT_TRUE (lastCreated);
}

TEST_F (ControlLifecycle, ViewerBuffersThatCannotBeHadFailTheCreation)
{
    // The first error of each failing allocation, from the first one on: the
    // record, then the viewer's six atom buffers, each releasing the others.
    std::vector<std::string> first;
    for (long n = 1; n < 40; ++n)
    {
        maxhost::test::clearRecords();
        maxhost::test::failAllocation (n);
        t_object* x = maxhost::createObject (kBox);
        maxhost::test::failAllocation (0);
        if (x != nullptr)
            object_free (x);
        const std::vector<std::string> e = errors();
        // Entry n - 1 holds the first error of try n, or an empty text when that try reported
        // nothing, so distances in this list are distances between allocations.
        first.push_back (e.empty() ? "" : e[0]);
        EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects) << n;
    }
    // The record's place is searched for and not fixed, because the host may allocate for itself
    // before it reaches the record.
    const auto record = std::find (first.begin(), first.end(), "couldnt allocate memory");
    ASSERT_NE (record, first.end());
    ASSERT_GE (first.end() - record, 7);
    for (auto it = record + 1; it != record + 7; ++it)
        EXPECT_EQ (*it, "error allocating memory for attribute") << (it - record);
    EXPECT_NE (record[7], "error allocating memory for attribute");
}

TEST_F (ControlLifecycle, EveryAttributeStartsAtItsDefault)
{
    t_orvelverb_control* x = make();
    // Deferred sets made by the creation land first.
    maxhost::runUntilIdle();
    // What the creation changes on purpose.
    const std::vector<std::pair<std::string, std::string>> changed = {
        { "numsources", "2" }, { "numspeakers", "4" }, { "windowtitle", "window" }, { "showaperture", "0" },
        { "defer", "1" },
        // the plane view starts with these off, and its settings come back
        // into the fields after each viewer setter
        { "showbackgroundimage", "0" }, { "showangulardivisions", "0" },
    };
    int compared = 0;
    // Each attribute must be readable. Those listed above must hold their listed text, those with
    // a default must match it, and those without one are only read. An empty value is still
    // compared with the first word of its default, because the word count is raised to at least 1;
    // otherwise it would match anything.
    for (const std::string& name : attributeNames (ob (x)))
    {
        SCOPED_TRACE (name);
        const std::string def = property (name.c_str(), "default");
        const std::string now = value (x, name.c_str());
        EXPECT_NE (now, "<error>");
        auto it = std::find_if (changed.begin(), changed.end(), [&name] (const auto& c) { return c.first == name; });
        if (it != changed.end())
            EXPECT_EQ (now, it->second);
        else if (def != "<none>" && def != "<no attribute>")
        {
            // A per-source array reads numsources values of its 250.
            EXPECT_EQ (now, firstWords (def, std::max<size_t> (wordCount (now), 1)));
            ++compared;
        }
    }
    // A floor on the comparisons made: were the defaults no longer found, the loop would skip them
    // all and pass without testing anything.
    EXPECT_GE (compared, 29);
    EXPECT_EQ (value (x, "windowtopleft"), "50 800");
    EXPECT_EQ (value (x, "windowmoveable"), "1");
    // The pair is ordered top, then left: "50 800" puts the window's top at 50 and its left at
    // 800.
    EXPECT_EQ (x->window->getTop(), 50);
    EXPECT_EQ (x->window->getLeft(), 800);
    EXPECT_STREQ (x->window->getTitle()->s_name, "window");
    EXPECT_TRUE (x->window->isMoveable());
}

TEST_F (ControlLifecycle, NoSymbolIsNullAndTheCountsFollow)
{
    t_orvelverb_control* x = make();
    for (t_symbol* s : { x->classdescription, x->classdigest, x->externalversion, x->classseealso, x->backgroundimage,
                         x->backgroundimagequality, x->gridmode, x->viewpoint, x->format, x->windowtitle })
        EXPECT_NE (s, nullptr);
    // Runs over the full length of the arrays and not just over the two sources, since the entries
    // beyond numsources must hold a symbol too.
    for (long i = 0; i < kControlMaxElements; ++i)
    {
        ASSERT_NE (x->name[i], nullptr) << i;
        ASSERT_NE (x->orientationmode[i], nullptr) << i;
    }
    EXPECT_STREQ (x->format->s_name, "aed");
    // 6 is the place of aed in the format list counted from 0 (xyz 0, xy 1, the three increments 2
    // to 4, ade 5), and it takes three values per point.
    EXPECT_EQ (x->formatcode, 6);
    EXPECT_EQ (x->formatnumvalues, 3);
    // Two sources with three coordinates each; the loudspeakers below give 4 x 3 = 12 in the same
    // way.
    EXPECT_EQ (x->sourcespositionscount, 6);
    EXPECT_EQ (x->sourcecolorcount, 8);
    EXPECT_EQ (x->speakerspositionscount, 12);
    for (t_atom* buffer : { x->radius, x->yaw, x->aperture, x->sourcecolor, x->speakerslevels, x->sourceslevels })
    {
        ASSERT_NE (buffer, nullptr);
        // Only the first atom is looked at, and either number type will do: the point is that the
        // buffer was filled and not merely allocated.
        EXPECT_TRUE (buffer[0].a_type == A_FLOAT || buffer[0].a_type == A_LONG);
    }
}

TEST_F (ControlLifecycle, TheBoxSetsTheWindowOptions)
{
    // The position stands before windowmoveable 0 in the box. Once a window is not moveable, a set
    // to another position only warns, as WindowOptionsReachTheWindowHost shows.
    t_orvelverb_control* x =
        make (std::string (kBox) + " @windowtitle reverb @windowtopleft 120 300 @windowmoveable 0 @tr0 3");
    EXPECT_STREQ (x->window->getTitle()->s_name, "reverb");
    EXPECT_EQ (value (x, "windowtitle"), "reverb");
    EXPECT_EQ (x->window->getTop(), 120);
    EXPECT_EQ (x->window->getLeft(), 300);
    EXPECT_FALSE (x->window->isMoveable());
    EXPECT_EQ (value (x, "windowmoveable"), "0");
}

TEST_F (ControlLifecycle, AssistAndOutletOrderThroughCords)
{
    t_orvelverb_control* x = make();
    // The second argument is 1 for an inlet and 2 for an outlet. The inlet text does not depend on
    // the index, so index 3 gives the same answer, while the two outlets have texts of their own.
    EXPECT_EQ (maxhost::test::assist (ob (x), 1, 0), "inlet");
    EXPECT_EQ (maxhost::test::assist (ob (x), 1, 3), "inlet");
    EXPECT_EQ (maxhost::test::assist (ob (x), 2, 0), "outlet");
    EXPECT_EQ (maxhost::test::assist (ob (x), 2, 1), "dumpout");
    // A kind that is neither inlet nor outlet must leave the caller's buffer as it was.
    char untouched[8] = "keep";
    orvelverb_control_assist (x, nullptr, 3, 0, untouched);
    EXPECT_STREQ (untouched, "keep");

    // What leaves the main outlet arrives at the left cord, the dump at the right one.
    t_object* left = maxhost::createObject ("print left");
    t_object* right = maxhost::createObject ("print right");
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    ASSERT_TRUE (maxhost::connect (ob (x), 0, left, 0));
    ASSERT_TRUE (maxhost::connect (ob (x), 1, right, 0));
    maxhost::test::clearRecords();
    // The probe goes out through the record's own mainoutlet pointer. Max creates outlets from
    // right to left, so a swapped pair of outlet_new calls would show here as index 1 in place of
    // 0.
    t_atom a;
    atom_setlong (&a, 7);
    outlet_anything (x->mainoutlet, gensym ("probe"), 1, &a);
    send (x, "dump numinternals");
    const auto messages = maxhost::test::outletMessages();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[0].outlet, 0);
    EXPECT_EQ (messages[0].selector, "probe");
    EXPECT_EQ (messages[1].outlet, 1);
    // The dump uses the attribute's name as its selector.
    EXPECT_EQ (messages[1].selector, "numinternals");
}

TEST_F (ControlLifecycle, CountsAreFixedOnceBuilt)
{
    t_orvelverb_control* x = make();
    struct Case { const char* message; const char* error; const char* attr; const char* stays; };
    const Case cases[] = {
        { "numsources 3", "could not dynamically change number of sources", "numsources", "2" },
        { "numspeakers 5", "could not dynamically change number of speakers", "numspeakers", "4" },
        { "numinternals 4", "could not dynamically change number of internal channels", "numinternals", "8" },
        { "numsources 2", nullptr, "numsources", "2" },
        { "numspeakers 4", nullptr, "numspeakers", "4" },
        { "numinternals 8", nullptr, "numinternals", "8" },
    };
    // A different count gives exactly one error, and the present count is accepted in silence. In
    // both cases the value stays and no modification is notified.
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        send (x, c.message);
        if (c.error != nullptr)
        {
            ASSERT_EQ (errors().size(), 1u);
            EXPECT_EQ (errors()[0], c.error);
        }
        else
            EXPECT_TRUE (errors().empty());
        EXPECT_EQ (value (x, c.attr), c.stays);
        EXPECT_EQ (modifications (x), 0);
    }
    // The lengths derived from the counts must stay with them (2 x 3 and 4 x 3), because code that
    // walks the position arrays goes by these lengths.
    EXPECT_EQ (x->sourcespositionscount, 6);
    EXPECT_EQ (x->speakerspositionscount, 12);
}

TEST_F (ControlLifecycle, WindowOptionsReachTheWindowHost)
{
    t_orvelverb_control* x = make();
    send (x, "windowtopleft 60.9 810.7");
    // The attribute keeps the fractions it was given, while the window gets whole numbers: 60.9
    // becomes 60 and 810.7 becomes 810.
    EXPECT_EQ (value (x, "windowtopleft"), "60.9 810.7");
    EXPECT_EQ (x->window->getTop(), 60);
    EXPECT_EQ (x->window->getLeft(), 810);
    send (x, "windowtopleft -3.7 12");
    // The conversion cuts toward zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ (x->window->getTop(), -3);
    // One value moves the top only; a symbol counts as 0.
    send (x, "windowtopleft 100");
    EXPECT_EQ (value (x, "windowtopleft"), "100 12");
    send (x, "windowtopleft 100 left");
    EXPECT_EQ (value (x, "windowtopleft"), "100 0");
    EXPECT_EQ (x->window->getLeft(), 0);
    EXPECT_TRUE (warnings().empty());

    // Any number other than 0 is stored as 1, so the attribute reads back as a plain switch.
    send (x, "windowmoveable 7");
    EXPECT_EQ (value (x, "windowmoveable"), "1");
    send (x, "windowmoveable 0");
    EXPECT_FALSE (x->window->isMoveable());
    maxhost::test::clearRecords();
    // This is the position the window already has, so nothing would move and no warning is due.
    // Only the different position sent next is refused, and it leaves both the top and the left
    // alone.
    send (x, "windowtopleft 100 0");
    EXPECT_TRUE (warnings().empty());
    send (x, "windowtopleft 200 10");
    ASSERT_EQ (warnings().size(), 1u);
    EXPECT_EQ (warnings()[0], "this window is not moveable");
    EXPECT_EQ (x->window->getTop(), 100);
    EXPECT_EQ (x->window->getLeft(), 0);

    // Pinning the window does not lock its title.
    send (x, "windowtitle reverb");
    EXPECT_STREQ (x->window->getTitle()->s_name, "reverb");
    EXPECT_EQ (value (x, "windowtitle"), "reverb");
    // Counted from the last clearRecords, so this covers the refused move and the new title:
    // window options do not mark the object as modified.
    EXPECT_EQ (modifications (x), 0);
}

TEST_F (ControlLifecycle, SettersIgnoreEmptyValuesAndUnknownNames)
{
    t_orvelverb_control* x = make();
    for (const char* message : { "windowtitle", "windowtopleft", "numsources", "tr0", "showfps" })
        send (x, message);
    // Drains the queue before the checks, so that a set which was deferred has landed, or reported
    // its error, by then.
    maxhost::runUntilIdle();
    EXPECT_TRUE (errors().empty());
    EXPECT_EQ (value (x, "windowtitle"), "window");
    EXPECT_EQ (value (x, "windowtopleft"), "50 800");

    t_atom one;
    atom_setlong (&one, 1);
    t_object* showfps = class_attr_get (orvelverb_control_getclass(), gensym ("showfps"));
    t_object* title = class_attr_get (orvelverb_control_getclass(), gensym ("windowtitle"));
    // The setters are called directly, each with an attribute it does not handle: the general one
    // gets showfps and the rendering one gets windowtitle.
    orvelverb_control_attr_set (x, showfps, 1, &one);
    ASSERT_EQ (errors().size(), 1u);
    EXPECT_EQ (errors()[0], "unknown attribute showfps");
    maxhost::test::clearRecords();
    orvelverb_control_attr_setrendering (x, title, 1, &one);
    ASSERT_EQ (errors().size(), 1u);
    EXPECT_EQ (errors()[0], "unknown attribute windowtitle");
    // The rendering setter notifies even when it did not know the name; the attribute itself stays
    // as it was.
    EXPECT_EQ (modifications (x), 1);
    EXPECT_EQ (value (x, "windowtitle"), "window");
}

TEST_F (ControlLifecycle, DisplayAndDeferStayOn)
{
    t_orvelverb_control* x = make();
    t_atom zero;
    atom_setlong (&zero, 0);
    // Both setters are called with a 0 and no attribute object, and the flags must still be 1
    // afterwards.
    orvelverb_control_attr_setdisplay (x, nullptr, 1, &zero);
    orvelverb_control_attr_setdefer (x, nullptr, 1, &zero);
    EXPECT_EQ (x->flags[kFlagDisplay], 1);
    EXPECT_EQ (x->flags[kFlagDefer], 1);
}

TEST_F (ControlLifecycle, FreeReleasesEverything)
{
    for (int i = 0; i < 3; ++i)
    {
        // make runs the queued work before the object is freed. Three rounds are held against one
        // baseline, so something left behind by each object would add up.
        t_orvelverb_control* x = make();
        object_free (ob (x));
    }
    EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
}

TEST (ControlHelpers, NumberAndRepeatedTexts)
{
    struct Case { olv::String made; const char* text; };
    // Numbers keep six significant digits, so 1234567 becomes 1.23457e+06, and the exponent form
    // starts below 0.0001. 4294967295 is the largest 32-bit unsigned value and would come out as
    // -1 if read as signed. repeatText puts a space after each item, the last one included, and
    // zero repeats give an empty text.
    const Case cases[] = {
        { toText (30.0f), "30" },          { toText (-30.0f), "-30" },       { toText (0.1f), "0.1" },
        { toText (1.995f), "1.995" },      { toText (20000.0f), "20000" },   { toText (1234567.0f), "1.23457e+06" },
        { toText (0.0001), "0.0001" },     { toText (0.00001), "1e-05" },    { toText (7u), "7" },
        { toText (4294967295u), "4294967295" },
        { repeatText (0.0f, 3), "0 0 0 " }, { repeatText (-60.0f, 2), "-60 -60 " }, { repeatText (1.5f, 0), "" },
        { repeatText (olv::String ("yawconstraint"), 2), "yawconstraint yawconstraint " },
    };
    for (const Case& c : cases)
        EXPECT_EQ (c.made, c.text);
    // 180 / pi = 57.2957795...: one float rounding of the product.
    EXPECT_FLOAT_EQ (radiansToDegrees (1.0f), 57.29578f);
    EXPECT_EQ (radiansToDegrees (0.0f), 0.0f);
    // Neighbouring floats near 180 lie about 1.5e-5 apart, so this tolerance lets the result be
    // one step off and no more.
    EXPECT_NEAR (radiansToDegrees (3.14159265f), 180.0f, 2e-5f);
}

class ControlFiles : public ControlHostTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it empties the search path, on which the relative names in these
        // tests depend.
        ControlHostTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvelverb-control-files-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the pattern must be a
        // writable string, and the folder can be taken from it only afterwards.
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        folder = pattern;
        std::ofstream (folder / "positions.xml") << "<snapshots/>\n";
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not keep the host from being reset.
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
        ControlHostTest::TearDown();
    }
    std::filesystem::path folder;
};

TEST_F (ControlFiles, ResolveFilePath)
{
    const std::string file = (folder / "positions.xml").string();
    EXPECT_EQ (resolveFilePath (file), file);
    EXPECT_EQ (resolveFilePath ((folder / "missing.xml").string()), "");
    // The name is relative and nothing is on the search path yet. The same name is found once the
    // folder has been added below.
    EXPECT_EQ (resolveFilePath ("positions.xml"), "");
    EXPECT_EQ (resolveFilePath (""), "");
    maxhost::addSearchPath (folder.string());
    EXPECT_EQ (resolveFilePath ("positions.xml"), file);
    EXPECT_EQ (resolveFilePath ("nothere.xml"), "");
    // Only the first 512 bytes of a relative name are searched for.
    EXPECT_EQ (resolveFilePath ("positions.xml" + std::string (600, 'x')), "");
    // A drive letter means nothing on POSIX paths: the name is relative.
    EXPECT_EQ (resolveFilePath ("C:/positions.xml"), "");
}

TEST_F (ControlFiles, FileDialogs)
{
    const std::string file = (folder / "positions.xml").string();
    // Replies are queued before the dialog is asked for, and a call takes the next one. A
    // cancelled dialog gives an empty path.
    maxhost::pushDialogReply (file);
    EXPECT_EQ (chooseFileToOpen(), file);
    maxhost::pushDialogCancel();
    EXPECT_EQ (chooseFileToOpen(), "");
    const std::string target = (folder / "new.xml").string();
    maxhost::pushDialogReply (target);
    // The target does not exist yet: saving returns the chosen path without asking for a file to
    // be there.
    EXPECT_EQ (chooseFileToSave(), target);
    maxhost::pushDialogCancel();
    EXPECT_EQ (chooseFileToSave(), "");
}
