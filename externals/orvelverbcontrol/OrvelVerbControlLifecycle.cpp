// Creation and release of an orvelverb~.control object, its assist texts,
// the viewer's atom buffers and the setters that belong to the object.

#include "externals/orvelverbcontrol/MaxMspJuceWindowManager.h"
#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/panel/OrvelVerbComponent.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxDictionaries.h"
#include "max/OrvelMaxServices.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/common/Exception.h"

#include <cstdio>
#include <exception>
#include <new>

namespace
{
t_object* ob (t_orvelverb_control* x)
{
    return &x->ob;
}

/** Posts what a failed step threw. Call inside a catch block. */
void postCaught (t_orvelverb_control* x)
{
    // Rethrowing lets one function sort the exceptions for every catch block. Without an exception
    // in flight, a bare throw ends the process. olv::Exception is tried first so that its own
    // message is used even if it derives from std::exception.
    try
    {
        throw;
    }
    catch (const olv::Exception& e)
    {
        object_error (ob (x), "%s", e.what());
    }
    catch (const std::exception& e)
    {
        object_error (ob (x), "out of memory : %s", e.what());
    }
    catch (...)
    {
        object_error (ob (x), "unknown exception");
    }
}

// The common exit for a failed creation. Whatever was built so far is still in the record, so each
// member must be either valid or null when this is called.
void* fail (t_orvelverb_control* x)
{
    return orvelmax_abandon (ob (x));
}

// Asks the attribute object for its name. A null attribute gives a null name, which the setters
// test for before comparing.
t_symbol* attributeName (t_object* attr)
{
    return attr != nullptr ? static_cast<t_symbol*> (object_method (attr, orvelmax_common()->s_getname)) : nullptr;
}

/** A float of an atom: longs converted, anything else 0. */
float numberOf (const t_atom* a)
{
    const long type = atom_gettype (a);
    return type == A_LONG || type == A_FLOAT ? static_cast<float> (atom_getfloat (a)) : 0.0f;
}

bool named (t_symbol* s, const char* text)
{
    // gensym returns one symbol per text, so comparing pointers is enough.
    return s == gensym (text);
}

/** The reverberator attributes, which go to the panel through the router. */
bool isReverberatorName (t_symbol* s)
{
    // orvelverb_control_attr_set uses this list to choose between deferring and handling a value
    // itself. A reverberator attribute that has this setter but is not listed is reported as
    // unknown.
    static const char* const kNames[] = { "direct",        "room",         "early",        "cluster",
                                          "gain",          "tr0",          "trl",          "trm",
                                          "trh",           "fl",           "fh",           "early_start",
                                          "early_end",     "early_distr",  "early_shape",  "early_width",
                                          "cluster_start", "cluster_end",  "cluster_distr", "reverb_start",
                                          "modaldensity",  "roomairabsorption", "roomairrolloff", "infinite" };
    for (const char* name : kNames)
        if (named (s, name))
            return true;
    return false;
}

/** Stores a count before the object is built; afterwards only the same
    value is accepted (silently). Returns whether the value was stored. */
bool setCount (t_orvelverb_control* x, t_atom_long& field, t_atom_long value, const char* what)
{
    // The panel is constructed with the counts, so they are open only until then. With 8 sources,
    // setting 8 again later passes in silence, while 9 posts an error and leaves 8 in place.
    if (x->built == 0)
    {
        field = value;
        return true;
    }
    if (value != field)
        object_error (ob (x), "could not dynamically change number of %s", what);
    return false;
}

t_atom* newAtoms (long count)
{
    // This memory belongs to the host's allocator, so it is released with sysmem_freeptr and not
    // with delete. It arrives uncleared, which is why every atom is set below.
    auto* atoms = reinterpret_cast<t_atom*> (sysmem_newptr (static_cast<t_ptr_size> (count * sizeof (t_atom))));
    if (atoms == nullptr)
        throw olv::Exception ("error allocating memory for attribute", olv::SourceLocation ("vort.viewer.common", __LINE__));
    for (long i = 0; i < count; ++i)
        atom_setfloat (atoms + i, 0.0);
    return atoms;
}

void freeAtoms (t_atom*& atoms)
{
    if (atoms != nullptr)
        sysmem_freeptr (atoms);
    // Clearing the caller's pointer, passed by reference, makes a second call do nothing.
    atoms = nullptr;
}
} // namespace

bool viewer_init (t_orvelverb_control* x)
{
    // If one allocation throws, the buffers before it stay in the record and the later pointers
    // are still null from the cleared memory, so viewer_free can release exactly what was
    // obtained.
    try
    {
        // The buffers have their maximum size because the number of sources and speakers is not
        // known yet, and because the defaults fill them to that length.
        x->radius = newAtoms (kControlMaxElements);
        x->yaw = newAtoms (kControlMaxElements);
        x->aperture = newAtoms (kControlMaxElements);
        x->sourcecolor = newAtoms (kControlMaxColourValues);
        x->speakerslevels = newAtoms (kControlMaxElements);
        x->sourceslevels = newAtoms (kControlMaxElements);
        return true;
    }
    catch (...)
    {
        postCaught (x);
        return false;
    }
}

