// The control's outgoing messages without an object: the coordinate formats
// against make_listener_fixture.py's numpy reference, the speakers message,
// the typed and float messages and the format names. A probe class with one
// outlet stands in for the control.
#include "externals/orvelverbcontrol/MaxOrvelVerbListener.h"

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "max/OrvelMaxSymbols.h"
#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostTest.h"
#include "tests/externals/orvelverbcontrol/ControlFixture.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using olv::Coordinates::Format;

namespace
{
// The object header must be the first member, because the host handles the probe as a t_object and
// the tests cast the same pointer back.
struct t_probe
{
    t_object ob;
    void* outlet;
};

// Set by the first test that runs and kept for the later ones, so the class is registered once in
// the process.
t_class* probeClass = nullptr;

void* probe_new (t_symbol*, long, t_atom*)
{
    auto* x = static_cast<t_probe*> (object_alloc (probeClass));
    // A failed allocation is handed back as null, and the outlet is made only on a real object.
    if (x != nullptr)
        x->outlet = outlet_new (x, nullptr);
    return x;
}

// One line of the fixture: a point in x, y, z and the values expected for it, as many as its
// format has.
struct FixturePoint
{
    olv::Point3 point;
    std::vector<double> values;
};

/** fixtures/listener_formats.txt by format name. */
std::map<std::string, std::vector<FixturePoint>> readFixture()
{
    // A line holds the format's name, three coordinates and then the expected values. A file that
    // cannot be opened gives an empty map, which the tests notice by its size or by a failing
    // lookup.
    std::map<std::string, std::vector<FixturePoint>> out;
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/listener_formats.txt");
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream words (line);
        std::string name;
        FixturePoint p;
        words >> name >> p.point.x >> p.point.y >> p.point.z;
        double v;
        // Reads to the end of the line, since the number of values depends on the format; it is
        // held against outputFormatCount later.
        while (words >> v)
            p.values.push_back (v);
        out[name].push_back (p);
    }
    return out;
}

// The formats that write coordinates. The names serve both as keys into the fixture and as the
// symbol expected at the head of a message.
const std::vector<std::pair<const char*, Format>> kNineFormats = {
    { "xyz", Format::xyz }, { "xy", Format::xy }, { "ade", Format::ade }, { "aed", Format::aed },
    { "ae", Format::ae },   { "ad", Format::ad }, { "az", Format::az },   { "vort3", Format::vort3 },
    { "wfs", Format::wfs },
};

class ControlListenerOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        // Called by hand because this fixture does not run orvelverb_control_main; the message
        // functions under test work with these symbols.
        orvelmax_initsymbols();
        if (probeClass == nullptr)
        {
            // No free method is given, since the probe owns nothing but its outlet, which the host
            // releases with the object.
            probeClass = class_new ("lsnprobe", reinterpret_cast<method> (probe_new), nullptr,
                                    static_cast<long> (sizeof (t_probe)), nullptr, A_GIMME, 0);
            class_register (gensym ("box"), probeClass);
        }
        x = reinterpret_cast<t_probe*> (maxhost::createObject ("lsnprobe"));
        ASSERT_NE (x, nullptr);
        // Drops whatever the creation recorded, so that sent() starts empty in each test.
        maxhost::test::clearRecords();
    }
    void TearDown() override { maxhost::test::reset(); }

    std::vector<maxhost::test::OutletMessage> sent() const { return maxhost::test::outletMessages(); }

    t_probe* x = nullptr;
};

std::vector<float> floatsOf (const t_atom* atoms, size_t n)
{
    // Checks the type of each atom on the way and narrows the value to float, the precision the
    // messages are computed in. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    std::vector<float> out;
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ (atoms[i].a_type, A_FLOAT) << "atom " << i;
        out.push_back (static_cast<float> (atom_getfloat (atoms + i)));
    }
    return out;
}
} // namespace

