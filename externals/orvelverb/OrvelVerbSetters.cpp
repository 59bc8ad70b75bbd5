// The attribute setters of orvelverb~ and the internal operations that push
// the stored values into the engine.
//
// Every accepted change ends with one notification (object_notify with the
// common symbol "modified"); a refused change posts its error and leaves the
// record and the engine as they were. Numbers that are not finite are
// refused with the setter's own error.

#include "externals/orvelverb/OrvelVerbInternal.h"

#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/geometry/Point3Array.h"
#include "space/reverb/OrvelVerb.h"
#include "space/reverb/Reverb.h"

#include <algorithm>

using namespace orvelverb_detail;

namespace
{
// The six floats are in the order G0, Gl, Gm, Gh, fl, fh. The record's four blocks, the attribute
// lists and fromShelf all share it, so a change of order has to be made in each.
olv::HLShelfParameters toShelf (const float* block)
{
    return olv::HLShelfParameters (block[0], block[1], block[2], block[3], block[4], block[5]);
}

void fromShelf (float* block, const olv::HLShelfParameters& p)
{
    block[0] = p.G0;
    block[1] = p.Gl;
    block[2] = p.Gm;
    block[3] = p.Gh;
    block[4] = p.fl;
    block[5] = p.fh;
}

/** The six-value form of direct, room, early and cluster: each number into
    the block (a non-number gives that position's default), then the clip. */
void readShelfBlock (float* block, const t_atom* av)
{
    // A default-constructed parameter set supplies the fallbacks. With the list 0 -3 foo 0 200
    // 5000 the third atom is a symbol, so Gm takes its default while the other five are read as
    // given.
    const olv::HLShelfParameters defaults;
    const float fallback[6] = { defaults.G0, defaults.Gl, defaults.Gm, defaults.Gh, defaults.fl, defaults.fh };
    olv::HLShelfParameters p;
    float values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = isNumber (av[i]) ? numberOf (av[i]) : fallback[i];
    p = toShelf (values);
    // The clipped values are written back to the record, so what the attribute reports is what the
    // engine receives.
    p.clip();
    fromShelf (block, p);
}

// Tells the shared shelf code which of the four blocks it is handling: it selects the engine
// setter, and decides whether the two-atom keyword form is allowed.
enum class Block
{
    direct,
    room,
    early,
    cluster
};

void pushShelf (t_orvelverb* x, Block which)
{
    // Before the engine exists the values simply stay in the record.
    if (x->engine == nullptr)
        return;
    switch (which)
    {
        case Block::direct: x->engine->setDirectFilterParameters (toShelf (x->direct)); break;
        case Block::room: x->engine->setRoomFilterParameters (toShelf (x->room)); break;
        case Block::early: x->engine->setEarlyFilterParameters (toShelf (x->early)); break;
        case Block::cluster: x->engine->setClusterFilterParameters (toShelf (x->cluster)); break;
    }
}

/** The two-atom keyword form of early and cluster: the field, written without clip. */
float* keywordField (t_orvelverb* x, Block which, t_symbol* keyword)
{
    // Callers must pass early or cluster only, because anything other than early is taken as
    // cluster here. setShelfAttribute ensures this with its keywordForm test.
    if (is (keyword, "start"))
        return which == Block::early ? &x->early_start : &x->cluster_start;
    if (is (keyword, "end"))
        return which == Block::early ? &x->early_end : &x->cluster_end;
    if (is (keyword, "distr"))
        return which == Block::early ? &x->early_distr : &x->cluster_distr;
    // Width and shape exist for early alone. For cluster both words fall through to null, which
    // the caller reports as an error.
    if (which == Block::early && is (keyword, "width"))
        return &x->early_width;
    if (which == Block::early && is (keyword, "shape"))
        return &x->early_shape;
    return nullptr;
}

// Accepts two forms and refuses every other length with the block's own error text. Six atoms
// replace the whole filter block; for early and cluster, two atoms set one timing field, so the
// early list start 20 writes 20 into early_start. The atoms are checked before either form writes
// to the record.
void setShelfAttribute (t_orvelverb* x, Block which, float* block, const char* error, long ac, t_atom* av)
{
    if (! allFinite (ac, av))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, error);
        return;
    }
    const bool keywordForm = which == Block::early || which == Block::cluster;
    if (ac == 6)
    {
        readShelfBlock (block, av);
        pushShelf (x, which);
        notify (x);
        return;
    }
    if (keywordForm && ac == 2)
    {
        // The type is tested before the symbol is read, since the atom's union holds a valid
        // symbol pointer only for A_SYM.
        float* field = av[0].a_type == A_SYM ? keywordField (x, which, av[0].a_w.w_sym) : nullptr;
        if (field == nullptr)
        {
            orvelmax_errorwithatoms (ob (x), ac, av, error);
            return;
        }
        *field = numberOf (av[1]);
        // Notifies by itself, unlike pushShelf, which is why only the six-value form above calls
        // notify.
        orvelverb_updatestructure (x);
        return;
    }
    orvelmax_errorwithatoms (ob (x), ac, av, error);
}

