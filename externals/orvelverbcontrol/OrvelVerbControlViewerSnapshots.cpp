// The viewer's area, anchor, zoom and snapshot messages. Each message only
// defers its step (defer_medium); the steps run on the main thread, check
// their atoms and call the plane view. Snapshot files are read and written
// by the plane view's snapshot list (the untrusted-XML reader; a temporary
// sibling renamed over the target), inside one guard that reports faults.

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"
#include "externals/orvelverbcontrol/ViewerFiles.h"

#include "gui/plane/PlaneComponent.h"
#include "max/OrvelMaxAtoms.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
t_object* ob (t_orvelverb_control* x) { return &x->ob; }

// The type is tested first because a_w is a union: reading w_sym from a number atom would treat
// the number as a pointer.
bool symbolIs (const t_atom* a, const char* text)
{
    return a->a_type == A_SYM && a->a_w.w_sym != nullptr && std::strcmp (a->a_w.w_sym->s_name, text) == 0;
}

std::string longText (t_atom_long v) { return olv::StringHelper::toString (static_cast<long long> (v)); }

// The handler returns before the step has run, so counts such as numareas must be checked in the
// step and not in the handler. defer_medium keeps its own copy of the atoms, which lets the
// caller's list go away meanwhile. The steps get a null symbol and must not read it.
void deferStep (t_orvelverb_control* x, method step, long ac, t_atom* av)
{
    defer_medium (x, step, nullptr, static_cast<short> (ac), av);
}

/** Runs work, posting what it throws: the library's text, out of memory,
    or an unknown exception. */
template <typename Work>
void guarded (t_orvelverb_control* x, Work&& work)
{
    // The steps are called from Max's C code, which cannot take a C++ exception, so the last
    // handler stops whatever the first two did not. After a report the caller simply carries on
    // with its next line.
    try
    {
        work();
    }
    catch (const olv::Exception& e)
    {
        object_error (ob (x), "%s", e.what());
    }
    catch (const std::bad_alloc& e)
    {
        object_error (ob (x), "out of memory : %s", e.what());
    }
    catch (...)
    {
        object_error (ob (x), "unknown exception");
    }
}

/** The name of store, recall and clearsnapshot: a symbol, else a long. */
bool readName (long ac, const t_atom* av, std::string& name)
{
    // A long is turned into its decimal text, so the number 12 and a symbol spelled 12 name the
    // same snapshot.
    if (orvelmax_checkatoms ("s", av, ac, false))
        name = av[0].a_w.w_sym->s_name;
    else if (orvelmax_checkatoms ("l", av, ac, false))
        name = longText (av[0].a_w.w_long);
    else
        return false;
    return true;
}

/** The area or anchor index of a step; false (reported) outside 1..count. */
bool readIndex (t_orvelverb_control* x, long ac, const t_atom* av, t_atom_long count, const char* what, long& i)
{
    // A missing atom counts as 0, as does a symbol, and 0 lies below the range, so both are
    // reported as an invalid index.
    const t_atom_long index = ac > 0 ? atom_getlong (av) : 0;
    if (index < 1 || index > count)
    {
        object_error (ob (x), "invalid %s index %d", what, static_cast<int> (index));
        return false;
    }
    // Messages count from 1, the plane from 0: with a count of 8, index 8 becomes 7 and index 9 is
    // refused. On failure i is left untouched.
    i = static_cast<long> (index - 1);
    return true;
}

/** The path with its "." components dropped and each ".." removing the
    component before it (never above the root), so that messages name the
    file that is opened. */
olv::String lexicallyNormal (const olv::String& path)
{
    // Used as a stack of kept components: "/a/./b/../c" pushes a, skips the dot, pushes b, pops it
    // again and pushes c, giving "/a/c". The result starts with a slash whatever came in, so the
    // caller must pass a full path.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        // When no slash is left, find returns npos and min cuts it to the length, so the last
        // component is still read. start then becomes size + 1, which ends the loop.
        const size_t end = std::min (path.find ('/', start), path.size());
        const std::string part = path.substr (start, end - start);
        if (part == "..")
        {
            // At the root there is nothing to remove, so "/../a" gives "/a".
            if (! parts.empty())
                parts.pop_back();
        }
        else if (! part.empty() && part != ".")
            parts.push_back (part);
        start = end + 1;
    }
    olv::String out;
    for (const std::string& part : parts)
        out += "/" + part;
    // With all components gone the path is the root itself, not an empty string.
    return out.empty() ? olv::String ("/") : out;
}

/** The file of readsnapshot and writesnapshot: one symbol (`none`: nothing),
    or the dialog's choice. False when the step ends here. */