// 50 random points per format: pointToFormatAtoms against numpy's double
// precision (the float computation is within a few ulp of 450 degrees).
TEST_F (ControlListenerOutput, NineFormatsMatchTheNumpyReference)
{
    const auto fixture = readFixture();
    // Also catches a fixture that was not found, which would otherwise give an empty map.
    ASSERT_EQ (fixture.size(), 9u);
    for (const auto& [name, format] : kNineFormats)
    {
        const auto& points = fixture.at (name);
        ASSERT_EQ (points.size(), 50u) << name;
        for (const auto& p : points)
        {
            ASSERT_EQ (p.values.size(), static_cast<size_t> (outputFormatCount (format))) << name;
            // Three values are the most a format writes, so the fourth atom is a sentinel: a write
            // past the format's count would change its 77.
            t_atom atoms[4];
            atom_setlong (atoms + 3, 77); // must stay untouched
            ASSERT_TRUE (pointToFormatAtoms (p.point, format, atoms)) << name;
            const auto got = floatsOf (atoms, p.values.size());
            // Before it is wrapped, the angle can reach 450 degrees (270 minus -180), where
            // neighbouring floats lie about 3e-5 apart. The tolerance of 1e-4 thus leaves room for
            // some three steps.
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR (got[k], p.values[k], 1e-4) << name << " value " << k << " of " << p.point.x << " "
                                                        << p.point.y << " " << p.point.z;
            EXPECT_EQ (atom_getlong (atoms + 3), 77) << name;
        }
    }
}

// The same points as one speakers message per format: the name, then every
// loudspeaker's coordinates in order.
TEST_F (ControlListenerOutput, SpeakersMessageCarriesEveryPointInOrder)
{
    const auto fixture = readFixture();
    for (const auto& [name, format] : kNineFormats)
    {
        const auto& points = fixture.at (name);
        // outputSpeakers takes a flat array of x, y, z triples, so the points are laid end to end;
        // the count passed along is the number of loudspeakers and not of floats.
        std::vector<float> positions;
        for (const auto& p : points)
            positions.insert (positions.end(), { p.point.x, p.point.y, p.point.z });
        maxhost::test::clearRecords();
        outputSpeakers (positions.data(), static_cast<long> (points.size()), x->outlet, format);
        const auto messages = sent();
        ASSERT_EQ (messages.size(), 1u) << name;
        const auto& m = messages[0];
        EXPECT_EQ (m.selector, "speakers");
        const size_t n = static_cast<size_t> (outputFormatCount (format));
        // The name takes one atom and is followed by n atoms per loudspeaker: with 50 points aed
        // gives 1 + 3 x 50 = 151 atoms and az gives 51.
        ASSERT_EQ (m.atoms.size(), 1 + n * points.size()) << name;
        ASSERT_EQ (m.atoms[0].a_type, A_SYM);
        EXPECT_STREQ (m.atoms[0].a_w.w_sym->s_name, name);
        // Starts behind the name, so that value k of loudspeaker i stands at i * n + k.
        const auto got = floatsOf (m.atoms.data() + 1, m.atoms.size() - 1);
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t k = 0; k < n; ++k)
                EXPECT_NEAR (got[i * n + k], points[i].values[k], 1e-4) << name << " speaker " << i + 1;
    }
}

