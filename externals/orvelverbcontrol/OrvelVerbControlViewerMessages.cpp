// The viewer's state and position messages: source, speaker / loudspeaker,
// speakers / loudspeakers, listener and rotate, the coordinate readers and
// the output format's resolution. The handlers run on the delivering
// thread; every call into the plane view goes through a deferred update.

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/plane/PlaneComponent.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxCoordinates.h"

#include "dsp/text/StringHelper.h"

#include <cmath>
#include <cstring>

namespace
{
bool isNumber (const t_atom* a) { return a->a_type == A_LONG || a->a_type == A_FLOAT; }

bool symbolIs (const t_atom* a, const char* text)
{
    // The type is tested first because a_w is a union: w_sym means something only in a symbol
    // atom.
    return a->a_type == A_SYM && a->a_w.w_sym != nullptr && std::strcmp (a->a_w.w_sym->s_name, text) == 0;
}

bool allNumbers (long ac, const t_atom* av)
{
    // An empty list passes, so the callers test the count before they call this.
    for (long k = 0; k < ac; ++k)
        if (! isNumber (av + k))
            return false;
    return true;
}

t_object* ob (t_orvelverb_control* x) { return &x->ob; }

/** int(v) != 0 without the undefined conversion of huge or NaN values. */
bool truncatedNonZero (float v) { return std::trunc (v) != 0.0f; }

t_symbol* longText (t_atom_long v)
{
    // Lets a whole number serve as a name: 12 becomes the symbol "12".
    return gensym (olv::StringHelper::toString (static_cast<long long> (v)).c_str());
}

/** The branches of a source property with exactly one number. */
bool sourceNumberProperty (t_orvelverb_control* x, long i, const t_atom* p, const t_atom* value, bool& handled)
{
    // Set up front and cleared only by the last else. The return value therefore means something
    // only while handled is true; for an unknown word the function returns true with handled
    // false, and the caller must look at handled first.
    handled = true;
    const float v = viewer_atomtofloat (value);
    if (symbolIs (p, "aperture"))
        viewer_updatesourceaperture (x, i, v);
    else if (symbolIs (p, "yaw"))
    {
        // A yaw that is not finite has no direction: the message is refused.
        if (! std::isfinite (v))
            return false;
        viewer_updatesourceyaw (x, i, v);
    }
    else if (symbolIs (p, "radius"))
        viewer_updatesourceradius (x, i, v);
    else if (symbolIs (p, "showaperture"))
        viewer_updatesourceaperturevisible (x, i, truncatedNonZero (v));
    else if (symbolIs (p, "visible"))
        viewer_updatesourcevisible (x, i, truncatedNonZero (v));
    else if (symbolIs (p, "name"))
    {
        // The name is stored as a symbol even when it came as a number, and atom_getlong casts a
        // float, so 2.7 is stored as "2".
        x->name[i] = longText (atom_getlong (value));
        viewer_updatesourcename (x, i, x->name[i]);
    }
    else if (symbolIs (p, "showcoordinates"))
        viewer_updatesourcecoordinatesvisible (x, i, truncatedNonZero (v));
    else
        handled = false;
    return true;
}

/** The branches of a source property with any other values. */
bool sourceOtherProperty (t_orvelverb_control* x, long i, const t_atom* p, long nv, const t_atom* values)
{
    // Each branch tests the word, the count and the atom types together. A known word with the
    // wrong values therefore matches nothing and returns false, which sends the message on to the
    // coordinate parser.
    if (symbolIs (p, "orientationmode") && nv == 1 && values[0].a_type == A_SYM)
    {
        x->orientationmode[i] = values[0].a_w.w_sym;
        viewer_updatesourceorientationmode (x, i, values[0].a_w.w_sym);
    }
    else if (symbolIs (p, "name") && nv == 1 && values[0].a_type == A_SYM)
    {
        x->name[i] = values[0].a_w.w_sym;
        viewer_updatesourcename (x, i, values[0].a_w.w_sym);
    }
    else if (symbolIs (p, "color") && nv == 4 && allNumbers (4, values))
    {
        // The four values go on in the order red, green, blue, alpha, as the atoms gave them.
        float c[4];
        viewer_atomstorgba (values, c);
        viewer_updatesourcecolor (x, i, c[0], c[1], c[2], c[3]);
    }
    else if (symbolIs (p, "lookat") && nv == 3 && allNumbers (3, values))
        viewer_updatesourcelookat (x, i, viewer_atomtofloat (values), viewer_atomtofloat (values + 1),
                                   viewer_atomtofloat (values + 2));
    else
        return false;
    return true;
}

bool sourceCoordinates (t_orvelverb_control* x, long i, long ac, t_atom* av)
{
    // The parser works on local copies that start from the stored position and the index already
    // checked. A failed parse returns before any update, so the source stays where it was.
    olv::Point3 position = x->sourcespositions[i];
    long index = i;
    if (! orvelmax_parsesource (ob (x), static_cast<long> (x->numsources), ac, av, index, position))
        return false;
    viewer_updatesourceposition (x, index, position);
    return true;
}
/** Reads the optional leading coordinate format word (ade, with a warning,
    when there is none); k is where the values start. False for an unknown
    format word. */
bool readFormatWord (t_orvelverb_control* x, long ac, const t_atom* av, olv::Coordinates::Format& format, long& k)
{
    format = olv::Coordinates::Format::ade;
    k = 0;
    if (ac > 0 && av[0].a_type == A_SYM)
    {
        // A leading symbol must be a known format. It is never skipped as if it were a value, and
        // k stays 0 when the word is refused.
        if (! orvelmax_getcoordinatesformat (av[0].a_w.w_sym, format))
            return false;
        k = 1;
    }
    else
        object_warn (ob (x), "using default coordinate type (ade)");
    return true;
}
} // namespace