void viewer_free (t_orvelverb_control* x)
{
    freeAtoms (x->radius);
    freeAtoms (x->yaw);
    freeAtoms (x->aperture);
    freeAtoms (x->sourcecolor);
    freeAtoms (x->speakerslevels);
    freeAtoms (x->sourceslevels);
}

void orvelverb_control_notifymodified (t_orvelverb_control* x)
{
    object_notify (ob (x), orvelmax_common()->s_modified, nullptr);
}

void* orvelverb_control_new (t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    auto* x = static_cast<t_orvelverb_control*> (orvelmax_alloc (orvelverb_control_getclass()));
    if (x == nullptr)
    {
        object_error (nullptr, "couldnt allocate memory");
        return nullptr;
    }
    // The host clears the record: every pointer is null and the object is
    // not built, so the free function copes with any step failing below.
    if (! viewer_init (x))
        return fail (x);
    x->plane = nullptr;
    x->window = nullptr;
    x->panel = nullptr;
    x->listener = nullptr;
    // Must be 0 before the dictionary is read, or setCount would refuse the counts.
    x->built = 0;
    // The host hands out raw memory and runs no C++ constructors, so these members are constructed
    // in place.
    for (olv::HLShelfParameters* block :
         { &x->directParameters, &x->roomParameters, &x->earlyParameters, &x->clusterParameters })
        new (block) olv::HLShelfParameters (0, 0, 0, 0, 250, 4000);
    orvelverb_control_storedefaults (x);
    x->flags[kFlagDisplay] = 1;
    x->flags[kFlagDefer] = 1;

    try
    {
        // Only the three counts are taken here, since the panel needs them in its constructor. The
        // other typed attributes wait until there is a panel to receive them. The 3 is the number
        // of names that follow and has to change with them.
        if (! orvelmax_readattributesfromdictionary (ob (x), ac, av, 3, "numsources", "numspeakers", "numinternals"))
            return fail (x);
        // A count given as something else than a number reads 0.
        if (x->numsources < 1 || x->numspeakers < 1 || x->numinternals < 2)
        {
            object_error (ob (x), "couldnt create object");
            return fail (x);
        }
        x->panel = new kelo::OrvelVerbComponent (static_cast<uint32_t> (x->numsources),
                                                 static_cast<uint32_t> (x->numspeakers),
                                                 static_cast<uint32_t> (x->numinternals));
        // Borrowed: the plane belongs to the panel, so orvelverb_control_free clears this pointer
        // without deleting it.
        x->plane = x->panel->getPlaneComponent();
        if (x->plane == nullptr)
        {
            object_error (ob (x), "couldnt create object");
            return fail (x);
        }
        x->listener = orvelverb_control_createlistener (x);
        if (x->listener == nullptr)
        {
            object_error (ob (x), "couldnt create object");
            return fail (x);
        }
        x->window = new MaxMspJuceWindowManager (x, x->panel, 0);
        // From here on the counts are fixed, and setCount accepts nothing but the value already
        // stored.
        x->built = 1;

        // Now the setters can reach the panel and the window. A count that comes round again
        // carries the value stored above, so setCount lets it pass without a message.
        if (! orvelmax_processdictionaryarg (ob (x), ac, av, 1))
            return fail (x);
        // Runs after the typed attributes, so this value replaces one given in the box.
        orvelmax_attr_setlong (ob (x), gensym ("showaperture"), 0);
        if (orvelmax_createdumpoutlet (ob (x)) == nullptr)
            return fail (x);
        // The host places each new outlet to the left of those before it. Creating this one after
        // the dump outlet makes it outlet 0, which is the numbering orvelverb_control_assist
        // relies on.
        x->mainoutlet = outlet_new (x, nullptr);
        if (x->mainoutlet == nullptr)
            return fail (x);
        viewer_deferinitialupdate (x);
        x->panel->sendAllToListeners();
        return x;
    }
    catch (...)
    {
        postCaught (x);
        // Follows the exception's own text when creation stopped before panel, listener and window
        // were all there. A later failure posts the first message alone.
        if (x->panel == nullptr || x->listener == nullptr || x->window == nullptr)
            object_error (ob (x), "couldnt create object");
        return fail (x);
    }
}

