/*
 * Turns the atoms of a filter message into a shelving-filter record, all or nothing.
 * parseHLShelfParameters picks a form by atom types, checks its keyword, and has readNumbers
 * collect the values; store then walks consecutive Field values, clamping with clampTo and writing
 * through fieldOf. The work is done on a copy that replaces the caller's record only at the end,
 * so a failed parse changes nothing.
 */
#include "externals/orvelverbcontrol/OrvelVerbControlShelfParse.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxSymbols.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The smallest power ratio the g-forms take: 2^-23. */
constexpr double kMinPowerRatio = 1.1920928955078125e-07;

// store adds an index to a Field, so this order must stay that of the numbers in the messages.
enum class Field { G0, Gl, Gm, Gh, fl, fh };

float clampTo (Field field, float v)
{
    switch (field)
    {
        case Field::G0: return std::clamp (v, -200.0f, 30.0f);
        case Field::Gl:
        case Field::Gm:
        case Field::Gh: return std::clamp (v, -30.0f, 30.0f);
        case Field::fl:
        case Field::fh: return std::clamp (v, 20.0f, 20000.0f);
    }
    return v;
}

float& fieldOf (olv::HLShelfParameters& p, Field field)
{
    switch (field)
    {
        case Field::G0: return p.G0;
        case Field::Gl: return p.Gl;
        case Field::Gm: return p.Gm;
        case Field::Gh: return p.Gh;
        case Field::fl: return p.fl;
        case Field::fh: break;
    }
    return p.fh;
}

t_symbol* sym (OrvelMaxSymbol s) { return orvelmax_sym (s); }

/** The numbers av[first..first+n) as floats; false when one is not finite. */
bool readNumbers (const t_atom* av, long first, long n, float* out)
{
    for (long i = 0; i < n; ++i)
    {
        const double v = atom_getfloat (av + first + i);
        // The second test catches a finite double too large for float: 1e39 passes the first but
        // turns infinite when narrowed.
        if (! std::isfinite (v) || ! std::isfinite (static_cast<float> (v)))
            return false;
        out[i] = static_cast<float> (v);
    }
    return true;
}

/** Stores n values into consecutive fields from `first`, each clamped. */
void store (olv::HLShelfParameters& p, Field first, long n, const float* values)
{
    for (long i = 0; i < n; ++i)
    {
        // With first = fl (4) and n = 2 this gives fl and fh; first + n must not exceed 6.
        const Field f = static_cast<Field> (static_cast<int> (first) + i);
        fieldOf (p, f) = clampTo (f, values[i]);
    }
}

/** The single-field keyword forms: the field and whether the value is a power ratio. */
bool singleFieldKeyword (const t_symbol* s, Field& field, bool& powerRatio)
{
    struct Keyword { OrvelMaxSymbol symbol; Field field; bool powerRatio; };
    static const Keyword keywords[] = {
        { kSym_G0, Field::G0, false }, { kSym_Gl, Field::Gl, false }, { kSym_Gm, Field::Gm, false },
        { kSym_Gh, Field::Gh, false }, { kSym_g0, Field::G0, true },  { kSym_gl, Field::Gl, true },
        { kSym_gm, Field::Gm, true },  { kSym_gh, Field::Gh, true },  { kSym_fl, Field::fl, false },
        { kSym_fh, Field::fh, false },
    };
    // Comparing pointers is enough because Max keeps one t_symbol per distinct text.
    for (const Keyword& k : keywords)
        if (s == sym (k.symbol))
        {
            field = k.field;
            powerRatio = k.powerRatio;
            return true;
        }
    return false;
}
} // namespace

bool parseHLShelfParameters (olv::HLShelfParameters& record, long ac, const t_atom* av)
{
    if (av == nullptr || ac <= 0)
        return false;
    float v[6];
    // Starting from the present record keeps the fields a partial form does not name.
    olv::HLShelfParameters next = record;

    // Longer forms go first: since extra atoms are ignored, a seven-atom `hlshelf` message would
    // also match "sn" and fail on its keyword there.
    if (orvelmax_checkatoms ("snnnnnn", av, ac, false))
    {
        const t_symbol* s = atom_getsym (av);
        if ((s != sym (kSym_hlshelf) && s != sym (kSym_params)) || ! readNumbers (av, 1, 6, v))
            return false;
        store (next, Field::G0, 6, v);
    }
    else if (orvelmax_checkatoms ("nnnnnn", av, ac, false))
    {
        if (! readNumbers (av, 0, 6, v))
            return false;
        store (next, Field::G0, 6, v);
    }
    else if (orvelmax_checkatoms ("snnnn", av, ac, false))
    {
        if (atom_getsym (av) != sym (kSym_gains) || ! readNumbers (av, 1, 4, v))
            return false;
        store (next, Field::G0, 4, v);
    }
    else if (orvelmax_checkatoms ("snn", av, ac, false))
    {
        if (atom_getsym (av) != sym (kSym_freqs) || ! readNumbers (av, 1, 2, v))
            return false;
        store (next, Field::fl, 2, v);
    }
    else if (orvelmax_checkatoms ("sn", av, ac, false))
    {
        Field field = Field::G0;
        bool powerRatio = false;
        if (! singleFieldKeyword (atom_getsym (av), field, powerRatio) || ! readNumbers (av, 1, 1, v))
            return false;
        float value = v[0];
        // A ratio of 0.5 becomes about -3.01 dB. Zero or a negative is raised to the floor, about
        // -69.2 dB, which store keeps for G0 but clamps to -30 for the other gains.
        if (powerRatio)
            value = static_cast<float> (10.0 * std::log10 (std::max (static_cast<double> (v[0]), kMinPowerRatio)));
        store (next, field, 1, &value);
    }
    else
    {
        return false;
    }
    record = next;
    return true;
}
