// The deferred updates of the plane view: each wrapper packs its values into
// atoms (index long, numbers float, names symbols, notify long) and hands
// them with its apply step to defer_medium, which runs the step at once on
// the main thread and queues it in order from any other thread. The apply
// steps store the value where the record has a field for it, call the view
// and notify `modified` (not after the listener and loudspeaker positions).

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/plane/PlaneComponent.h"
#include "max/OrvelMaxAtoms.h"

#include "dsp/containers/Vector.h"
#include "dsp/text/StringHelper.h"

#include <vector>

namespace
{
/** Atoms built on the stack for one update. */
struct UpdateAtoms
{
    // The longest update packed here takes five atoms: an index with four colour parts, or an
    // index, three coordinates and notify. The adders below do not test the limit, so a longer
    // update needs a larger array.
    t_atom atoms[8];
    short count = 0;
    // Each adder returns the same object, so the order of the chained calls is the order of the
    // atoms. An apply step reads them by position, so a wrapper and its step must change together.
    UpdateAtoms& index (long i) { atom_setlong (atoms + count++, i); return *this; }
    UpdateAtoms& number (float v) { atom_setfloat (atoms + count++, v); return *this; }
    UpdateAtoms& flag (bool b) { atom_setlong (atoms + count++, b ? 1 : 0); return *this; }
    // A null symbol becomes the empty symbol, because the name and mode steps read s_name from it
    // without a test.
    UpdateAtoms& symbol (t_symbol* s) { atom_setsym (atoms + count++, s != nullptr ? s : gensym ("")); return *this; }
    // The atoms live only until the end of the wrapper's statement, so a queued step depends on
    // defer_medium having copied them.
    void defer (t_orvelverb_control* x, method step) { defer_medium (x, step, nullptr, count, atoms); }
};

/** The source or loudspeaker index of an apply step: the callers tested it;
    here it only keeps the record's arrays safe. */
bool validElement (long ac, const t_atom* av, long needed, long& i)
{
    // The count is tested before the first atom is read; when it is too small, i keeps the
    // caller's value.
    if (ac < needed)
        return false;
    // i is written even when it is out of range, so callers may use it only after a true result.
    // The bound is the size of the record's arrays, not the current number of sources or
    // loudspeakers.
    i = static_cast<long> (atom_getlong (av));
    return i >= 0 && i < kControlMaxElements;
}

float clampedColour (const t_atom* a)
{
    // A NaN fails v > 0.0 and so becomes 0. Likewise -0.2 gives 0 and 1.7 gives 1.
    const double v = atom_getfloat (a);
    const double raised = v > 0.0 ? v : 0.0;
    return static_cast<float> (raised < 1.0 ? raised : 1.0);
}

// Shared by the source and loudspeaker colour steps. On false, rgba is left unwritten, so the
// caller must not read it.
bool readColour (long ac, const t_atom* av, long& i, float rgba[4])
{
    // The pattern is tested first, so a message that is not an index with four floats never
    // reaches the index test.
    if (! orvelmax_checkatoms ("lffff", av, ac, false) || ! validElement (ac, av, 5, i))
        return false;
    for (int k = 0; k < 4; ++k)
        rgba[k] = clampedColour (av + 1 + k);
    return true;
}

void storeFloatAtom (t_atom* buffer, long i, float v)
{
    // The record's value buffers may be null; the value then goes to the view only.
    if (buffer != nullptr)
        atom_setfloat (buffer + i, v);
}
} // namespace

//==============================================================================
// Wrappers
void viewer_updatelisteneryaw (t_orvelverb_control* x, float yaw, bool notify)
{
    // There is one listener, so the listener updates carry no index and the value sits in atom 0.
    UpdateAtoms().number (yaw).flag (notify).defer (x, (method) viewer_setlisteneryaw);
}

void viewer_updatelistenerpitch (t_orvelverb_control* x, float pitch, bool notify)
{
    UpdateAtoms().number (pitch).flag (notify).defer (x, (method) viewer_setlistenerpitch);
}