void orvelverb_control_free (t_orvelverb_control* x)
{
    if (x == nullptr)
        return;
    // The window was given the panel's pointer, so it goes first; the listener goes next, and the
    // panel last. Each pointer is tested or cleared because this also runs on an object whose
    // creation stopped halfway.
    delete x->window;
    x->window = nullptr;
    if (x->panel != nullptr)
    {
        orvelverb_control_deletelistener (x->listener);
        x->listener = nullptr;
        delete x->panel;
        x->panel = nullptr;
    }
    x->plane = nullptr;
    viewer_free (x);
}

void orvelverb_control_assist (t_orvelverb_control* x, void* b, long m, long a, char* s)
{
    (void) x, (void) b;
    if (s == nullptr)
        return;
    // The host passes 1 for an inlet and 2 for an outlet, with the index in a. The caller's buffer
    // must have room for 512 characters.
    if (m == 1)
        std::snprintf (s, 512, "%s", "inlet");
    else if (m == 2)
        std::snprintf (s, 512, "%s", a == 0 ? "outlet" : "dumpout");
}

t_max_err orvelverb_control_attr_set (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || av == nullptr)
        return MAX_ERR_NONE;
    t_symbol* name = attributeName (attr);
    if (name == nullptr)
        return MAX_ERR_NONE;
    if (named (name, "numsources") || named (name, "numspeakers"))
    {
        const bool sources = named (name, "numsources");
        const auto value = static_cast<t_atom_long> (static_cast<uint32_t> (atom_getlong (av)));
        if (setCount (x, sources ? x->numsources : x->numspeakers, value, sources ? "sources" : "speakers"))
        {
            if (sources)
            {
                // Keeps the derived lengths in step with the count: 8 sources give 24 coordinates
                // and 32 colour values.
                x->sourcespositionscount = static_cast<int32_t> (3 * value);
                x->sourcecolorcount = static_cast<int32_t> (4 * value);
            }
            else
                x->speakerspositionscount = static_cast<int32_t> (3 * value);
            orvelverb_control_notifymodified (x);
        }
    }
    else if (named (name, "numinternals"))
    {
        t_atom_long value = static_cast<uint32_t> (atom_getlong (av));
        // setCount needs a t_atom_long reference, but this member is 32 bits wide. The value
        // therefore passes through a local copy and is written back only when it was accepted.
        t_atom_long current = x->numinternals;
        if (setCount (x, current, value, "internal channels"))
            x->numinternals = static_cast<int32_t> (current);
    }
    else if (isReverberatorName (name))
        orvelverb_control_defer_msg (x, name, ac, av);
    else if (named (name, "windowtitle"))
    {
        x->windowtitle = atom_getsym (av);
        if (x->window != nullptr)
            x->window->setWindowTitle (x->windowtitle->s_name);
    }
    else if (named (name, "windowtopleft"))
    {
        // A single value moves just the first coordinate: from 50 800, the input 120 gives 120
        // 800.
        x->windowtopleft[0] = numberOf (av);
        if (ac >= 2)
            x->windowtopleft[1] = numberOf (av + 1);
        if (x->window != nullptr)
            x->window->setWindowTopLeft (x->windowtopleft[0], x->windowtopleft[1]);
    }
    else if (named (name, "windowmoveable"))
    {
        x->windowmoveable = atom_getlong (av) != 0 ? 1 : 0;
        if (x->window != nullptr)
            x->window->setWindowMoveable (x->windowmoveable != 0);
    }
    else
        object_error (ob (x), "unknown attribute %s", name->s_name);
    return MAX_ERR_NONE;
}

t_max_err orvelverb_control_attr_setrendering (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || av == nullptr)
        return MAX_ERR_NONE;
    t_symbol* name = attributeName (attr);
    const int32_t flag = atom_getlong (av) != 0 ? 1 : 0;
    if (name != nullptr && named (name, "showfps"))
    {
        // The field is set even while there is no panel, so the value is not lost; the panel is
        // told only if it exists.
        x->showfps = flag;
        if (x->panel != nullptr)
            x->panel->setShowFrameRate (flag != 0);
    }
    else if (name != nullptr && named (name, "useopengl"))
    {
        x->useopengl = flag;
        if (x->panel != nullptr)
            x->panel->setOpenGLRendering (flag != 0);
    }
    else
        object_error (ob (x), "unknown attribute %s", name != nullptr ? name->s_name : "");
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

t_max_err orvelverb_control_attr_setdisplay (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av)
{
    (void) attr, (void) ac, (void) av;
    // The incoming value is ignored: the flag stays 1, as orvelverb_control_new sets it.
    x->flags[kFlagDisplay] = 1;
    return MAX_ERR_NONE;
}

t_max_err orvelverb_control_attr_setdefer (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av)
{
    (void) attr, (void) ac, (void) av;
    // Same rule as for display: whatever is sent, deferring remains on.
    x->flags[kFlagDefer] = 1;
    return MAX_ERR_NONE;
}
