#pragma once
// Helpers shared by the message handlers and the attribute setters of
// orvelverb~ (not for use elsewhere).

#include "externals/orvelverb/OrvelVerbObject.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/geometry/Point3.h"

#include <cmath>
#include <cstring>
#include <string>

namespace orvelverb_detail
{
inline t_object* ob (t_orvelverb* x)
{
    return &x->ob.z_ob;
}

/** The one notification of an accepted change. */
inline void notify (t_orvelverb* x)
{
    object_notify (x, orvelmax_common()->s_modified, nullptr);
}

inline bool isNumber (const t_atom& a)
{
    return a.a_type == A_LONG || a.a_type == A_FLOAT;
}

/** A long as a float, a float unchanged, anything else 0. */
inline float numberOf (const t_atom& a)
{
    if (a.a_type == A_LONG)
        return static_cast<float> (a.a_w.w_long);
    if (a.a_type == A_FLOAT)
        return static_cast<float> (a.a_w.w_float);
    return 0.0f;
}

/** True when every float atom holds a finite number. */
inline bool allFinite (long ac, const t_atom* av)
{
    if (av == nullptr)
        return true;
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type == A_FLOAT && ! std::isfinite (av[i].a_w.w_float))
            return false;
    return true;
}

/** Posts "invalid message : NAME" with the atoms. */
inline void invalidMessage (t_orvelverb* x, const char* name, long ac, const t_atom* av)
{
    const std::string text = std::string ("invalid message : ") + name;
    orvelmax_errorwithatoms (ob (x), ac, av, text.c_str());
}

/** A source position the engine can use: its squared length is finite.
    Otherwise posts "source position is not finite" and returns false. */
inline bool acceptSourcePosition (t_orvelverb* x, const olv::Point3& p)
{
    if (p.hasFiniteLength())
        return true;
    object_error (ob (x), "source position is not finite");
    return false;
}

inline bool is (t_symbol* s, const char* word)
{
    return s != nullptr && std::strcmp (s->s_name, word) == 0;
}

/** The record field of a reverb keyword (gain, tr0 .. fh, airfreq, modaldensity), or null. */
float* reverbField (t_orvelverb* x, t_symbol* name);
} // namespace orvelverb_detail