// The closed-form cases: the axes, the origin (atan2(0, 0) = 0 gives azimuth
// 90) and the wrap of the front-back axis.
TEST_F (ControlListenerOutput, AxesAndOrigin)
{
    struct Case
    {
        Format format;
        olv::Point3 point;
        std::vector<float> expected;
    };
    // The aed azimuth is 270 minus atan2(y, x), wrapped to 0..360, minus 180. For { 1, 0, 0 } that
    // is 270 - 0 - 180 = 90. For { 0, -1, 0 } it is 270 + 90 = 360, which wraps to 0 and gives
    // -180, not 180. The wfs angle turns the other way and stays in 0..360, so the point at aed 90
    // comes out as 270.
    const std::vector<Case> cases = {
        { Format::aed, { 0, 1, 0 }, { 0, 0, 1 } },
        { Format::aed, { 1, 0, 0 }, { 90, 0, 1 } },
        { Format::aed, { 0, -1, 0 }, { -180, 0, 1 } },
        { Format::aed, { -1, 0, 0 }, { -90, 0, 1 } },
        { Format::aed, { 0, 0, 2 }, { 90, 90, 2 } },
        { Format::aed, { 0, 0, 0 }, { 90, 0, 0 } },
        { Format::ade, { 0, 1, 0 }, { 0, 1, 0 } },
        { Format::vort3, { 1, 0, 0 }, { -90, 1, 0 } },
        { Format::wfs, { 0, 1, 0 }, { 0, 1 } },
        { Format::wfs, { 1, 0, 0 }, { 270, 1 } },
        { Format::wfs, { -1, 0, 0 }, { 90, 1 } },
        { Format::az, { 3, 3, 0 }, { 45 } },
        { Format::ad, { 0, 0, 0 }, { 90, 0 } },
        { Format::xy, { 1, 2, 3 }, { 1, 2 } },
    };
    for (const auto& c : cases)
    {
        t_atom atoms[3];
        ASSERT_TRUE (pointToFormatAtoms (c.point, c.format, atoms));
        // Reads only as many atoms as the case expects; a format with fewer than three values
        // leaves the others unset.
        const auto got = floatsOf (atoms, c.expected.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR (got[k], c.expected[k], 1e-5) << olv::Coordinates::formatToString (c.format) << " "
                                                      << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F (ControlListenerOutput, OtherFormatsWriteNothing)
{
    // The increments, the single coordinates and the two sofa formats are known names without an
    // output of their own, and 40 is a number outside the named formats. All must be refused
    // alike.
    for (Format f : { Format::xIncrement, Format::azim, Format::distMultiply, Format::x, Format::z,
                      Format::sofacartesian, Format::sofaspherical, Format::none, static_cast<Format> (40) })
    {
        t_atom atoms[3];
        // Sets a known value in each atom, so that a partial write before the refusal would show.
        for (t_atom& a : atoms)
            atom_setlong (&a, 5);
        EXPECT_FALSE (pointToFormatAtoms ({ 1, 2, 3 }, f, atoms));
        for (t_atom& a : atoms)
            EXPECT_EQ (atom_getlong (&a), 5);
        AtomList list (4);
        // The list version must follow the same rule: nothing is appended, and a count of 0 goes
        // with it.
        appendPointInFormat (list, { 1, 2, 3 }, f);
        EXPECT_EQ (list.size(), 0u);
        EXPECT_EQ (outputFormatCount (f), 0);
    }

    // The speakers message then carries the format's name alone.
    const float positions[] = { 1, 2, 3, 4, 5, 6 };
    outputSpeakers (positions, 2, x->outlet, Format::xIncrement);
    auto messages = sent();
    ASSERT_EQ (messages.size(), 1u);
    ASSERT_EQ (messages[0].atoms.size(), 1u);
    EXPECT_STREQ (messages[0].atoms[0].a_w.w_sym->s_name, "x++");
}

TEST_F (ControlListenerOutput, SpeakersXyzAndNothingWithoutSpeakersOrOutlet)
{
    const float positions[] = { 1, 2, 3, 4, 5, 6 };
    // No loudspeakers, or no outlet to send through, means no message at all, not one that carries
    // only the format's name.
    outputSpeakers (positions, 0, x->outlet, Format::xyz);
    outputSpeakers (positions, 2, nullptr, Format::xyz);
    EXPECT_TRUE (sent().empty());

    outputSpeakers (positions, 2, x->outlet, Format::xyz);
    const auto messages = sent();
    ASSERT_EQ (messages.size(), 1u);
    // The record names the sender, which shows that the message left through the outlet that was
    // passed in.
    EXPECT_EQ (messages[0].object, &x->ob);
    EXPECT_EQ (messages[0].outlet, 0);
    // The points after the numbers show that whole values still travel as float atoms; integers
    // would read "1 2 3".
    EXPECT_EQ (maxhost::atomsToText (static_cast<long> (messages[0].atoms.size()), messages[0].atoms.data()),
               "xyz 1. 2. 3. 4. 5. 6.");
}

TEST_F (ControlListenerOutput, FormatNames)
{
    const char* names[] = { "xyz", "xy", "x++", "y++", "z++", "ade", "aed", "ae", "ad", "az", "azim", "azim++",
                            "elev", "elev++", "azimelev", "dist", "dist++", "dist*=", "vort3", "wfs", "x", "y", "z" };
    // The table is in the order of the enum, so the loop ties each name to its number. A format
    // inserted in the middle would shift the names behind it.
    for (int i = 0; i < 23; ++i)
        EXPECT_STREQ (outputFormatSymbol (static_cast<Format> (i))->s_name, names[i]) << i;
    // Numbers below 0 or above 22 must give a symbol as well, never a read outside the names.
    for (int i : { -1, 23, 24, 25, 100 })
        EXPECT_STREQ (outputFormatSymbol (static_cast<Format> (i))->s_name, "none") << i;
}

TEST_F (ControlListenerOutput, TypedFloatAndListMessages)
{
    // The letters say how each following argument is read: s a symbol, f a float, l an integer.
    // The f argument arrives as a double, as variadic calls pass it.
    outputTyped (x->outlet, gensym ("reverb"), "sf", 2, gensym ("tr0"), 1.995);
    outputTyped (x->outlet, gensym ("reverb"), "sl", 2, gensym ("air"), 1);
    const float block[] = { 0, -3.5f, 0, 0, 250, 4000 };
    outputFloats (x->outlet, gensym ("direct"), 6, block);
    // Room for one atom only, so the three appended further down make the list grow while it holds
    // data.
    AtomList list (1);
    list.output (x->outlet, gensym ("empty")); // nothing for an empty list
    list.appendSymbol (gensym ("a"));
    list.appendFloat (0.5f);
    list.appendFloat (2.0f); // grows past its capacity
    list.output (x->outlet, gensym ("grown"), true);
    // The true in the last output call also empties the list once it has been sent.
    EXPECT_EQ (list.size(), 0u);

    const auto messages = sent();
    // Four and not five, because the output of the empty list left no message.
    ASSERT_EQ (messages.size(), 4u);
    auto text = [] (const maxhost::test::OutletMessage& m) {
        return m.selector + " " + maxhost::atomsToText (static_cast<long> (m.atoms.size()), m.atoms.data());
    };
    // The types are checked on the atoms themselves, because the texts compared below do not
    // settle them for this message.
    EXPECT_EQ (messages[0].atoms[1].a_type, A_FLOAT);
    EXPECT_EQ (static_cast<float> (messages[0].atoms[1].a_w.w_float), 1.995f);
    EXPECT_EQ (messages[1].atoms[1].a_type, A_LONG);
    EXPECT_EQ (text (messages[1]), "reverb air 1");
    EXPECT_EQ (text (messages[2]), "direct 0. -3.5 0. 0. 250. 4000.");
    EXPECT_EQ (text (messages[3]), "grown a 0.5 2.");
}

//==============================================================================
// The listener inside an object: what creation sends, the repeats of the
// panel's first slider reports, the formats of the source and speakers
// messages, the parameter and band guards and user edits of the panel.

namespace
{
// The make in this class hides the one of the base fixture, which drains the queue and clears the
// records and would lose what creation sends. A test that wants a quiet start must therefore call
// runUntilIdle and clearRecords itself.
class ControlListener : public ControlHostTest
{
protected:
    /** Creates an object and keeps what its creation sent (no drain, the
        records stay). */
    t_orvelverb_control* make (const char* box = kBox)
    {
        std::string why;
        auto* x = reinterpret_cast<t_orvelverb_control*> (maxhost::createObject (box, &why));
        EXPECT_NE (x, nullptr) << why;
        return x;
    }

    /** The messages of the object's main (left) outlet, as text. */
    static std::vector<std::string> mainTexts (t_orvelverb_control* x)
    {
        // Floats are written with %g, so 250.0 reads "250", just like an integer. Where the type
        // of an atom matters, the tests look at the message itself.
        std::vector<std::string> out;
        for (const auto& m : mainMessages (x))
            out.push_back (m.selector + " " + text (static_cast<long> (m.atoms.size()), m.atoms.data()));
        return out;
    }

    static std::vector<maxhost::test::OutletMessage> mainMessages (t_orvelverb_control* x) { return sentOn (x, 0); }

    static long modifiedCount (t_orvelverb_control* x) { return modifications (x); }

    /** aed of a point written from the closed forms in double precision. */
    static std::vector<double> aed (const olv::Point3& p)
    {
        const double r = std::sqrt (double (p.x) * p.x + double (p.y) * p.y + double (p.z) * p.z);
        // 270 minus the angle lies between 90 and 450, and fmod brings the part from 360 on back
        // to 0. For { 0, 1, 0 } this gives 270 - 90 = 180, so the azimuth returned is 0.
        double az = std::fmod (270.0 - std::atan2 (double (p.y), double (p.x)) * 180.0 / M_PI, 360.0);
        if (az < 0)
            az += 360.0;
        // The origin has no elevation of its own: the test on r avoids 0 / 0 and gives 0.
        return { az - 180.0, r > 0 ? std::asin (p.z / r) * 180.0 / M_PI : 0.0, r };
    }

    /** Selects an output format the way the format attribute leaves it resolved. */
    static void useFormat (t_orvelverb_control* x, const char* name, Format format)
    {
        // The symbol, the code and the number of values describe one format and must change
        // together. They are written straight into the record, so the switch sends and notifies
        // nothing by itself.
        x->format = gensym (name);
        x->formatcode = static_cast<int32_t> (format);
        x->formatnumvalues = olv::Coordinates::getNumValues (format);
    }
};

// Indexed by the parameter's id, from gain at 0 to airfreq at 19, and in the order in which the
// panel reports its whole state. The values are the ones a fresh object starts with.
const std::vector<std::string> kParameterTexts = {
    "reverb gain 0",         "reverb tr0 1.995",    "reverb trl 1",      "reverb trm 1",
    "reverb trh 0.5",        "reverb fl 250",       "reverb fh 8000",    "early start 22.22",
    "early end 39.71",       "early distr 0.5",     "early shape 0.5",   "early width 30",
    "cluster start 42.47",   "cluster end 105.64",  "cluster distr 0.5", "reverb start 95.37",
    "reverb modaldensity 0.86", "reverb air 1",     "reverb infinite 0", "reverb airfreq 10000",
};
} // namespace

TEST_F (ControlListener, CreationSendsTheWholeStateOnce)
{
    t_orvelverb_control* x = make();
    ASSERT_NE (x, nullptr);
    const auto messages = mainMessages (x);
    const auto texts = mainTexts (x);
    // the viewer's initial update (the sources, the loudspeakers), then the
    // panel's own reports: the sources, four blocks, 20 parameters, speakers
    ASSERT_EQ (texts.size(), 3u + 2u + 4u + 20u + 1u) << ::testing::PrintToString (texts);
    constexpr size_t o = 3; // the panel's reports start here
    // The viewer's three messages come again among the panel's: the sources at the start, and the
    // loudspeakers behind 2 sources, 4 blocks and 20 parameters, at offset 26.
    EXPECT_EQ (texts[0], texts[o + 0]);
    EXPECT_EQ (texts[1], texts[o + 1]);
    EXPECT_EQ (texts[2], texts[o + 26]);

    // the two sources, each in aed from the panel's own positions
    for (int i = 0; i < 2; ++i)
    {
        const auto& m = messages[o + static_cast<size_t> (i)];
        EXPECT_EQ (m.selector, "source");
        ASSERT_EQ (m.atoms.size(), 5u);
        EXPECT_EQ (m.atoms[0].a_type, A_LONG);
        // Sources are counted from 1 in the messages and from 0 in the panel.
        EXPECT_EQ (atom_getlong (&m.atoms[0]), i + 1);
        EXPECT_STREQ (atom_getsym (&m.atoms[1])->s_name, "aed");
        const olv::Point3 p = x->panel->getSourcePosition (i);
        const auto expected = aed (p);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (atom_getfloat (&m.atoms[2 + k]), expected[k], 1e-4) << "source " << i + 1;
        // The record must hold the panel's position exactly, whereas the atoms above went through
        // the conversion to angles and are compared with a tolerance.
        EXPECT_EQ (x->sourcespositions[i].x, p.x);
        EXPECT_EQ (x->sourcespositions[i].y, p.y);
    }
    EXPECT_EQ (texts[o + 2], "direct 0 0 0 0 250 4000");
    EXPECT_EQ (texts[o + 3], "room 0 0 0 0 250 4000");
    EXPECT_EQ (texts[o + 4], "early 0 0 0 0 250 4000");
    EXPECT_EQ (texts[o + 5], "cluster 0 0 0 0 250 4000");
    for (size_t id = 0; id < 20; ++id)
        EXPECT_EQ (texts[o + 6 + id], kParameterTexts[id]) << "id " << id;
    // Offset 23 is 6 + 17, the id of air, and 24 is that of infinite. Both leave as integers,
    // which the texts cannot show, while tr0 at offset 7 leaves as a float.
    EXPECT_EQ (messages[o + 23].atoms[1].a_type, A_LONG); // air
    EXPECT_EQ (messages[o + 24].atoms[1].a_type, A_LONG); // infinite
    EXPECT_EQ (messages[o + 7].atoms[1].a_type, A_FLOAT);

    // the four loudspeakers
    const auto& speakers = messages[o + 26];
    EXPECT_EQ (speakers.selector, "speakers");
    // The format's name and three values for each of the four loudspeakers, 13 atoms in all.
    ASSERT_EQ (speakers.atoms.size(), 1u + 4u * 3u);
    EXPECT_STREQ (atom_getsym (&speakers.atoms[0])->s_name, "aed");
    olv::Point3Array positions;
    x->panel->getSpeakersPositions (positions);
    ASSERT_EQ (positions.size(), 4u);
    for (size_t s = 0; s < 4; ++s)
    {
        const auto expected = aed (positions[s]);
        // Loudspeaker s starts at atom 1 + 3 * s: the third one (s = 2) takes atoms 7 to 9.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (atom_getfloat (&speakers.atoms[1 + 3 * s + k]), expected[k], 1e-4) << "speaker " << s + 1;
        EXPECT_EQ (x->speakerspositions[s].z, positions[s].z);
    }

    // the attributes hold what was sent
    EXPECT_EQ (x->tr0, 1.995f);
    // The field and the attribute's text are checked apart, since the text goes through the
    // attribute's getter.
    EXPECT_EQ (value (x, "tr0"), "1.995");
    EXPECT_EQ (value (x, "roomairabsorption"), "1");
    EXPECT_EQ (value (x, "early"), "0 0 0 0 250 4000");
    EXPECT_EQ (x->earlyParameters.fh, 4000.0f);
    // one notification per report at least: 2 sources, 4 blocks, 20 parameters, speakers, viewer
    EXPECT_GE (modifiedCount (x), 28);
}

TEST_F (ControlListener, FirstDrainRepeatsTheSeventeenSliderReports)
{
    t_orvelverb_control* x = make();
    ASSERT_NE (x, nullptr);
    // Drops what the creation sent at once, so only what it left in the queue is counted.
    maxhost::test::clearRecords();
    maxhost::runUntilIdle();
    const auto texts = mainTexts (x);
    // the sliders the panel's defaults moved report later, from the message
    // loop; the gain stays at its 0 and the two switches reported at once
    const std::vector<int> ids { 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 15, 9, 10, 11, 14, 16, 19 };
    // Of the 20 ids, 0 (gain), 17 (air) and 18 (infinite) are absent, which leaves 17. The list
    // gives the order of arrival, which is not that of the ids: 12, 13 and 15 come before 9.
    ASSERT_EQ (texts.size(), ids.size()) << ::testing::PrintToString (texts);
    for (size_t k = 0; k < ids.size(); ++k)
        EXPECT_EQ (texts[k], kParameterTexts[static_cast<size_t> (ids[k])]) << k;
    // the 17 reports and the two viewer settings creation deferred
    EXPECT_EQ (modifiedCount (x), 17 + 2);

    // and nothing more after that
    maxhost::test::clearRecords();
    maxhost::runUntilIdle();
    // A second drain stays silent, so handling a late report does not queue another one.
    EXPECT_TRUE (mainTexts (x).empty());
}

TEST_F (ControlListener, SourceFormats)
{
    t_orvelverb_control* x = make();
    ASSERT_NE (x, nullptr);
    // The queued slider reports must be out of the way, or they would be counted with the source
    // messages below.
    maxhost::runUntilIdle();
    struct Case
    {
        const char* name;
        Format format;
        olv::Point3 point;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "aed", Format::aed, { 0, 1, 0 }, "source 1 aed 0 0 1" },
        { "aed", Format::aed, { 1, 0, 0 }, "source 1 aed 90 0 1" },
        { "aed", Format::aed, { 0, -1, 0 }, "source 1 aed -180 0 1" },
        { "ade", Format::ade, { 0, 1, 0 }, "source 1 ade 0 1 0" },
        { "vort3", Format::vort3, { 1, 0, 0 }, "source 1 vort3 -90 1 0" },
        { "wfs", Format::wfs, { 0, 1, 0 }, "source 1 wfs 0 1" },
        { "wfs", Format::wfs, { 1, 0, 0 }, "source 1 wfs 270 1" },
        { "wfs", Format::wfs, { -1, 0, 0 }, "source 1 wfs 90 1" },
        { "xyz", Format::xyz, { 1, 2, 3 }, "source 1 xyz 1 2 3" },
        { "az", Format::az, { 0, 2, 0 }, "source 1 az 0" },
        { "x++", Format::xIncrement, { 0, 3, 0 }, "source 1 x++" }, // no coordinates outside the nine
    };
    for (const auto& c : cases)
    {
        // The format is switched before the position is set, because the listener reads it from
        // the record when the position changes.
        useFormat (x, c.name, c.format);
        maxhost::test::clearRecords();
        x->plane->setSourcePosition (0, c.point, true);
        const auto texts = mainTexts (x);
        ASSERT_EQ (texts.size(), 1u) << c.expected;
        EXPECT_EQ (texts[0], c.expected);
        // One move gives one message and one notification, also for x++, where the message carries
        // no coordinates.
        EXPECT_EQ (modifiedCount (x), 1) << c.expected;
        // The record follows the panel whatever the output format is; the format shapes only the
        // message.
        EXPECT_EQ (x->sourcespositions[0].y, x->panel->getSourcePosition (0).y) << c.expected;
    }

    // the origin: distance 0, elevation 0, azimuth 90 (atan2(0, 0) is 0)
    useFormat (x, "aed", Format::aed);
    maxhost::test::clearRecords();
    // Index 1 is the second source, which the message calls 2.
    x->plane->setSourcePosition (1, { 0, 0, 0 }, true);
    const auto texts = mainTexts (x);
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0], "source 2 aed 90 0 0");
}