//==============================================================================
float viewer_atomtofloat (const t_atom* a)
{
    if (a->a_type == A_LONG)
        return static_cast<float> (a->a_w.w_long);
    if (a->a_type == A_FLOAT)
        return static_cast<float> (a->a_w.w_float);
    // A symbol or any other atom type reads as 0, so a caller that must refuse such atoms has to
    // test the types first.
    return 0.0f;
}

bool viewer_atomtoflag (const t_atom* a)
{
    // There is no truncation here: 0.5 counts as true, while truncatedNonZero, used for the source
    // properties, takes 0.5 as false.
    if (a->a_type == A_FLOAT)
        return a->a_w.w_float != 0.0;
    if (a->a_type == A_LONG)
        return a->a_w.w_long != 0;
    return false;
}

std::string viewer_atomtoname (const t_atom* a)
{
    if (a->a_type == A_SYM)
        return a->a_w.w_sym != nullptr ? a->a_w.w_sym->s_name : "";
    // Integers are narrowed to single precision too, so 3 and 3.0 give the same text.
    if (a->a_type == A_LONG || a->a_type == A_FLOAT)
        return std::string (olv::StringHelper::toString (static_cast<float> (atom_getfloat (a))));
    return {};
}

void viewer_atomstorgba (const t_atom* av, float rgba[4])
{
    // No count is passed in, so the caller must have made sure that four atoms are there.
    for (int k = 0; k < 4; ++k)
        rgba[k] = viewer_atomtofloat (av + k);
}

