// The reverberator messages of the control: the handlers, which run on the
// thread that delivers the message and only check the atoms, and the router
// that hands every accepted message (and every reverberator attribute) to a
// deferred handler on the main thread, where the panel is moved.
//
// The filter work records are touched on the main thread only: a message
// handler checks a filter description by parsing it into a scratch record
// and routes the atoms; the deferred handler parses them into the record.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "externals/orvelverbcontrol/OrvelVerbControlShelfParse.h"

#include "gui/panel/OrvelVerbComponent.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxSymbols.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
using kelo::OrvelVerbComponent;

t_object* ob (t_orvelverb_control* x) { return &x->ob; }
t_symbol* sym (OrvelMaxSymbol s) { return orvelmax_sym (s); }

/** An integer, or a float that is finite. */
bool isFiniteNumber (const t_atom& a)
{
    if (a.a_type == A_LONG)
        return true;
    return a.a_type == A_FLOAT && std::isfinite (atom_getfloat (&a));
}

/** True when no float among the atoms is NaN or infinite. */
bool noNonFinite (long ac, const t_atom* av)
{
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type == A_FLOAT && ! std::isfinite (atom_getfloat (av + i)))
            return false;
    return true;
}

//==============================================================================
// Deferred handlers, on the main thread.

using PanelValueSetter = void (OrvelVerbComponent::*) (float);

struct ValueHandler
{
    OrvelMaxSymbol name;
    const char* text;    ///< after "invalid message : "
    PanelValueSetter setter;
};

const ValueHandler kValueHandlers[] = {
    { kSym_gain, "gain", &OrvelVerbComponent::setGain },
    { kSym_tr0, "tr0", &OrvelVerbComponent::setTr0 },
    { kSym_trl, "trl", &OrvelVerbComponent::setTrl },
    { kSym_trm, "trm", &OrvelVerbComponent::setTrm },
    { kSym_trh, "trh", &OrvelVerbComponent::setTrh },
    { kSym_fl, "fl", &OrvelVerbComponent::setFl },
    { kSym_fh, "fh", &OrvelVerbComponent::setFh },
    { kSym_early_start, "earlystart", &OrvelVerbComponent::setEarlyStart },
    { kSym_early_end, "earlyend", &OrvelVerbComponent::setEarlyEnd },
    { kSym_early_distr, "earlydistr", &OrvelVerbComponent::setEarlyDistr },
    { kSym_early_shape, "earlyshape", &OrvelVerbComponent::setEarlyShape },
    { kSym_early_width, "earlywidth", &OrvelVerbComponent::setEarlyWidth },
    { kSym_cluster_start, "clusterstart", &OrvelVerbComponent::setClusterStart },
    { kSym_cluster_end, "clusterend", &OrvelVerbComponent::setClusterEnd },
    { kSym_cluster_distr, "clusterdistr", &OrvelVerbComponent::setClusterDistr },
    { kSym_reverb_start, "reverbstart", &OrvelVerbComponent::setReverbStart },
    { kSym_modaldensity, "modaldensity", &OrvelVerbComponent::setModalDensity },
    { kSym_roomairrolloff, "roomairabsorptionfrequency", &OrvelVerbComponent::setRoomAirRolloff },
    { kSym_roomsize, "room size", &OrvelVerbComponent::setRoomSize },
};
constexpr int kNumValueHandlers = static_cast<int> (sizeof kValueHandlers / sizeof kValueHandlers[0]);

/** Exactly one atom, its value as a float (an integer converted, any other
    atom 0), which must be finite; the panel clamps it and echoes a change. */
void applyValue (t_orvelverb_control* x, const ValueHandler& h, long ac, t_atom* av)
{
    char text[64];
    std::snprintf (text, sizeof text, "invalid message : %s", h.text);
    if (ac != 1 || av == nullptr)
    {
        orvelmax_errorwithatoms (ob (x), ac, av, text);
        return;
    }
    const double value = av[0].a_type == A_LONG || av[0].a_type == A_FLOAT ? atom_getfloat (av) : 0.0;
    if (! std::isfinite (value))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, text);
        return;
    }
    if (x->panel != nullptr)
        (x->panel->*h.setter) (static_cast<float> (value));
}

template <int I>
void deferredValue (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    applyValue (x, kValueHandlers[I], ac, av);
}

/** At least one atom, the first an integer: on when it is not 0. */
void applySwitch (t_orvelverb_control* x, const char* text, void (OrvelVerbComponent::*setter) (bool), long ac,
                  t_atom* av)
{
    if (! orvelmax_checkatoms ("l", av, ac, false))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, text);
        return;
    }
    if (x->panel != nullptr)
        (x->panel->*setter) (atom_getlong (av) != 0);
}