TEST_F (ControlListener, SpeakersInXyzAndBangOrder)
{
    // Three sources and two loudspeakers, so that a mix-up of the two counts shows in the totals
    // below.
    t_orvelverb_control* x = make ("orvelverb~.control @numsources 3 @numspeakers 2 @numinternals 8");
    ASSERT_NE (x, nullptr);
    maxhost::runUntilIdle();
    useFormat (x, "xyz", Format::xyz);
    maxhost::test::clearRecords();
    olv::Point3Array positions (2);
    positions[0] = { 1, 2, 3 };
    positions[1] = { 4, 5, 6 };
    x->plane->setSpeakersPositions (positions, true);
    auto texts = mainTexts (x);
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0], "speakers xyz 1 2 3 4 5 6");
    // The attribute reads back the same coordinates that were sent, loudspeaker after loudspeaker.
    EXPECT_EQ (value (x, "speakerspositions"), "1 2 3 4 5 6");
    EXPECT_EQ (modifiedCount (x), 1);

    // the whole state again: the sources first, speakers last, airfreq the twentieth parameter
    maxhost::test::clearRecords();
    x->panel->sendAllToListeners();
    texts = mainTexts (x);
    ASSERT_EQ (texts.size(), 3u + 4u + 20u + 1u);
    // Only the start of the text is compared, as the coordinates are those the panel chose for its
    // sources.
    EXPECT_EQ (texts[0].rfind ("source 1 xyz ", 0), 0u) << texts[0];
    EXPECT_EQ (texts[2].rfind ("source 3 xyz ", 0), 0u) << texts[2];
    // Behind 3 sources and 4 blocks the parameters start at index 7, so id 19 stands at 26.
    EXPECT_EQ (texts[3 + 4 + 19], "reverb airfreq 10000");
    EXPECT_EQ (texts.back(), "speakers xyz 1 2 3 4 5 6");
    // 29 notifications for 28 messages: the last one belongs to a report that sends nothing, as
    // the viewer settings do in the next test.
    EXPECT_EQ (modifiedCount (x), 3 + 4 + 20 + 1 + 1);
}