//==============================================================================
bool viewer_source (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // The pattern covers just the index and the word after it. What follows depends on the word
    // and is tested by the branches below.
    if (! orvelmax_checkatoms ("ls", av, ac, false))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : source");
        return false;
    }
    // Messages count sources from 1 and the arrays from 0, so "source 3" works on entry 2. The
    // range test uses the full-width index, and i is not used before that test has passed.
    const t_atom_long index = atom_getlong (av);
    const long i = static_cast<long> (index - 1);
    if (index < 1 || index > x->numsources)
    {
        object_error (ob (x), "invalid source index %d", static_cast<int> (index));
        return false;
    }
    // The atoms left after the index and the word: "1 color 1 0 0 1" has ac 6 and so nv 4.
    const long nv = ac - 2;
    t_atom* values = av + 2;
    // One number may belong to a property or to a coordinate. "1 yaw 90" is handled as a property,
    // and its result is final even when it is a refusal. "1 x 2.5" comes back with handled false,
    // because x is no property word, and falls through to the coordinates.
    if (nv == 1 && isNumber (values))
    {
        bool handled = false;
        const bool ok = sourceNumberProperty (x, i, av + 1, values, handled);
        if (handled)
            return ok;
    }
    else if (sourceOtherProperty (x, i, av + 1, nv, values))
        return true;
    // The coordinate parser gets the whole message again, index included, and not just the values.
    return sourceCoordinates (x, i, ac, av);
}

void viewer_sourcemethod (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    // viewer_source can return false without a report, for example for a yaw that is not finite,
    // so the wrapper posts the message with its atoms.
    if (! viewer_source (x, s, ac, av))
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : source");
}

bool viewer_speaker (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    if (! orvelmax_checkatoms ("ls", av, ac, false))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : speaker");
        return false;
    }
    const t_atom_long index = atom_getlong (av);
    // The index counts from 1, and this test must pass before i is used on the loudspeaker array.
    if (index < 1 || index > x->numspeakers)
    {
        object_error (ob (x), "invalid speaker index %d", static_cast<int> (index));
        return false;
    }
    const long i = static_cast<long> (index - 1);
    const t_atom* p = av + 1;
    // A name may be a symbol or an integer. The integer is turned into a symbol, so the update
    // gets a symbol in both cases.
    if (symbolIs (p, "name") && orvelmax_checkatoms ("lss", av, ac, false))
        viewer_updatespeakername (x, i, av[2].a_w.w_sym);
    else if (symbolIs (p, "name") && orvelmax_checkatoms ("lsl", av, ac, false))
        viewer_updatespeakername (x, i, longText (av[2].a_w.w_long));
    else if (symbolIs (p, "color"))
    {
        // Four numbers must be there: nothing is read past the atoms given.
        if (! orvelmax_checkatoms ("lsnnnn", av, ac, false))
        {
            orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : speaker");
            return false;
        }
        float c[4];
        viewer_atomstorgba (av + 2, c);
        viewer_updatespeakercolor (x, i, c[0], c[1], c[2], c[3]);
    }
    else if (symbolIs (p, "visible"))
    {
        // The first test guarantees only the index and the word, so the value atom has to be
        // counted before it is read.
        if (ac < 3)
        {
            orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : speaker");
            return false;
        }
        viewer_updatespeakervisible (x, i, viewer_atomtoflag (av + 2));
    }
    else
    {
        // Any other word is taken as coordinates. The parser fills local copies, so a message that
        // fails leaves the record unchanged.
        olv::Point3 position = x->speakerspositions[i];
        long k = i;
        if (! orvelmax_parsespeaker (ob (x), static_cast<long> (x->numspeakers), ac, av, position, k))
        {
            orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : speaker");
            return false;
        }
        // The record is written before the push, because viewer_pushspeakerspositions is handed
        // only the record and no position. It is stored at k, the index as it stands after the
        // parse.
        x->speakerspositions[k] = position;
        viewer_pushspeakerspositions (x, true);
    }
    return true;
}

void viewer_speakermethod (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    // The result can be dropped: each failing path in viewer_speaker has already posted its own
    // error.
    viewer_speaker (x, s, ac, av);
}

void viewer_getspeakerspositions (t_orvelverb_control* x, olv::Point3Array& points)
{
    points = olv::Point3Array (x->speakerspositions, static_cast<size_t> (x->numspeakers));
}