void deferredAirAbsorption (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    applySwitch (x, "invalid message : roomairabsorption", &OrvelVerbComponent::setRoomAirAbsorption, ac, av);
}

void deferredInfinite (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    applySwitch (x, "invalid message : infinite", &OrvelVerbComponent::setInfinite, ac, av);
}

enum Band { kDirect, kRoom, kEarly, kCluster };

olv::HLShelfParameters& workRecord (t_orvelverb_control* x, Band band)
{
    switch (band)
    {
        case kDirect: return x->directParameters;
        case kRoom: return x->roomParameters;
        case kEarly: return x->earlyParameters;
        case kCluster: break;
    }
    return x->clusterParameters;
}

float* bandAttribute (t_orvelverb_control* x, Band band)
{
    switch (band)
    {
        case kDirect: return x->direct;
        case kRoom: return x->room;
        case kEarly: return x->early;
        case kCluster: break;
    }
    return x->cluster;
}

/** Parses into the band's work record (a failure keeps it and is silent),
    mirrors it into the band's attribute and gives it to the panel. */
template <Band B>
void deferredFilter (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    olv::HLShelfParameters& record = workRecord (x, B);
    parseHLShelfParameters (record, ac, av);
    float* attribute = bandAttribute (x, B);
    const float values[6] = { record.G0, record.Gl, record.Gm, record.Gh, record.fl, record.fh };
    std::copy (values, values + 6, attribute);
    if (x->panel != nullptr)
    {
        switch (B)
        {
            case kDirect: x->panel->setDirectFilter (record, true); break;
            case kRoom: x->panel->setRoomFilter (record, true); break;
            case kEarly: x->panel->setEarlyFilter (record, true); break;
            case kCluster: x->panel->setClusterFilter (record, true); break;
        }
    }
    if (B == kDirect || B == kRoom)
        orvelverb_control_notifymodified (x);
}

void deferredBang (t_orvelverb_control* x, t_symbol*, long, t_atom*)
{
    if (x->panel != nullptr)
        x->panel->sendAllToListeners();
}

void deferredReset (t_orvelverb_control* x, t_symbol*, long, t_atom*)
{
    if (x->panel != nullptr)
        x->panel->reset();
}

using DeferredHandler = void (*) (t_orvelverb_control*, t_symbol*, long, t_atom*);

template <int... I>
constexpr auto valueHandlerFunctions (std::integer_sequence<int, I...>)
{
    return std::array<DeferredHandler, sizeof...(I)> { &deferredValue<I>... };
}

struct NamedHandler
{
    OrvelMaxSymbol name;
    DeferredHandler fn;
    bool takesAtoms;
};

const NamedHandler kOtherHandlers[] = {
    { kSym_roomairabsorption, &deferredAirAbsorption, true },
    { kSym_infinite, &deferredInfinite, true },
    { kSym_direct, &deferredFilter<kDirect>, true },
    { kSym_room, &deferredFilter<kRoom>, true },
    { kSym_early, &deferredFilter<kEarly>, true },
    { kSym_cluster, &deferredFilter<kCluster>, true },
    { kSym_bang, &deferredBang, false },
    { kSym_reset, &deferredReset, false },
};

/** The deferred handler of a routed name (null when unknown); takesAtoms
    false for bang and reset, which are scheduled without atoms. */
DeferredHandler findHandler (t_symbol* name, bool& takesAtoms)
{
    static const auto valueFns = valueHandlerFunctions (std::make_integer_sequence<int, kNumValueHandlers>());
    takesAtoms = true;
    for (int i = 0; i < kNumValueHandlers; ++i)
        if (name == sym (kValueHandlers[i].name))
            return valueFns[static_cast<size_t> (i)];
    for (const NamedHandler& h : kOtherHandlers)
        if (name == sym (h.name))
        {
            takesAtoms = h.takesAtoms;
            return h.fn;
        }
    return nullptr;
}

//==============================================================================
// Keyword forms of the messages: the keyword and the routed name.

struct Keyword
{
    OrvelMaxSymbol keyword;
    OrvelMaxSymbol routed;
};

const Keyword kEarlyKeywords[] = {
    { kSym_start, kSym_early_start }, { kSym_end, kSym_early_end },     { kSym_distr, kSym_early_distr },
    { kSym_width, kSym_early_width }, { kSym_shape, kSym_early_shape },
};
const Keyword kClusterKeywords[] = {
    { kSym_start, kSym_cluster_start }, { kSym_end, kSym_cluster_end }, { kSym_distr, kSym_cluster_distr },
};
const Keyword kReverbKeywords[] = {
    { kSym_start, kSym_reverb_start },     { kSym_gain, kSym_gain },
    { kSym_tr0, kSym_tr0 },                { kSym_trl, kSym_trl },
    { kSym_trm, kSym_trm },                { kSym_trh, kSym_trh },
    { kSym_fl, kSym_fl },                  { kSym_fh, kSym_fh },
    { kSym_air, kSym_roomairabsorption },  { kSym_airfreq, kSym_roomairrolloff },
    { kSym_modaldensity, kSym_modaldensity }, { kSym_infinite, kSym_infinite },
};