TEST_F (ControlListener, UnknownParameterAndBandSendNothingButNotify)
{
    t_orvelverb_control* x = make();
    ASSERT_NE (x, nullptr);
    maxhost::runUntilIdle();
    maxhost::test::clearRecords();
    // Called through the panel's listener interface, since no action on the panel would give these
    // ids.
    auto* listener = static_cast<kelo::OrvelVerbComponentListener*> (x->listener);
    // 20 is the first number past the parameters 0 to 19, as 4 is the first past the bands 0 to 3;
    // the negative ones test the other end.
    for (int id : { 20, -1, 1000 })
        listener->timeStructureParameterChanged (id);
    for (int band : { 4, -1 })
        listener->filterChanged (band);
    EXPECT_TRUE (mainTexts (x).empty());
    // All five calls notify, although none of them sends.
    EXPECT_EQ (modifiedCount (x), 5);
    const auto errors = maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Error);
    // Three errors for five calls: an unknown parameter is reported, an unknown band is passed
    // over in silence.
    ASSERT_EQ (errors.size(), 3u);
    for (const auto& e : errors)
        EXPECT_EQ (e, "OrvelVerbReverbChanged : unknown parameter");

    // the viewer settings: nothing sent, one notification
    maxhost::test::clearRecords();
    listener->viewerSettingsChanged();
    EXPECT_TRUE (mainTexts (x).empty());
    EXPECT_EQ (modifiedCount (x), 1);
}