/** numsources, numspeakers, numinternals: stored before the engine is
    built, frozen afterwards. A count is one number: a list is refused. */
void setCount (t_orvelverb* x, const char* name, uint32_t& count, uint32_t* coordinateCount, long lowest, long highest,
               const char* frozenText, long ac, const t_atom* av)
{
    if (ac != 1 || ! isNumber (av[0]))
    {
        invalidMessage (x, name, ac, av);
        return;
    }
    const t_atom_long value = atom_getlong (av);
    // Once the engine is built, setting the same count again is silent, so values can be repeated
    // without an error. Only a different number posts the frozen text, and the count stays as it
    // is.
    if (x->built != 0)
    {
        if (value != static_cast<t_atom_long> (count))
            object_error (ob (x), "%s", frozenText);
        return;
    }
    // The attribute's clip keeps the value in range; the storage depends on it.
    if (value < lowest || value > highest)
    {
        invalidMessage (x, name, 1, av);
        return;
    }
    // The coordinate count must follow the count it belongs to: 8 speakers give 24 coordinates.
    // numinternals has no positions and passes null for it.
    count = static_cast<uint32_t> (value);
    if (coordinateCount != nullptr)
        *coordinateCount = 3 * count;
    notify (x);
}

/** Reads at most 3 x count floats of the list into positions. */
void readPositions (float* positions, uint32_t count, long ac, t_atom* av)
{
    // A short list changes only the coordinates it covers. With 2 sources the limit is 6, so a
    // list of 4 numbers sets the first position and the x of the second. Extra numbers are
    // ignored, which keeps the write inside the array.
    long n = static_cast<long> (3 * count);
    if (ac < n)
        n = ac;
    if (n > 0)
        orvelmax_atom_getfloat_array (n, av, n, positions);
}

// Serves both the attribute setter and, through reverbField, the reverb message. The switches air
// and infinite are left out because they are stored as int32_t and cannot be returned as a float
// pointer.
float* reverbFieldOf (t_orvelverb* x, t_symbol* name)
{
    if (is (name, "gain"))
        return &x->gain;
    if (is (name, "tr0"))
        return &x->tr0;
    if (is (name, "trl"))
        return &x->trl;
    if (is (name, "trm"))
        return &x->trm;
    if (is (name, "trh"))
        return &x->trh;
    if (is (name, "fl"))
        return &x->fl;
    if (is (name, "fh"))
        return &x->fh;
    if (is (name, "airfreq"))
        return &x->airfreq;
    if (is (name, "modaldensity"))
        return &x->modaldensity;
    return nullptr;
}

// These fields are kept apart from those of reverbFieldOf because another function,
// orvelverb_updatestructure, pushes them. That includes reverb_start, despite its name.
float* structureField (t_orvelverb* x, t_symbol* name)
{
    if (is (name, "early_start"))
        return &x->early_start;
    if (is (name, "early_end"))
        return &x->early_end;
    if (is (name, "early_distr"))
        return &x->early_distr;
    if (is (name, "early_width"))
        return &x->early_width;
    if (is (name, "early_shape"))
        return &x->early_shape;
    if (is (name, "cluster_start"))
        return &x->cluster_start;
    if (is (name, "cluster_end"))
        return &x->cluster_end;
    if (is (name, "cluster_distr"))
        return &x->cluster_distr;
    if (is (name, "reverb_start"))
        return &x->reverb_start;
    return nullptr;
}

// Asks the attribute object for its name, which lets one setter serve many attributes. A null
// attribute gives a null name, and the comparisons with is() then all fail without reading it.
t_symbol* attributeName (t_object* attr)
{
    return attr != nullptr ? static_cast<t_symbol*> (object_method (attr, orvelmax_common()->s_getname)) : nullptr;
}