bool viewer_speakers (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // With no loudspeakers there is nothing to place, and the message is dropped without an error.
    if (x->numspeakers <= 0)
        return false;
    olv::Point3Array points;
    viewer_getspeakerspositions (x, points);
    // The parse works on a separate list that starts from the present layout. The record is
    // written only after the whole message has been accepted, so a failure halfway cannot leave a
    // mix of old and new positions.
    if (! orvelmax_parsespeakers (ob (x), static_cast<long> (x->numspeakers), ac, av, points))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : speakers");
        return false;
    }
    // The loop runs over the record's count, so points must still hold at least numspeakers
    // entries after the parse.
    for (long k = 0; k < x->numspeakers; ++k)
        x->speakerspositions[k] = points[static_cast<size_t> (k)];
    viewer_pushspeakerspositions (x, true);
    return true;
}

void viewer_speakersmethod (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    viewer_speakers (x, s, ac, av);
}

//==============================================================================
bool viewer_readlistenerposition (t_orvelverb_control* x, long ac, const t_atom* av, olv::Point3& position)
{
    olv::Coordinates::Format format = olv::Coordinates::Format::ade;
    long k = 0;
    if (! readFormatWord (x, ac, av, format, k))
    {
        object_error (ob (x), "unknown coordinate type");
        return false;
    }
    // The format decides how many values make one position. "xyz 1 2 3" gives k 1, n 3 and left 3;
    // without the format word k is 0 and the values are read as ade.
    const long n = olv::Coordinates::getNumValues (format);
    const long left = ac - k;
    if (left < n)
    {
        object_error (ob (x), "invalid listener message");
        return false;
    }
    // Too few values are an error, but extra ones only bring a warning, and the first position is
    // still read.
    if (left > n)
        object_warn (ob (x), "too many listener positions. only %d position will be read", 1);
    if (! orvelmax_readcoordinates (position, format, left, av + k))
    {
        object_error (ob (x), "error reading listener position");
        return false;
    }
    return true;
}

bool viewer_readpoints (t_orvelverb_control* x, long ac, const t_atom* av, olv::Point3Array& points)
{
    olv::Coordinates::Format format = olv::Coordinates::Format::ade;
    long k = 0;
    if (! readFormatWord (x, ac, av, format, k))
    {
        // An unknown format empties the list, while the errors further down do not, so a caller
        // must go by the result and not by the size of points.
        points.clear();
        return false;
    }
    const long n = olv::Coordinates::getNumValues (format);
    const long left = ac - k;
    // n is tested first because a modulo by 0 is undefined. Six values in xyz make two points,
    // seven are refused, and none at all give an empty list and true.
    if (n <= 0 || left % n != 0)
    {
        object_error (ob (x), "error reading positions");
        return false;
    }
    points.resize (static_cast<size_t> (left / n));
    for (long p = 0; p < left / n; ++p)
    {
        // Point p starts p * n atoms after the first value. The points are written in place, so
        // when one fails those before it have already been replaced.
        if (! orvelmax_readcoordinates (points[static_cast<size_t> (p)], format, n, av + k + p * n))
        {
            object_error (ob (x), "error reading %d th point position", static_cast<int> (p + 1));
            return false;
        }
    }
    return true;
}

void viewer_listener (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // The forms are tried in turn: one angle by name, then rpy with three angles, then a position.
    // A word that is no angle falls through, so a format word ends up in the position reader.
    if (orvelmax_checkatoms ("sn", av, ac, false))
    {
        const float v = viewer_atomtofloat (av + 1);
        if (symbolIs (av, "yaw"))
        {
            x->listeneryaw = v;
            viewer_updatelisteneryaw (x, v);
            return;
        }
        if (symbolIs (av, "pitch"))
        {
            x->listenerpitch = v;
            viewer_updatelistenerpitch (x, v);
            return;
        }
        if (symbolIs (av, "roll"))
        {
            x->listenerroll = v;
            viewer_updatelistenerroll (x, v);
            return;
        }
    }
    if (orvelmax_checkatoms ("snnn", av, ac, false) && symbolIs (av, "rpy"))
    {
        // The order is roll, pitch, yaw: "rpy 10 20 30" sets roll 10, pitch 20 and yaw 30.
        x->listenerroll = viewer_atomtofloat (av + 1);
        x->listenerpitch = viewer_atomtofloat (av + 2);
        x->listeneryaw = viewer_atomtofloat (av + 3);
        viewer_updatelistenerorientation (x, x->listenerroll, x->listenerpitch, x->listeneryaw);
        return;
    }
    // Reads into a copy, so the stored position changes only when the whole message was
    // understood.
    olv::Point3 position = x->listenerposition;
    if (! viewer_readlistenerposition (x, ac, av, position))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid message : listener");
        return;
    }
    x->listenerposition = position;
    viewer_updatelistenerposition (x, position);
    orvelverb_control_notifymodified (x);
}

