// The messages of orvelverb~: reverb (through the attributes, so that their
// clip applies), source, speaker and loudspeaker, speakers and loudspeakers,
// postdspstate. Numbers that are not finite are refused with the handler's
// own error, and a source position whose squared length overflows with
// "source position is not finite"; a refused message changes nothing.

#include "externals/orvelverb/OrvelVerbInternal.h"

#include "max/OrvelMaxCoordinates.h"

#include "dsp/geometry/Point3Array.h"
#include "space/reverb/OrvelVerb.h"

using namespace orvelverb_detail;

// Turns a keyword and a number into an attribute set on the object itself and never writes the
// record here. Changes made this way reach the engine and send their notification through the
// attribute setters, so this handler does neither. For example, the atoms tr0 2.5 set the
// attribute tr0 to 2.5.
void orvelverb_reverb (t_orvelverb* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    try
    {
        if (! orvelmax_checkatoms ("sn", av, ac, false) || ! allFinite (2, av))
        {
            orvelmax_errorwithatoms (ob (x), ac, av, "unknwon message : reverb");
            return;
        }
        // The atoms are read without further checks from here on, so the test above must stay
        // first.
        t_symbol* keyword = av[0].a_w.w_sym;
        const float value = numberOf (av[1]);
        // The keyword start needs its own case because the attribute has another name,
        // reverb_start. For the float keywords reverbField only answers whether the name is known;
        // its pointer is not written through.
        if (is (keyword, "start"))
            orvelmax_attr_setfloat (ob (x), gensym ("reverb_start"), value);
        else if (reverbField (x, keyword) != nullptr)
            orvelmax_attr_setfloat (ob (x), keyword, value);
        else if (is (keyword, "infinite") || is (keyword, "air"))
            object_attr_setlong (ob (x), keyword, atom_getlong (av + 1));
        else
            orvelmax_errorwithatoms (ob (x), ac, av, "unknwon message : reverb");
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
}

void orvelverb_source (t_orvelverb* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    try
    {
        if (! allFinite (ac, av))
            return invalidMessage (x, "source", ac, av);
        // Source numbers count from 1 and the record counts from 0. An empty message gives number
        // 0, hence index -1, and is refused as an invalid index.
        const t_atom_long number = ac > 0 && av != nullptr ? atom_getlong (av) : 0;
        const t_atom_long index = number - 1;
        if (index < 0 || index >= static_cast<t_atom_long> (x->numsources))
        {
            object_error (ob (x), "invalid source index %lld", static_cast<long long> (number));
            return;
        }
        // The index is proved in range before this pointer is formed. Source 2 has index 1 and
        // owns floats 3 to 5 of the array.
        float* stored = x->sourcespositions + 3 * index;
        olv::Point3 position (stored[0], stored[1], stored[2]);
        // The parser reports an index of its own, but the code below keeps using the one checked
        // above, which also chose the stored position given to the parser.
        long parsedIndex = 0;
        if (! orvelmax_parsesource (ob (x), static_cast<long> (x->numsources), ac, av, parsedIndex, position)
            || ! acceptSourcePosition (x, position))
            return;
        // The record is written only after both the parse and the length check have passed.
        // orvelverb_updatesource does not notify, so the notification follows here.
        stored[0] = position.x;
        stored[1] = position.y;
        stored[2] = position.z;
        orvelverb_updatesource (x, static_cast<int32_t> (index));
        notify (x);
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
}

void orvelverb_speaker (t_orvelverb* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    if (x->numspeakers == 0)
        return;
    try
    {
        // The loudspeaker is named by a leading integer; relative formats
        // start from its stored position.
        if (ac < 1 || av == nullptr || av[0].a_type != A_LONG || ! allFinite (ac, av))
            return invalidMessage (x, "speaker", ac, av);
        const t_atom_long number = av[0].a_w.w_long;
        olv::Point3 position;
        // A number out of range must not be used to read the record, so position then keeps its
        // default value and the index test after the parse decides.
        if (number >= 1 && number <= static_cast<t_atom_long> (x->numspeakers))
        {
            const float* stored = x->speakerspositions + 3 * (number - 1);
            position = olv::Point3 (stored[0], stored[1], stored[2]);
        }
        // Starting at -1 makes the range test refuse the message if the parser accepts it without
        // setting an index.
        long index = -1;
        if (! orvelmax_parsespeaker (ob (x), static_cast<long> (x->numspeakers), ac, av, position, index)
            || index < 0 || index >= static_cast<long> (x->numspeakers))
            return invalidMessage (x, "speaker", ac, av);
        float* stored = x->speakerspositions + 3 * index;
        stored[0] = position.x;
        stored[1] = position.y;
        stored[2] = position.z;
        // Pushes the whole loudspeaker set and sends the notification, so a second one here would
        // report the change twice.
        orvelverb_updatespeakers (x);
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
}

void orvelverb_speakers (t_orvelverb* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    if (x->numspeakers == 0)
        return;
    try
    {
        if (! allFinite (ac, av))
            return invalidMessage (x, "speakers", ac, av);
        // Parsing starts from the stored positions. The size test protects the loop below, which
        // reads numspeakers entries whatever the list contained.
        olv::Point3Array positions (x->speakerspositions, x->numspeakers);
        if (! orvelmax_parsespeakers (ob (x), static_cast<long> (x->numspeakers), ac, av, positions)
            || positions.size() < x->numspeakers)
            return invalidMessage (x, "speakers", ac, av);
        for (uint32_t i = 0; i < x->numspeakers; ++i)
        {
            x->speakerspositions[3 * i] = positions[i].x;
            x->speakerspositions[3 * i + 1] = positions[i].y;
            x->speakerspositions[3 * i + 2] = positions[i].z;
        }
        orvelverb_updatespeakers (x);
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
}

void orvelverb_postdspstate (t_orvelverb* x)
{
    if (x->engine == nullptr)
        return;
    try
    {
        // Each line is passed as an argument of "%s", so a percent sign in the status text is
        // printed and not taken as a format.
        for (const std::string& line : x->engine->getStatusText())
            object_post (ob (x), "%s", line.c_str());
    }
    catch (...)
    {
        orvelverb_postexception (ob (x), "exception : %s");
    }
}