// Finds the attribute by name, stores the value and calls the matching update function. The caller
// guarantees at least one atom, so av[0] may be read. The update functions differ in whether they
// notify, so each branch adds the notification only where it is still due.
void attrset (t_orvelverb* x, t_symbol* name, long ac, t_atom* av)
{
    // The shelf attributes come before the general check for finite numbers because they make that
    // check themselves and post their own error text.
    if (is (name, "direct"))
        return setShelfAttribute (x, Block::direct, x->direct, "invalid direct parameters", ac, av);
    if (is (name, "room"))
        return setShelfAttribute (x, Block::room, x->room, "invalid room parameters", ac, av);
    if (is (name, "early"))
        return setShelfAttribute (x, Block::early, x->early, "invalid early parameters", ac, av);
    if (is (name, "cluster"))
        return setShelfAttribute (x, Block::cluster, x->cluster, "invalid cluster parameters", ac, av);

    const char* text = name != nullptr ? name->s_name : "";
    if (! allFinite (ac, av))
        return invalidMessage (x, text, ac, av);

    // The upper limit of 64 also bounds the position storage: 64 positions take 192 floats of the
    // 750 available.
    if (is (name, "numsources"))
        return setCount (x, text, x->numsources, &x->sourceCoordinateCount, 1, 64,
                         "could not dynamically change number of sources", ac, av);
    if (is (name, "numspeakers"))
        return setCount (x, text, x->numspeakers, &x->speakerCoordinateCount, 1, 64,
                         "could not dynamically change number of speakers", ac, av);
    if (is (name, "numinternals"))
        return setCount (x, text, x->numinternals, nullptr, 2, 16,
                         "could not dynamically change number of internal channels", ac, av);
    if (is (name, "sourcespositions"))
    {
        // Read into a copy, so that a refused point changes nothing.
        float positions[kOrvelVerbMaxCoordinates];
        // Copying the stored values first also lets a short list keep the positions it does not
        // mention.
        std::copy (x->sourcespositions, x->sourcespositions + kOrvelVerbMaxCoordinates, positions);
        readPositions (positions, x->numsources, ac, av);
        // Each resulting point is tested before any is stored, so one bad point refuses the whole
        // list.
        for (uint32_t i = 0; i < x->numsources; ++i)
            if (! acceptSourcePosition (x, olv::Point3 (positions[3 * i], positions[3 * i + 1], positions[3 * i + 2])))
                return;
        std::copy (positions, positions + kOrvelVerbMaxCoordinates, x->sourcespositions);
        // The index -1 pushes every source. That call sends no notification, so a single one
        // follows for the whole list.
        orvelverb_updatesource (x, -1);
        notify (x);
        return;
    }
    if (is (name, "speakerspositions"))
    {
        readPositions (x->speakerspositions, x->numspeakers, ac, av);
        orvelverb_updatespeakers (x); // notifies
        return;
    }
    // Stored as exactly 0 or 1: a 5 becomes 1, while 0.5 is cut to 0 by the conversion to a whole
    // number and switches off.
    if (is (name, "infinite") || is (name, "air"))
    {
        (is (name, "air") ? x->air : x->infinite) = atom_getlong (av) != 0 ? 1 : 0;
        orvelverb_updatereverb (x);
        notify (x);
        return;
    }
    // Only the first atom counts, and a symbol there stores 0 because numberOf gives 0 for
    // anything that is not a number.
    if (float* field = reverbFieldOf (x, name))
    {
        *field = numberOf (av[0]);
        orvelverb_updatereverb (x);
        notify (x);
        return;
    }
    if (is (name, "delays"))
        return orvelverb_setdelays (x, ac, av); // notifies
    if (float* field = structureField (x, name))
    {
        *field = numberOf (av[0]);
        orvelverb_updatestructure (x); // notifies
        return;
    }
    object_error (ob (x), "unknown attribute %s", text);
}
} // namespace

// Makes the lookup available to the message handlers, since reverbFieldOf itself is local to this
// source file.
float* orvelverb_detail::reverbField (t_orvelverb* x, t_symbol* name)
{
    return reverbFieldOf (x, name);
}

// ---- internal operations ------------------------------------------------------

void orvelverb_updatereverb (t_orvelverb* x)
{
    // Pushes the full set of decay values and switches from the record even when one of them
    // changed, so callers store first and call this afterwards. It does not notify; the callers
    // do.
    if (x->engine == nullptr)
        return;
    const Vort::Reverb::DecayParameters decay (x->tr0, x->trl, x->trm, x->trh, x->fl, x->fh);
    x->engine->setReverbParameters (decay, x->gain);
    x->engine->setModalDensity (x->modaldensity);
    x->engine->setAirAbsorption (x->air != 0);
    x->engine->setAirCutoff (x->airfreq);
    x->engine->setInfinite (x->infinite != 0);
}