void viewer_updatelistenerroll (t_orvelverb_control* x, float roll, bool notify)
{
    UpdateAtoms().number (roll).flag (notify).defer (x, (method) viewer_setlistenerroll);
}

void viewer_updatelistenerorientation (t_orvelverb_control* x, float roll, float pitch, float yaw, bool notify)
{
    // All three angles go in one message, so the step changes them together instead of in three
    // separate updates.
    UpdateAtoms().number (roll).number (pitch).number (yaw).flag (notify).defer (x, (method) viewer_applylistenerorientation);
}

void viewer_updatelistenerposition (t_orvelverb_control* x, const olv::Point3& p, bool notify)
{
    UpdateAtoms().number (p.x).number (p.y).number (p.z).flag (notify).defer (x, (method) viewer_applylistenerposition);
}

void viewer_updatesourceposition (t_orvelverb_control* x, long i, const olv::Point3& p, bool notify)
{
    // Five atoms, the number the apply step asks of validElement; notify is read from atom 4.
    UpdateAtoms().index (i).number (p.x).number (p.y).number (p.z).flag (notify).defer (x, (method) viewer_applysourceposition);
}

void viewer_updatesourceaperture (t_orvelverb_control* x, long i, float degrees, bool notify)
{
    // The angle is packed as given. The step clamps it, so the limit also holds for a message that
    // reaches the step another way.
    UpdateAtoms().index (i).number (degrees).flag (notify).defer (x, (method) viewer_applysourceaperture);
}

void viewer_updatesourceyaw (t_orvelverb_control* x, long i, float degrees, bool notify)
{
    UpdateAtoms().index (i).number (degrees).flag (notify).defer (x, (method) viewer_applysourceyaw);
}

void viewer_updatesourceradius (t_orvelverb_control* x, long i, float metres, bool notify)
{
    UpdateAtoms().index (i).number (metres).flag (notify).defer (x, (method) viewer_applysourceradius);
}

void viewer_updatesourcecolor (t_orvelverb_control* x, long i, float r, float g, float b, float a)
{
    // No notify atom is packed: the step passes a fixed true to the view instead.
    UpdateAtoms().index (i).number (r).number (g).number (b).number (a).defer (x, (method) viewer_applysourcecolor);
}

void viewer_updatesourcename (t_orvelverb_control* x, long i, t_symbol* name, bool notify)
{
    UpdateAtoms().index (i).symbol (name).flag (notify).defer (x, (method) viewer_applysourcename);
}

void viewer_updatesourceorientationmode (t_orvelverb_control* x, long i, t_symbol* mode)
{
    // Only index and mode are packed, to fit the "ls" pattern that the step tests.
    UpdateAtoms().index (i).symbol (mode).defer (x, (method) viewer_applysourceorientationmode);
}

void viewer_updatesourcevisible (t_orvelverb_control* x, long i, bool visible, bool notify)
{
    // Two flags follow each other: atom 1 is the visibility, atom 2 is notify. Swapping them would
    // still pass the step's count test.
    UpdateAtoms().index (i).flag (visible).flag (notify).defer (x, (method) viewer_applysourcevisible);
}

void viewer_updatesourcelookat (t_orvelverb_control* x, long i, float px, float py, float pz, bool notify)
{
    UpdateAtoms().index (i).number (px).number (py).number (pz).flag (notify).defer (x, (method) viewer_applylookat);
}

void viewer_updatespeakercolor (t_orvelverb_control* x, long i, float r, float g, float b, float a)
{
    UpdateAtoms().index (i).number (r).number (g).number (b).number (a).defer (x, (method) viewer_applyspeakercolor);
}

void viewer_updatespeakername (t_orvelverb_control* x, long i, t_symbol* name, bool notify)
{
    UpdateAtoms().index (i).symbol (name).flag (notify).defer (x, (method) viewer_applyspeakername);
}

void viewer_updatespeakervisible (t_orvelverb_control* x, long i, bool visible, bool notify)
{
    UpdateAtoms().index (i).flag (visible).flag (notify).defer (x, (method) viewer_applyspeakervisible);
}