// A user's drag of the tr0 slider and a wheel step over the early filter's
// response view: each leaves the outlet once, notified, the attribute updated.
TEST_F (ControlListener, UserEditsLeaveTheOutletOnce)
{
    t_orvelverb_control* x = make();
    ASSERT_NE (x, nullptr);
    maxhost::runUntilIdle();

    // Slider 1 is tr0, the same number as the parameter's id.
    juce::Slider& tr0 = *x->panel->getTimeStructureTab().getSlider (1);
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    const float y = tr0.getHeight() * 0.5f;
    tr0.mouseDown (kelotest::makeMouseEvent (tr0, 20.0f, y, mods));
    maxhost::runUntilIdle();
    // Pressing the button may already move the slider, so its reports are drained and dropped
    // first, and only the drag itself is counted.
    maxhost::test::clearRecords();
    tr0.mouseDrag (kelotest::makeMouseEvent (tr0, 80.0f, y, mods, 1, true));
    // Sliders report from the message loop, so nothing can be expected at the outlet before the
    // queue has run.
    maxhost::runUntilIdle();
    auto texts = mainTexts (x);
    ASSERT_EQ (texts.size(), 1u) << ::testing::PrintToString (texts);
    EXPECT_EQ (texts[0].rfind ("reverb tr0 ", 0), 0u) << texts[0];
    EXPECT_EQ (modifiedCount (x), 1);
    const float dragged = x->panel->getTr0();
    EXPECT_NE (dragged, 1.995f);
    // Exact comparison on purpose: the panel, the record and the atom must hold the same float,
    // not values converted on separate ways.
    EXPECT_EQ (x->tr0, dragged);
    EXPECT_EQ (static_cast<float> (atom_getfloat (&mainMessages (x)[0].atoms[1])), dragged);
    tr0.mouseUp (kelotest::makeMouseEvent (tr0, 80.0f, y, mods, 1, true));
    maxhost::runUntilIdle();

    auto& view = x->panel->getFilterEditor (kelo::OrvelVerbComponent::earlyBand).getResponseView();
    // There is no real mouse pointer in the test, so the view is told that the pointer is over it.
    view.setPointerOverProbe ([] { return true; });
    // grab the low-gain handle (below fl, on the 0 dB line), then one wheel step
    const float hx = 35.0f, hy = view.getHeight() * 0.5f;
    view.mouseDown (kelotest::makeMouseEvent (view, hx, hy, mods));
    maxhost::runUntilIdle();
    // The wheel step below acts on the selected handle. If the layout changes, the fixed
    // coordinates can miss it, which is why the failure message prints the view's size.
    ASSERT_EQ (view.getSelectedHandle(), 0) << view.getWidth() << " x " << view.getHeight();
    maxhost::test::clearRecords();
    // The braces set the other fields to zero, so the event is a plain vertical step.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    view.mouseWheelMove (kelotest::makeMouseEvent (view, hx, hy, {}), wheel);
    maxhost::runUntilIdle();
    texts = mainTexts (x);
    ASSERT_EQ (texts.size(), 1u) << ::testing::PrintToString (texts);
    EXPECT_EQ (modifiedCount (x), 1);
    const olv::HLShelfParameters& block = x->panel->getEarlyFilter();
    EXPECT_NE (block.Gl, 0.0f);
    char expected[200];
    // The order is that of the early attribute: G0, Gl, Gm, Gh, fl, fh. %g matches the way text()
    // writes the atoms of the message.
    std::snprintf (expected, sizeof expected, "early %g %g %g %g %g %g", block.G0, block.Gl, block.Gm, block.Gh,
                   block.fl, block.fh);
    EXPECT_EQ (texts[0], expected);
    // The band is kept twice, as six floats and as a parameter block, and both must follow the
    // edit. Index 1 of the floats is Gl.
    EXPECT_EQ (x->early[1], block.Gl);
    EXPECT_EQ (x->earlyParameters.Gl, block.Gl);
    view.mouseUp (kelotest::makeMouseEvent (view, hx, hy, mods));
}