void orvelverb_updatestructure (t_orvelverb* x)
{
    // Only the push depends on the engine. The notification below is sent either way, because the
    // stored value has changed even when no engine exists yet.
    if (x->engine != nullptr)
    {
        Vort::OrvelVerb& e = *x->engine;
        e.setEarlyStart (x->early_start);
        e.setEarlyEnd (x->early_end);
        e.setEarlyDistribution (x->early_distr);
        e.setClusterStart (x->cluster_start);
        e.setClusterEnd (x->cluster_end);
        e.setClusterDistribution (x->cluster_distr);
        e.setReverbStart (x->reverb_start);
        e.setEarlyWidth (x->early_width);
        e.setEarlyShape (x->early_shape);
    }
    notify (x);
}

void orvelverb_updatesource (t_orvelverb* x, int32_t index)
{
    // The index -1 stands for all sources and is resolved by calling this function once for each
    // of them.
    if (index == -1)
    {
        for (uint32_t i = 0; i < x->numsources; ++i)
            orvelverb_updatesource (x, static_cast<int32_t> (i));
        return;
    }
    // An index out of range is ignored without an error; messages check it and report it before
    // they get here.
    if (x->engine == nullptr || index < 0 || static_cast<uint32_t> (index) >= x->numsources)
        return;
    const float* p = x->sourcespositions + 3 * index;
    x->engine->setSourcePosition (static_cast<unsigned> (index), olv::Point3 (p[0], p[1], p[2]));
}

void orvelverb_updatespeakers (t_orvelverb* x)
{
    // Returns without a notification when there is nothing to push to.
    if (x->numspeakers == 0 || x->engine == nullptr)
        return;
    try
    {
        const olv::Point3Array positions (x->speakerspositions, x->numspeakers);
        x->engine->setSpeakersPositions (positions);
        // Every source position is sent again after the loudspeakers have been set.
        for (uint32_t i = 0; i < x->numsources; ++i)
            orvelverb_updatesource (x, static_cast<int32_t> (i));
    }
    catch (...)
    {
        // A failed push posts the error and returns before the notification, so listeners are not
        // told of a change the engine refused.
        orvelverb_postexception (ob (x), "%s");
        return;
    }
    notify (x);
}

void orvelverb_setdelays (t_orvelverb* x, long ac, t_atom* av)
{
    // The list needs exactly one delay for each internal channel: with numinternals at 8, a list
    // of 7 or 9 is refused before anything is written.
    if (ac != static_cast<long> (x->numinternals) || av == nullptr)
    {
        object_error (ob (x), "Wrong number of delays");
        return;
    }
    for (long i = 0; i < ac && i < kOrvelVerbMaxDelays; ++i)
    {
        // Negative delays are raised to zero, so -5 is stored as 0 and 10 stays 10. An atom that
        // is not a number also gives 0.
        const float v = numberOf (av[i]);
        x->delays[i] = v < 0.0f ? 0.0f : v;
    }
    notify (x);
}

// ---- setters ----------------------------------------------------------------------

t_max_err orvelverb_attrset (t_orvelverb* x, t_object* attr, long ac, t_atom* av)
{
    // An empty list is accepted and changes nothing. This test is what allows attrset to read the
    // first atom without checking.
    if (ac <= 0 || av == nullptr)
        return MAX_ERR_NONE;
    try
    {
        attrset (x, attributeName (attr), ac, av);
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
    // The result is MAX_ERR_NONE even after a refusal; errors reach the user through the posted
    // text, not through the return value.
    return MAX_ERR_NONE;
}

t_max_err orvelverb_setautomute (t_orvelverb* x, t_object* attr, long ac, t_atom* av)
{
    // Without an engine nothing is stored, so the record's automute value is only written together
    // with a push.
    if (ac <= 0 || av == nullptr || ! is (attributeName (attr), "automute") || x->engine == nullptr)
        return MAX_ERR_NONE;
    if (! allFinite (ac, av))
    {
        invalidMessage (x, "automute", ac, av);
        return MAX_ERR_NONE;
    }
    try
    {
        x->automute = numberOf (av[0]);
        x->engine->setAutoMuteAttack (x->automute);
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
    return MAX_ERR_NONE;
}

t_max_err orvelverb_setswitch (t_orvelverb* x, t_object* attr, long ac, t_atom* av)
{
    if (ac <= 0 || av == nullptr)
        return MAX_ERR_NONE;
    t_symbol* name = attributeName (attr);
    if (! allFinite (ac, av))
    {
        invalidMessage (x, name != nullptr ? name->s_name : "", ac, av);
        return MAX_ERR_NONE;
    }
    // Converts to the record's 32-bit type. The value goes to the record alone, because
    // orvelverb_perform64 reads mute and bypass from there at each block.
    const int32_t value = orvelmax_int32 (atom_getlong (av));
    if (is (name, "mute"))
        x->mute = value;
    else if (is (name, "bypass"))
        x->bypass = value;
    return MAX_ERR_NONE;
}