bool snapshotFile (t_orvelverb_control* x, long ac, const t_atom* av, const char* message, bool save, olv::String& path)
{
    // Given atoms take precedence over the dialog: a list that is not a valid path is reported and
    // does not fall back to asking the user.
    if (ac > 0)
    {
        if (! orvelmax_checkatoms ("s", av, ac, true))
        {
            orvelmax_errorwithatoms (ob (x), ac, av, message);
            return false;
        }
        // Ends the step without a message, since this is a valid way to ask for nothing.
        if (symbolIs (av, "none"))
            return false;
        path = viewer_getsnapshotpath (av[0].a_w.w_sym->s_name);
    }
    else
        path = save ? chooseFileToSave() : chooseFileToOpen();
    // No path to work on, for instance when the dialog gives none back; this too ends quietly.
    if (path.empty())
        return false;
    // Made full first, because lexicallyNormal would turn a relative "a/b" into "/a/b".
    path = lexicallyNormal (olv::File (path).getFullPathName());
    return true;
}
} // namespace

//==============================================================================
void viewer_adjustzoom (t_orvelverb_control* x) { deferStep (x, (method) viewer_applyadjustzoom, 0, nullptr); }
// These handlers only pass their atoms on; the checks and error messages belong to the matching
// apply steps. The cast to method fits because each step takes the object, a symbol, a count and
// the atoms, which is how a deferred function is called.
void viewer_anchor (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applyanchor, ac, av); }
void viewer_areas (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applyareas, ac, av); }
void viewer_clearsnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applyclearsnapshot, ac, av); }
void viewer_xsnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applyxsnapshot, ac, av); }
void viewer_readsnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applyreadsnapshot, ac, av); }
void viewer_recall (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applyrecall, ac, av); }
void viewer_writesnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applywritesnapshot, ac, av); }
void viewer_store (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av) { deferStep (x, (method) viewer_applystore, ac, av); }

void viewer_applyadjustzoom (t_orvelverb_control* x, t_symbol*, long, t_atom*)
{
    x->plane->adjustZoom (true);
    orvelverb_control_notifymodified (x);
}

// After the index comes either a keyword with its arguments or a list of points. A keyword whose
// arguments do not fit its pattern matches no branch, so it drops through to the point reader and
// is reported if that refuses it. For example, "2 visible" lacks the number that "lsn" asks for.
void viewer_applyareas (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // Without atoms there is no index to name.
    if (ac < 1)
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : areas");
        return;
    }
    long i = 0;
    if (! readIndex (x, ac, av, x->numareas, "areas", i))
        return;
    kelo::PlaneComponent& plane = *x->plane;
    // Null when the index stands alone, which sends the message to the point branch with no atoms
    // left.
    const t_atom* p = ac > 1 ? av + 1 : nullptr;
    if (p != nullptr && symbolIs (p, "clear"))
        plane.clearArea (i);
    else if (p != nullptr && symbolIs (p, "color") && orvelmax_checkatoms ("lsnnnn", av, ac, false))
    {
        // The pattern has asked for four numbers after the keyword, so av + 2 up to av + 5 can be
        // read.
        float c[4];
        viewer_atomstorgba (av + 2, c);
        plane.setAreaColour (static_cast<int> (i), c[0], c[1], c[2], c[3]);
    }
    else if (p != nullptr && symbolIs (p, "name") && orvelmax_checkatoms ("lss", av, ac, false))
        plane.setAreaName (static_cast<int> (i), juce::String::fromUTF8 (av[2].a_w.w_sym->s_name));
    else if (p != nullptr && symbolIs (p, "name") && orvelmax_checkatoms ("lsl", av, ac, false))
        plane.setAreaName (static_cast<int> (i), juce::String (longText (av[2].a_w.w_long)));
    else if (p != nullptr && symbolIs (p, "visible") && orvelmax_checkatoms ("lsn", av, ac, false))
        plane.setAreaVisible (static_cast<int> (i), viewer_atomtoflag (av + 2));
    else
    {
        olv::Point3Array points;
        if (viewer_readpoints (x, ac - 1, av + 1, points))
            plane.setAreaPoints (static_cast<int> (i), points);
        else
            orvelmax_errorwithatoms (ob (x), ac - 1, av + 1, "invalid message : areas");
    }
    // The returns for a missing or out of range index come earlier, so those messages notify
    // nothing.
    orvelverb_control_notifymodified (x);
}