void viewer_updatesourceaperturevisible (t_orvelverb_control* x, long i, bool visible)
{
    // Neither this update nor the coordinates one below carries notify, and their steps do not
    // call orvelverb_control_notifymodified.
    UpdateAtoms().index (i).flag (visible).defer (x, (method) viewer_applysourceaperturevisible);
}

void viewer_updatesourcecoordinatesvisible (t_orvelverb_control* x, long i, bool visible)
{
    UpdateAtoms().index (i).flag (visible).defer (x, (method) viewer_applysourcecoordinatesvisible);
}

//==============================================================================
// Apply steps
void viewer_applysourceposition (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    // A short message or an index out of range changes nothing, but the modified notification at
    // the end is still sent.
    if (validElement (ac, av, 5, i))
    {
        const olv::Point3 p (viewer_atomtofloat (av + 1), viewer_atomtofloat (av + 2), viewer_atomtofloat (av + 3));
        // The record is written before the view is called, so anything that reads it during that
        // call finds the new position.
        x->sourcespositions[i] = p;
        x->plane->setSourcePosition (static_cast<int> (i), p.x, p.y, p.z, viewer_atomtoflag (av + 4));
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourceaperture (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    if (validElement (ac, av, 3, i))
    {
        // Clamped once, before both uses, so the record and the view hold the same aperture.
        const float v = viewer_clampaperture (viewer_atomtofloat (av + 1));
        storeFloatAtom (x->aperture, i, v);
        x->plane->setSourceAperture (static_cast<int> (i), v, viewer_atomtoflag (av + 2));
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourceyaw (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    float v = 0.0f;
    // viewer_wrapyaw writes v and can refuse the value; a refused yaw leaves both record and view
    // as they were. The index test runs first, so a bad index skips the wrap.
    if (validElement (ac, av, 3, i) && viewer_wrapyaw (viewer_atomtofloat (av + 1), v))
    {
        storeFloatAtom (x->yaw, i, v);
        // The view gets the yaw read back from the record, so both agree; without a buffer it gets
        // v itself.
        const float stored = x->yaw != nullptr ? static_cast<float> (atom_getfloat (x->yaw + i)) : v;
        x->plane->setSourceYaw (static_cast<int> (i), stored, viewer_atomtoflag (av + 2));
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourceradius (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    if (validElement (ac, av, 3, i))
    {
        // The clamped radius, not the one in the message, goes to both the record and the view.
        const float v = viewer_clampradius (viewer_atomtofloat (av + 1));
        storeFloatAtom (x->radius, i, v);
        x->plane->setSourceRadius (static_cast<int> (i), v, viewer_atomtoflag (av + 2));
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourcecolor (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    float c[4];
    if (readColour (ac, av, i, c))
    {
        // The buffer holds four floats per source in the order of the message: source 2 uses
        // elements 8 to 11.
        for (int k = 0; k < 4; ++k)
            storeFloatAtom (x->sourcecolor, 4 * i + k, c[k]);
        x->plane->setSourceColour (static_cast<int> (i), c[0], c[1], c[2], c[3], true);
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourcename (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    // The pattern must be tested before w_sym and w_long are read straight from the atoms: a
    // number in place of the name would be taken for a pointer.
    if (orvelmax_checkatoms ("lsl", av, ac, false) && validElement (ac, av, 3, i))
    {
        // Max symbols are unique and stay in the symbol table, so the record keeps the pointer
        // without owning or freeing it.
        x->name[i] = av[1].a_w.w_sym;
        x->plane->setSourceName (static_cast<int> (i), av[1].a_w.w_sym->s_name, av[2].a_w.w_long != 0);
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourceorientationmode (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    // Two atoms are enough here, as no notify follows the mode. The type test guards the direct
    // read of w_sym, as for the names.
    if (orvelmax_checkatoms ("ls", av, ac, false) && validElement (ac, av, 2, i))
    {
        x->orientationmode[i] = av[1].a_w.w_sym;
        x->plane->setSourceOrientationMode (static_cast<int> (i), std::string (av[1].a_w.w_sym->s_name));
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applysourcevisible (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    // The visibility is not stored in the record here; the view alone receives it.
    if (validElement (ac, av, 3, i))
        x->plane->setSourceVisible (static_cast<int> (i), viewer_atomtoflag (av + 1), atom_getlong (av + 2) != 0);
    orvelverb_control_notifymodified (x);
}

void viewer_applyspeakercolor (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    float c[4];
    // Unlike a source's colour, a loudspeaker's goes to the view only. The parts are already
    // clamped to 0..1 by readColour.
    if (readColour (ac, av, i, c))
        x->plane->setSpeakerColour (static_cast<int> (i), c[0], c[1], c[2], c[3], true);
    orvelverb_control_notifymodified (x);
}

void viewer_applyspeakername (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    // The name is handed to the view without being written to the record, unlike a source's name.
    if (orvelmax_checkatoms ("lsl", av, ac, false) && validElement (ac, av, 3, i))
        x->plane->setSpeakerName (static_cast<int> (i), av[1].a_w.w_sym->s_name, av[2].a_w.w_long != 0);
    orvelverb_control_notifymodified (x);
}

void viewer_applyspeakervisible (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    if (validElement (ac, av, 3, i))
        x->plane->setSpeakerVisible (static_cast<int> (i), viewer_atomtoflag (av + 1), atom_getlong (av + 2) != 0);
    orvelverb_control_notifymodified (x);
}

void viewer_applylistenerposition (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // No index is sent, so only the count is tested. A message of fewer than four atoms is
    // dropped.
    if (ac < 4)
        return;
    // The point goes to the view only; x->listenerposition is not written by this step.
    const olv::Point3 p (viewer_atomtofloat (av), viewer_atomtofloat (av + 1), viewer_atomtofloat (av + 2));
    x->plane->setListenerPosition (p, viewer_atomtoflag (av + 3));
}

void viewer_applylistenerorientation (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // The pattern covers the three angles only, so notify may be missing.
    if (orvelmax_checkatoms ("nnn", av, ac, false))
    {
        // The angles are stored as they arrive, with no wrap or clamp, and the view is given the
        // stored values.
        x->listenerroll = viewer_atomtofloat (av);
        x->listenerpitch = viewer_atomtofloat (av + 1);
        x->listeneryaw = viewer_atomtofloat (av + 2);
        // The count is tested before atom 3 is read; a message of just three angles counts as
        // notify false.
        const bool notify = ac >= 4 && viewer_atomtoflag (av + 3);
        x->plane->setListenerOrientation (x->listenerroll, x->listenerpitch, x->listeneryaw, notify);
    }
    orvelverb_control_notifymodified (x);
}

void viewer_applyspeakerspositions (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // The count is read when the step runs, not when the message was packed. If the message is now
    // too short for it, the whole set is dropped: 4 loudspeakers need 13 atoms, with notify in
    // atom 12.
    const long n = static_cast<long> (x->numspeakers);
    if (n <= 0 || ac < 3 * n + 1)
        return;
    // The points are gathered first and handed over in one call, so the view never sees a set that
    // is half old and half new.
    olv::Point3Array points (static_cast<size_t> (n));
    for (long k = 0; k < n; ++k)
        points[static_cast<size_t> (k)] = olv::Point3 (viewer_atomtofloat (av + 3 * k), viewer_atomtofloat (av + 3 * k + 1),
                                                       viewer_atomtofloat (av + 3 * k + 2));
    x->plane->setSpeakersPositions (points, viewer_atomtoflag (av + 3 * n));
}

void viewer_applysourceaperturevisible (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    if (validElement (ac, av, 2, i))
        x->plane->setSourceApertureVisible (static_cast<int> (i), viewer_atomtoflag (av + 1));
}

void viewer_applysourcecoordinatesvisible (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    long i = 0;
    if (validElement (ac, av, 2, i))
        x->plane->setSourceCoordinatesVisible (static_cast<int> (i), viewer_atomtoflag (av + 1));
}

//==============================================================================
// Pushes and the initial update
void viewer_pushsourcespositions (t_orvelverb_control* x, bool notify)
{
    // One update per source, in rising order. Each packs a copy of the position as it is now, so
    // later changes to the record do not alter a queued update.
    for (long i = 0; i < x->numsources; ++i)
        viewer_updatesourceposition (x, i, x->sourcespositions[i], notify);
}

void viewer_pushspeakerspositions (t_orvelverb_control* x, bool notify)
{
    const long n = static_cast<long> (x->numspeakers);
    if (n <= 0)
        return;
    // The length depends on the number of loudspeakers, so the fixed array of UpdateAtoms does not
    // serve: three coordinates each, plus one notify at the end.
    std::vector<t_atom> atoms (static_cast<size_t> (3 * n + 1));
    for (long k = 0; k < n; ++k)
    {
        atom_setfloat (&atoms[static_cast<size_t> (3 * k)], x->speakerspositions[k].x);
        atom_setfloat (&atoms[static_cast<size_t> (3 * k + 1)], x->speakerspositions[k].y);
        atom_setfloat (&atoms[static_cast<size_t> (3 * k + 2)], x->speakerspositions[k].z);
    }
    atom_setlong (&atoms.back(), notify ? 1 : 0);
    // The vector is released on return, so a queued step again depends on the copy made by
    // defer_medium. The count is passed as a short, which 3 * n + 1 has to fit.
    defer_medium (x, (method) viewer_applyspeakerspositions, nullptr, static_cast<short> (atoms.size()), atoms.data());
}

void viewer_pushlistenerposition (t_orvelverb_control* x, bool notify)
{
    viewer_updatelistenerposition (x, x->listenerposition, notify);
}

void viewer_deferinitialupdate (t_orvelverb_control* x)
{
    // No atoms are sent: the step takes the counts from the record when it runs.
    defer_medium (x, (method) viewer_initialupdate, nullptr, 0, nullptr);
}

namespace
{
// Has layout fill a plain x, y, z float array and copies it into points, which must have room for
// n elements.
void writeDefaultPoints (olv::Point3* points, long n, void (*layout) (float*, unsigned))
{
    // Also keeps a negative n from turning into a huge size_t for the vector.
    if (n <= 0)
        return;
    std::vector<float> xyz (static_cast<size_t> (3 * n));
    layout (xyz.data(), static_cast<unsigned> (n));
    for (long k = 0; k < n; ++k)
        points[k] = olv::Point3 (xyz[static_cast<size_t> (3 * k)], xyz[static_cast<size_t> (3 * k + 1)],
                                 xyz[static_cast<size_t> (3 * k + 2)]);
}
} // namespace

void viewer_initialupdate (t_orvelverb_control* x, t_symbol*, long, t_atom*)
{
    const long numSources = static_cast<long> (x->numsources);
    const long numSpeakers = static_cast<long> (x->numspeakers);
    // The colours go through the normal update, so its step also stores them in the record.
    for (long i = 0; i < numSources; ++i)
        viewer_updatesourcecolor (x, i, 0.49019608f, 1.0f, 0.0f, 1.0f);
    // The defaults must be in the record before the push, which reads the positions from there.
    // They replace whatever positions the record held.
    writeDefaultPoints (x->sourcespositions, numSources, viewer_defaultsourcespositions);
    viewer_pushsourcespositions (x, true);
    writeDefaultPoints (x->speakerspositions, numSpeakers, viewer_defaultspeakerspositions);
    viewer_pushspeakerspositions (x, true);
    // Names count from 1, so source 0 is called "1". They are written to the record only; the view
    // is not called here.
    for (long i = 0; i < numSources; ++i)
        x->name[i] = gensym (olv::StringHelper::toString (static_cast<unsigned int> (i + 1)).c_str());
    for (long i = 0; i < numSources; ++i)
    {
        // Levels go straight to the record and the view without another deferral, since this step
        // is itself run by defer_medium.
        storeFloatAtom (x->sourceslevels, i, -60.0f);
        x->plane->setSourceLevel (static_cast<int> (i), -60.0f);
    }
    for (long i = 0; i < numSpeakers; ++i)
    {
        storeFloatAtom (x->speakerslevels, i, -60.0f);
        x->plane->setSpeakerLevel (static_cast<int> (i), -60.0f);
    }
}