namespace
{
// At namespace scope because recordClose is registered as a plain function and has no other place
// to leave what it saw.
std::vector<t_object*> closedObjects;

void recordClose (t_orvelverb_control* x)
{
    closedObjects.push_back (&x->ob);
}
} // namespace

// The close shortcut of the panel (command-W) asks the object itself to close its window
// (its wclose message); nothing goes out and nothing is notified. The test
// puts a recorder in place of the class's wclose for the rest of this program.
TEST_F (ControlListener, CloseRequestSendsWcloseToTheOwner)
{
    t_orvelverb_control* x = make();
    ASSERT_NE (x, nullptr);
    maxhost::runUntilIdle();
    // The closing 0 ends the list of argument types: wclose takes none, so the recorder gets just
    // the object.
    ASSERT_EQ (class_addmethod (orvelverb_control_getclass(), reinterpret_cast<method> (recordClose), "wclose", 0),
               MAX_ERR_NONE);
    closedObjects.clear();
    maxhost::test::clearRecords();
    // The key goes straight to the panel, so the test needs no open window and no keyboard focus.
    x->panel->keyPressed (kelotest::makeKeyPress ('w', juce::ModifierKeys::commandModifier));
    ASSERT_EQ (closedObjects.size(), 1u);
    // The message must reach the object that owns this panel, and only once.
    EXPECT_EQ (closedObjects[0], &x->ob);
    EXPECT_TRUE (mainTexts (x).empty());
    EXPECT_EQ (modifiedCount (x), 0);
}