// Works like the areas step but knows a single keyword, name; anything else must be the anchor's
// position.
void viewer_applyanchor (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1)
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : anchor");
        return;
    }
    long i = 0;
    if (! readIndex (x, ac, av, x->numanchors, "anchor", i))
        return;
    if (ac > 1 && symbolIs (av + 1, "name") && orvelmax_checkatoms ("lss", av, ac, false))
        x->plane->setAnchorName (static_cast<int> (i), av[2].a_w.w_sym->s_name);
    else if (ac > 1 && symbolIs (av + 1, "name") && orvelmax_checkatoms ("lsl", av, ac, false))
        x->plane->setAnchorName (static_cast<int> (i), longText (av[2].a_w.w_long));
    else
    {
        olv::Point3Array points;
        // An anchor has one position, so a list of two points is refused. The size test also
        // protects points[0] from an empty array.
        if (viewer_readpoints (x, ac - 1, av + 1, points) && points.size() == 1)
            x->plane->setAnchorPosition (static_cast<int> (i), points[0]);
        else
            orvelmax_errorwithatoms (ob (x), ac - 1, av + 1, "invalid message : anchor");
    }
    orvelverb_control_notifymodified (x);
}

//==============================================================================
void viewer_applystore (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    std::string name;
    if (! readName (ac, av, name))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : store");
        return;
    }
    // The lambda may capture by reference because guarded runs it before returning.
    guarded (x, [&] { x->plane->storeSnapshot (name); });
    // Sent even when storing threw, so the outlet reports the names the plane really holds.
    viewer_outputsnapshotnames (x);
}

// Sends no name list afterwards, unlike store and clearsnapshot, as recalling is not meant to
// change which names exist.
void viewer_applyrecall (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    std::string name;
    if (! readName (ac, av, name))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : recall");
        return;
    }
    guarded (x, [&] { x->plane->recallSnapshot (name); });
}

// Takes two names and a factor, as in "a b 0.25". The names may be given as any atom
// viewer_atomtoname can turn into text, so only the factor's type is checked here.
void viewer_applyxsnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // Must come first: the lines below read av[0] to av[2] without another check.
    if (ac != 3)
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : xsnapshot");
        return;
    }
    const std::string a = viewer_atomtoname (av);
    const std::string b = viewer_atomtoname (av + 1);
    if (av[2].a_type != A_LONG && av[2].a_type != A_FLOAT)
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : xsnapshot");
        return;
    }
    // Passed on as given; no range is imposed at this level.
    const float factor = viewer_atomtofloat (av + 2);
    guarded (x, [&] { x->plane->interpolateSnapshots (a, b, factor); });
}

void viewer_applyclearsnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // Tested before readName, which would find no name in an empty list and turn "clear
    // everything" into an error.
    if (ac == 0)
    {
        x->plane->clearAllSnapshots();
        viewer_outputsnapshotnames (x);
        return;
    }
    std::string name;
    if (! readName (ac, av, name))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : clearsnapshot");
        return;
    }
    guarded (x, [&] { x->plane->clearSnapshot (name); });
    viewer_outputsnapshotnames (x);
}

void viewer_applyreadsnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    olv::String path;
    if (! snapshotFile (x, ac, av, "invalid message : readsnapshot", false, path))
        return;
    // Two kinds of failure are kept apart: a false result is reported with the path, while an
    // exception is reported by guarded with its own text.
    guarded (x, [&] {
        if (x->plane->readSnapshots (olv::File (path)))
            object_post (ob (x), "file %s properly loaded", path.c_str());
        else
            object_error (ob (x), "error loading file %s", path.c_str());
    });
    // Runs after a failed load as well, but not when snapshotFile ended the step, since then the
    // snapshots were not touched.
    viewer_outputsnapshotnames (x);
}

// Mirrors the read step, but sends no names because writing leaves the list as it was.
void viewer_applywritesnapshot (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    olv::String path;
    if (! snapshotFile (x, ac, av, "invalid message : writesnapshot", true, path))
        return;
    guarded (x, [&] {
        if (x->plane->writeSnapshots (olv::File (path), viewer_getversiontext(), true))
            object_post (ob (x), "file %s properly written", path.c_str());
        else
            object_error (ob (x), "error writing file %s", path.c_str());
    });
}

// Rebuilds a connected menu from scratch: for snapshots a and b the outlet sends clear, append a,
// append b. Sending clear first keeps repeated calls from piling up duplicates.
void viewer_outputsnapshotnames (t_orvelverb_control* x)
{
    if (x->snapshotoutlet == nullptr)
        return;
    std::vector<std::string> names;
    // Copied before anything is sent, because outlet_anything runs the connected objects at once
    // and the loop must not depend on the plane's list staying still.
    x->plane->getSnapshotNames (names);
    outlet_anything (x->snapshotoutlet, gensym ("clear"), 0, nullptr);
    for (const std::string& name : names)
    {
        // Nameless snapshots are left out, so the menu can hold fewer entries than the plane has
        // names.
        if (name.empty())
            continue;
        // A stack atom is enough, as the receivers handle it before outlet_anything returns.
        t_atom a;
        atom_setsym (&a, gensym (name.c_str()));
        outlet_anything (x->snapshotoutlet, gensym ("append"), 1, &a);
    }
}
