// The outgoing messages of orvelverb~.control: atom lists, typed and float
// messages, the nine output coordinate formats and the speakers message.

#include "externals/orvelverbcontrol/MaxOrvelVerbListener.h"
#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "max/OrvelMaxSymbols.h"

#include "dsp/containers/Vector.h"

#include <cstdarg>
#include <new>

using olv::Coordinates::Format;

//==============================================================================
AtomList::AtomList (size_t capacity)
{
    // Only storage is reserved, so size() stays 0; appending past the capacity merely reallocates.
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

// Without clear the list keeps its atoms, so a second call sends them again and later appends
// extend the same message.
void AtomList::output (void* outlet, t_symbol* selector, bool clear)
{
    // An empty list sends not even the selector, whereas outputFloats and outputTyped send the
    // bare selector for a count of 0.
    if (atoms.empty())
        return;
    outlet_anything (outlet, selector, static_cast<long> (atoms.size()), atoms.data());
    if (clear)
        atoms.clear();
}

//==============================================================================
void outputFloats (void* outlet, t_symbol* selector, long count, const float* values)
{
    // A negative count is treated as 0, which keeps the cast to size_t from asking for a huge
    // vector.
    std::vector<t_atom> atoms (static_cast<size_t> (count > 0 ? count : 0));
    for (size_t i = 0; i < atoms.size(); ++i)
        atom_setfloat (&atoms[i], values[i]);
    outlet_anything (outlet, selector, static_cast<long> (atoms.size()), atoms.data());
}

// The letters in types and the variable arguments are walked in step, so types needs at least
// count letters and each argument must have exactly the type its letter reads. For "sf" with count
// 2, a t_symbol* is read first and then a double.
void outputTyped (void* outlet, t_symbol* selector, const char* types, long count, ...)
{
    std::vector<t_atom> atoms (static_cast<size_t> (count > 0 ? count : 0));
    va_list args;
    va_start (args, count);
    for (size_t i = 0; i < atoms.size(); ++i)
    {
        switch (types[i])
        {
            // A float passed through the ellipsis arrives promoted to double, so reading it as
            // float would be undefined.
            case 'f': atom_setfloat (&atoms[i], va_arg (args, double)); break;
            case 'i':
            // Both letters read an int, even "l"; a caller holding a wider integer has to cast it
            // to int first, as timeStructureParameterChanged does.
            case 'l': atom_setlong (&atoms[i], va_arg (args, int)); break;
            case 's': atom_setsym (&atoms[i], va_arg (args, t_symbol*)); break;
            // An unknown letter gives a long atom of 0 and consumes no argument, so the following
            // letters read from the current argument on.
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
    // The count is tested first, so a format outside the nine is refused before toFormat is
    // called, even if that conversion would accept it.
    return outputFormatCount (format) > 0 && olv::Coordinates::toFormat (values, point, format);
}
} // namespace

// The caller supplies the atom storage, and no size is passed to check it: room for three atoms
// covers the largest count of outputFormatCount.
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
    olv::String name;
    viewer_formatname (format, name); // "none" out of range
    return gensym (name.c_str());
}

// The list always holds at least the format's name, so AtomList::output does send the message when
// the format contributes no coordinates.
void outputSpeakers (const float* positions, long count, void* outlet, Format format)
{
    if (count <= 0 || outlet == nullptr)
        return;
    const int n = outputFormatCount (format);
    // One extra atom is for the format's name: six loudspeakers in xyz need 6 * 3 + 1 = 19 atoms,
    // in az 6 * 1 + 1 = 7.
    AtomList list (static_cast<size_t> (count) * static_cast<size_t> (n) + 1);
    list.appendSymbol (outputFormatSymbol (format));
    for (long i = 0; i < count; ++i)
    {
        // The stride is 3 whatever the output format, because the input is always x y z; only the
        // number of atoms written per loudspeaker varies.
        const float* p = positions + 3 * i;
        appendPointInFormat (list, olv::Point3 (p[0], p[1], p[2]), format);
    }
    list.output (outlet, orvelmax_sym (kSym_speakers));
}

//==============================================================================
namespace
{
/** A float parameter of the panel: its getter, its attribute field and the
    message (selector and keyword) it leaves in. */
struct FloatParameter
{
    float (kelo::OrvelVerbComponent::*get)() const noexcept;
    float t_orvelverb_control::*field;
    OrvelMaxSymbol selector;
    const char* keyword;
};

using Panel = kelo::OrvelVerbComponent;
using Record = t_orvelverb_control;

/** Ids 0-16 and 19; 17 and 18 are the two switches. */
const FloatParameter kFloatParameters[] = {
    { &Panel::getGain, &Record::gain, kSym_reverb, "gain" },
    { &Panel::getTr0, &Record::tr0, kSym_reverb, "tr0" },
    { &Panel::getTrl, &Record::trl, kSym_reverb, "trl" },
    { &Panel::getTrm, &Record::trm, kSym_reverb, "trm" },
    { &Panel::getTrh, &Record::trh, kSym_reverb, "trh" },
    { &Panel::getFl, &Record::fl, kSym_reverb, "fl" },
    { &Panel::getFh, &Record::fh, kSym_reverb, "fh" },
    { &Panel::getEarlyStart, &Record::early_start, kSym_early, "start" },
    { &Panel::getEarlyEnd, &Record::early_end, kSym_early, "end" },
    { &Panel::getEarlyDistr, &Record::early_distr, kSym_early, "distr" },
    { &Panel::getEarlyShape, &Record::early_shape, kSym_early, "shape" },
    { &Panel::getEarlyWidth, &Record::early_width, kSym_early, "width" },
    { &Panel::getClusterStart, &Record::cluster_start, kSym_cluster, "start" },
    { &Panel::getClusterEnd, &Record::cluster_end, kSym_cluster, "end" },
    { &Panel::getClusterDistr, &Record::cluster_distr, kSym_cluster, "distr" },
    { &Panel::getReverbStart, &Record::reverb_start, kSym_reverb, "start" },
    { &Panel::getModalDensity, &Record::modaldensity, kSym_reverb, "modaldensity" },
};

Format outputFormat (const t_orvelverb_control* x)
{
    return static_cast<Format> (x->formatcode);
}
} // namespace

// Registration happens once, here. If the owner has no panel yet, the listener stays unregistered,
// so the panel has to exist before the listener is created.
MaxOrvelVerbListener::MaxOrvelVerbListener (t_orvelverb_control* x) : owner (x)
{
    if (owner->panel != nullptr)
        owner->panel->addListener (this);
}

MaxOrvelVerbListener::~MaxOrvelVerbListener()
{
    // The owner's panel pointer must be null or still point to a live panel at this moment, so the
    // listener goes before the panel does.
    if (owner->panel != nullptr)
        owner->panel->removeListener (this);
}

void MaxOrvelVerbListener::sourceMoved (int i)
{
    t_orvelverb_control* x = owner;
    if (i < 0 || i >= kControlMaxElements)
        return;
    const olv::Point3 position = x->panel->getSourcePosition (i);
    // The record is updated before the message leaves: an outlet call runs the receivers before it
    // returns, and one that queries the object must find the new position.
    x->sourcespositions[i] = position;

    // Five atoms are the most a source message needs: index, format name and up to three
    // coordinates.
    t_atom atoms[5];
    // The panel counts sources from 0 and the message from 1, so panel source 0 leaves as 1.
    atom_setlong (atoms, i + 1);
    atom_setsym (atoms + 1, x->format);
    const Format format = outputFormat (x);
    // When the conversion is refused, the atoms after the name are not initialised; a count of 0
    // keeps them out of the message.
    const long count = pointToFormatAtoms (position, format, atoms + 2) ? outputFormatCount (format) : 0;
    outlet_anything (x->mainoutlet, orvelmax_sym (kSym_source), 2 + count, atoms);
    orvelverb_control_notifymodified (x);
}

void MaxOrvelVerbListener::speakersMoved()
{
    t_orvelverb_control* x = owner;
    if (x->numspeakers < 1)
        return;
    // The record's array holds kControlMaxElements positions, so a larger loudspeaker count is cut
    // to that.
    const long n = x->numspeakers < kControlMaxElements ? static_cast<long> (x->numspeakers) : kControlMaxElements;
    olv::Point3Array positions (static_cast<olv::Point3Array::size_type> (n));
    x->panel->getSpeakersPositions (positions);
    // The size is checked again because the panel receives the array by reference and may resize
    // it. Entries it does not deliver keep their stored position and are still sent, since n is
    // unchanged.
    for (long i = 0; i < n && i < static_cast<long> (positions.size()); ++i)
        x->speakerspositions[i] = positions[static_cast<size_t> (i)];
    // The Point3 array is read as one run of floats, which relies on a point being exactly x, y
    // and z without padding.
    outputSpeakers (&x->speakerspositions[0].x, n, x->mainoutlet, outputFormat (x));
    orvelverb_control_notifymodified (x);
}

void MaxOrvelVerbListener::filterChanged (const int& band)
{
    t_orvelverb_control* x = owner;
    const kelo::OrvelVerbComponent& panel = *x->panel;
    struct Band
    {
        const olv::HLShelfParameters& live;
        olv::HLShelfParameters& work;
        float* attribute;
        OrvelMaxSymbol selector;
    };
    // One report updates two copies in the record, the parameter struct and the six attribute
    // floats, then sends the same values. The order G0 Gl Gm Gh fl fh is shared by the attribute
    // array and the message, so changing it here changes both.
    auto send = [x] (const Band& b) {
        b.work = b.live;
        const float values[6] = { b.live.G0, b.live.Gl, b.live.Gm, b.live.Gh, b.live.fl, b.live.fh };
        for (int k = 0; k < 6; ++k)
            b.attribute[k] = values[k];
        outputFloats (x->mainoutlet, orvelmax_sym (b.selector), 6, values);
    };
    switch (band)
    {
        case kelo::OrvelVerbComponent::directBand:
            send ({ panel.getDirectFilter(), x->directParameters, x->direct, kSym_direct });
            break;
        case kelo::OrvelVerbComponent::roomBand:
            send ({ panel.getRoomFilter(), x->roomParameters, x->room, kSym_room });
            break;
        case kelo::OrvelVerbComponent::earlyBand:
            send ({ panel.getEarlyFilter(), x->earlyParameters, x->early, kSym_early });
            break;
        case kelo::OrvelVerbComponent::clusterBand:
            send ({ panel.getClusterFilter(), x->clusterParameters, x->cluster, kSym_cluster });
            break;
        default:
            break;
    }
    // This also runs for a band outside the four, which stores and sends nothing.
    orvelverb_control_notifymodified (x);
}

void MaxOrvelVerbListener::timeStructureParameterChanged (const int& id)
{
    t_orvelverb_control* x = owner;
    const kelo::OrvelVerbComponent& panel = *x->panel;
    t_symbol* reverb = orvelmax_sym (kSym_reverb);
    // The id is the row index into kFloatParameters, whose 17 rows cover 0 to 16. Rows must keep
    // the panel's id order: id 7, for example, reads getEarlyStart, fills early_start and sends
    // "early start" with the value.
    if (id >= 0 && id <= 16)
    {
        const FloatParameter& p = kFloatParameters[id];
        const float value = (panel.*p.get)();
        x->*p.field = value;
        outputTyped (x->mainoutlet, orvelmax_sym (p.selector), "sf", 2, gensym (p.keyword), static_cast<double> (value));
    }
    else if (id == 17)
    {
        // Any nonzero state is stored as 1, so the attribute and the message carry only 0 or 1.
        x->roomairabsorption = panel.getRoomAirAbsorption() != 0 ? 1 : 0;
        outputTyped (x->mainoutlet, reverb, "sl", 2, orvelmax_sym (kSym_air), static_cast<int> (x->roomairabsorption));
    }
    else if (id == 18)
    {
        x->infinite = panel.getInfinite() != 0 ? 1 : 0;
        outputTyped (x->mainoutlet, reverb, "sl", 2, orvelmax_sym (kSym_infinite), static_cast<int> (x->infinite));
    }
    else if (id == 19)
    {
        x->roomairrolloff = panel.getRoomAirRolloff();
        outputTyped (x->mainoutlet, reverb, "sf", 2, orvelmax_sym (kSym_airfreq),
                     static_cast<double> (x->roomairrolloff));
    }
    else
        object_error (&x->ob, "OrvelVerbReverbChanged : unknown parameter");
    // Reached by every branch, the unknown id included.
    orvelverb_control_notifymodified (x);
}

void MaxOrvelVerbListener::viewerSettingsChanged()
{
    viewer_copyviewersettings (owner);
    orvelverb_control_notifymodified (owner);
}

void MaxOrvelVerbListener::closeRequested()
{
    // The request goes through the object's own wclose message, so a click in the panel and a
    // message from the patch take the same path.
    object_method (&owner->ob, orvelmax_sym (kSym_wclose));
}

//==============================================================================
MaxOrvelVerbListener* orvelverb_control_createlistener (t_orvelverb_control* x)
{
    // A failed allocation gives null instead of an exception, so the caller has to check the
    // result.
    return new (std::nothrow) MaxOrvelVerbListener (x);
}

void orvelverb_control_deletelistener (MaxOrvelVerbListener* listener)
{
    // The destructor unregisters from the panel; deleting null does nothing.
    delete listener;
}