/** The routed name of a keyword form (a symbol, then a number), null when
    the atoms are no such form or the keyword is not in the list. */
template <size_t N>
t_symbol* keywordRoute (const Keyword (&keywords)[N], long ac, const t_atom* av)
{
    if (! orvelmax_checkatoms ("sn", av, ac, false))
        return nullptr;
    const t_symbol* keyword = atom_getsym (av);
    for (const Keyword& k : keywords)
        if (keyword == sym (k.keyword))
            return sym (k.routed);
    return nullptr;
}

void invalid (t_orvelverb_control* x, const char* selector, long ac, const t_atom* av)
{
    char text[64];
    std::snprintf (text, sizeof text, "invalid message : %s", selector);
    orvelmax_errorwithatoms (ob (x), ac, av, text);
}

/** A keyword form with a finite number routes the one atom after the keyword. */
template <size_t N>
bool routeKeywordForm (t_orvelverb_control* x, const Keyword (&keywords)[N], long ac, t_atom* av,
                       bool& refused)
{
    refused = false;
    t_symbol* routed = keywordRoute (keywords, ac, av);
    if (routed == nullptr)
        return false;
    if (! isFiniteNumber (av[1]))
    {
        refused = true;
        return false;
    }
    orvelverb_control_defer_msg (x, routed, 1, av + 1);
    return true;
}

/** A filter description, checked on a scratch record, routes all the atoms. */
void routeFilter (t_orvelverb_control* x, const char* selector, OrvelMaxSymbol routed, long ac, t_atom* av)
{
    olv::HLShelfParameters scratch;
    if (! parseHLShelfParameters (scratch, ac, av))
    {
        invalid (x, selector, ac, av);
        return;
    }
    orvelverb_control_defer_msg (x, sym (routed), ac, av);
}

/** A band that takes keyword forms (early, cluster) as well as a filter description. */
template <size_t N>
void routeBand (t_orvelverb_control* x, const Keyword (&keywords)[N], const char* selector, OrvelMaxSymbol routed,
                long ac, t_atom* av)
{
    bool refused = false;
    if (routeKeywordForm (x, keywords, ac, av, refused))
        return;
    if (refused)
        invalid (x, selector, ac, av);
    else
        routeFilter (x, selector, routed, ac, av);
}
} // namespace

//==============================================================================
void orvelverb_control_defer_msg (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    bool takesAtoms = true;
    const DeferredHandler fn = findHandler (s, takesAtoms);
    if (fn == nullptr)
    {
        object_bug (ob (x), "unknown orvelverb_control_defer_msg %s", s != nullptr ? s->s_name : "");
        return;
    }
    const short count = takesAtoms && av != nullptr ? static_cast<short> (std::clamp (ac, 0L, long (SHRT_MAX))) : 0;
    defer_medium (x, reinterpret_cast<method> (fn), nullptr, count, count > 0 ? av : nullptr);
}

void orvelverb_control_direct (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    routeFilter (x, "direct", kSym_direct, ac, av);
}

void orvelverb_control_room (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    routeFilter (x, "room", kSym_room, ac, av);
}

void orvelverb_control_early (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    routeBand (x, kEarlyKeywords, "early", kSym_early, ac, av);
}

void orvelverb_control_cluster (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    routeBand (x, kClusterKeywords, "cluster", kSym_cluster, ac, av);
}

void orvelverb_control_reverb (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    bool refused = false;
    if (! routeKeywordForm (x, kReverbKeywords, ac, av, refused))
        invalid (x, "reverb", ac, av);
}

void orvelverb_control_roomsize (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    if (! orvelmax_checkatoms ("f", av, ac, false) || ! noNonFinite (ac, av))
    {
        invalid (x, "roomsize", ac, av);
        return;
    }
    orvelverb_control_defer_msg (x, sym (kSym_roomsize), ac, av);
}

void orvelverb_control_bang (t_orvelverb_control* x)
{
    orvelverb_control_defer_msg (x, sym (kSym_bang), 0, nullptr);
}

void orvelverb_control_reset (t_orvelverb_control* x)
{
    orvelverb_control_defer_msg (x, sym (kSym_reset), 0, nullptr);
}