//==============================================================================
void viewer_rotate (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    if (! orvelmax_checkatoms ("innn", av, ac, false))
    {
        orvelmax_errorwithatoms (ob (x), ac, av, "invalid rotate message");
        return;
    }
    // The rotation calls the plane view, so it is deferred to the main thread. The atoms have been
    // checked here, and an invalid message is reported at once.
    defer_medium (x, (method) viewer_applyrotate, nullptr, static_cast<short> (ac), av);
}

void viewer_applyrotate (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 4)
        return;
    // The index is read and tested here, when the deferred call runs, so it is compared with the
    // number of sources at that moment. The angles come as yaw, pitch, roll, the reverse of the
    // listener's rpy.
    const t_atom_long index = atom_getlong (av);
    const float yaw = viewer_atomtofloat (av + 1);
    const float pitch = viewer_atomtofloat (av + 2);
    const float roll = viewer_atomtofloat (av + 3);
    // Index 0 rotates all sources together, and 1 to numsources rotates one, which the view counts
    // from 0: index 2 becomes 1.
    if (index == 0)
        x->plane->rotateAllSources (yaw, pitch, roll, true);
    else if (index >= 1 && index <= x->numsources)
        x->plane->rotateSource (static_cast<int> (index - 1), yaw, pitch, roll, true);
    else
        object_error (ob (x), "invalid source index %d", static_cast<int> (index));
    orvelverb_control_notifymodified (x);
}

void viewer_applylookat (t_orvelverb_control* x, t_symbol*, long ac, t_atom* av)
{
    // Five atoms are expected: source index, target x, y and z, and a flag. The index is passed on
    // as it is, so unlike in viewer_applyrotate it must already count from 0.
    if (ac < 5)
        return;
    const olv::Point3 target (viewer_atomtofloat (av + 1), viewer_atomtofloat (av + 2), viewer_atomtofloat (av + 3));
    x->plane->setSourceLookAt (static_cast<int> (atom_getlong (av)), target, atom_getlong (av + 4) != 0);
    orvelverb_control_notifymodified (x);
}

//==============================================================================
bool viewer_formatsymbol (olv::Coordinates::Format format, t_symbol*& symbol)
{
    olv::String name;
    const bool ok = viewer_formatname (format, name);
    // The symbol is set on failure too, and is then "none", so the caller is never left with the
    // pointer it passed in.
    symbol = gensym (name.c_str());
    return ok;
}

void viewer_resolveformat (t_symbol* s, t_orvelverb_control* x, olv::Coordinates::Format& format, int& numValues,
                           t_symbol*& formatSymbol)
{
    // The fallback is aed, the attribute's default; the warnings keep their texts.
    if (s == nullptr || ! orvelmax_getcoordinatesformat (s, format))
    {
        object_warn (ob (x), "unknown coordinate type: %s. using default coordinate type (ade)",
                     s != nullptr ? s->s_name : "");
        format = olv::Coordinates::Format::aed;
    }
    numValues = olv::Coordinates::getNumValues (format);
    // A second fallback, for a format that the parser accepted but that has no name. All three
    // outputs are set again, so that format, value count and symbol agree on return.
    if (! viewer_formatsymbol (format, formatSymbol))
    {
        object_warn (ob (x), "unknown coordinate type. using default coordinate type (ade)");
        format = olv::Coordinates::Format::aed;
        numValues = olv::Coordinates::getNumValues (format);
        viewer_formatsymbol (format, formatSymbol);
    }
}
