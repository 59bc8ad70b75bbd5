// The outgoing messages of orvelverb~.control: atom lists, typed and float
// messages, the nine output coordinate formats and the speakers message.

#include "externals/orvelverbcontrol/MaxOrvelVerbListener.h"

#include "max/OrvelMaxSymbols.h"

#include "dsp/containers/Vector.h"

#include <cstdarg>

using olv::Coordinates::Format;

//==============================================================================
AtomList::AtomList (size_t capacity)
{
    atoms.reserve (capacity);
}

void AtomList::appendFloat (float value)
{
    t_atom a;
    atom_setfloat (&a, value);
    atoms.push_back (a);
}

void AtomList::appendSymbol (t_symbol* symbol)
{
    t_atom a;
    atom_setsym (&a, symbol);
    atoms.push_back (a);
}

void AtomList::output (void* outlet, t_symbol* selector, bool clear)
{
    if (atoms.empty())
        return;
    outlet_anything (outlet, selector, static_cast<long> (atoms.size()), atoms.data());
    if (clear)
        atoms.clear();
}

//==============================================================================
void outputFloats (void* outlet, t_symbol* selector, long count, const float* values)
{
    std::vector<t_atom> atoms (static_cast<size_t> (count > 0 ? count : 0));
    for (size_t i = 0; i < atoms.size(); ++i)
        atom_setfloat (&atoms[i], values[i]);
    outlet_anything (outlet, selector, static_cast<long> (atoms.size()), atoms.data());
}

void outputTyped (void* outlet, t_symbol* selector, const char* types, long count, ...)
{
    std::vector<t_atom> atoms (static_cast<size_t> (count > 0 ? count : 0));
    va_list args;
    va_start (args, count);
    for (size_t i = 0; i < atoms.size(); ++i)
    {
        switch (types[i])
        {
            case 'f': atom_setfloat (&atoms[i], va_arg (args, double)); break;
            case 'i':
            case 'l': atom_setlong (&atoms[i], va_arg (args, int)); break;
            case 's': atom_setsym (&atoms[i], va_arg (args, t_symbol*)); break;
            default: atom_setlong (&atoms[i], 0); break;
        }
    }
    va_end (args);
    outlet_anything (outlet, selector, static_cast<long> (atoms.size()), atoms.data());
}

//==============================================================================
int outputFormatCount (Format format) noexcept
{
    switch (format)
    {
        case Format::xyz: case Format::ade: case Format::aed: case Format::vort3: return 3;
        case Format::xy: case Format::ae: case Format::ad: case Format::wfs: return 2;
        case Format::az: return 1;
        default: return 0;
    }
}

namespace
{
/** The point's values in one of the nine formats; false for another one. */
bool formatValues (const olv::Point3& point, Format format, olv::Vector<float>& values)
{
    return outputFormatCount (format) > 0 && olv::Coordinates::toFormat (values, point, format);
}
} // namespace

bool pointToFormatAtoms (const olv::Point3& point, Format format, t_atom* atoms)
{
    olv::Vector<float> values;
    if (! formatValues (point, format, values))
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        atom_setfloat (&atoms[i], values[i]);
    return true;
}

void appendPointInFormat (AtomList& list, const olv::Point3& point, Format format)
{
    olv::Vector<float> values;
    if (! formatValues (point, format, values))
        return;
    for (float v : values)
        list.appendFloat (v);
}

t_symbol* outputFormatSymbol (Format format)
{
    const auto code = static_cast<std::int32_t> (format);
    if (code < static_cast<std::int32_t> (Format::xyz) || code > static_cast<std::int32_t> (Format::z))
        return orvelmax_sym (kSym_none);
    return gensym (olv::Coordinates::formatToString (format).c_str());
}

void outputSpeakers (const float* positions, long count, void* outlet, Format format)
{
    if (count <= 0 || outlet == nullptr)
        return;
    const int n = outputFormatCount (format);
    AtomList list (static_cast<size_t> (count) * static_cast<size_t> (n) + 1);
    list.appendSymbol (outputFormatSymbol (format));
    for (long i = 0; i < count; ++i)
    {
        const float* p = positions + 3 * i;
        appendPointInFormat (list, olv::Point3 (p[0], p[1], p[2]), format);
    }
    list.output (outlet, orvelmax_sym (kSym_speakers));
}
