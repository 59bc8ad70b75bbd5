// The control's outgoing messages without an object: the coordinate formats
// against make_listener_fixture.py's numpy reference, the speakers message,
// the typed and float messages and the format names. A probe class with one
// outlet stands in for the control.
#include "externals/orvelverbcontrol/MaxOrvelVerbListener.h"

#include "max/OrvelMaxSymbols.h"
#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using olv::Coordinates::Format;

namespace
{
struct t_probe
{
    t_object ob;
    void* outlet;
};

t_class* probeClass = nullptr;

void* probe_new (t_symbol*, long, t_atom*)
{
    auto* x = static_cast<t_probe*> (object_alloc (probeClass));
    if (x != nullptr)
        x->outlet = outlet_new (x, nullptr);
    return x;
}

struct FixturePoint
{
    olv::Point3 point;
    std::vector<double> values;
};

/** fixtures/listener_formats.txt by format name. */
std::map<std::string, std::vector<FixturePoint>> readFixture()
{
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
        while (words >> v)
            p.values.push_back (v);
        out[name].push_back (p);
    }
    return out;
}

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
        orvelmax_initsymbols();
        if (probeClass == nullptr)
        {
            probeClass = class_new ("lsnprobe", reinterpret_cast<method> (probe_new), nullptr,
                                    static_cast<long> (sizeof (t_probe)), nullptr, A_GIMME, 0);
            class_register (gensym ("box"), probeClass);
        }
        x = reinterpret_cast<t_probe*> (maxhost::createObject ("lsnprobe"));
        ASSERT_NE (x, nullptr);
        maxhost::test::clearRecords();
    }
    void TearDown() override { maxhost::test::reset(); }

    std::vector<maxhost::test::OutletMessage> sent() const { return maxhost::test::outletMessages(); }

    t_probe* x = nullptr;
};

std::vector<float> floatsOf (const t_atom* atoms, size_t n)
{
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
    ASSERT_EQ (fixture.size(), 9u);
    for (const auto& [name, format] : kNineFormats)
    {
        const auto& points = fixture.at (name);
        ASSERT_EQ (points.size(), 50u) << name;
        for (const auto& p : points)
        {
            ASSERT_EQ (p.values.size(), static_cast<size_t> (outputFormatCount (format))) << name;
            t_atom atoms[4];
            atom_setlong (atoms + 3, 77); // must stay untouched
            ASSERT_TRUE (pointToFormatAtoms (p.point, format, atoms)) << name;
            const auto got = floatsOf (atoms, p.values.size());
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
        ASSERT_EQ (m.atoms.size(), 1 + n * points.size()) << name;
        ASSERT_EQ (m.atoms[0].a_type, A_SYM);
        EXPECT_STREQ (m.atoms[0].a_w.w_sym->s_name, name);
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
        const auto got = floatsOf (atoms, c.expected.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR (got[k], c.expected[k], 1e-5) << olv::Coordinates::formatToString (c.format) << " "
                                                      << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F (ControlListenerOutput, OtherFormatsWriteNothing)
{
    for (Format f : { Format::xIncrement, Format::azim, Format::distMultiply, Format::x, Format::z,
                      Format::sofacartesian, Format::sofaspherical, Format::none, static_cast<Format> (40) })
    {
        t_atom atoms[3];
        for (t_atom& a : atoms)
            atom_setlong (&a, 5);
        EXPECT_FALSE (pointToFormatAtoms ({ 1, 2, 3 }, f, atoms));
        for (t_atom& a : atoms)
            EXPECT_EQ (atom_getlong (&a), 5);
        AtomList list (4);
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
    outputSpeakers (positions, 0, x->outlet, Format::xyz);
    outputSpeakers (positions, 2, nullptr, Format::xyz);
    EXPECT_TRUE (sent().empty());

    outputSpeakers (positions, 2, x->outlet, Format::xyz);
    const auto messages = sent();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].object, &x->ob);
    EXPECT_EQ (messages[0].outlet, 0);
    EXPECT_EQ (maxhost::atomsToText (static_cast<long> (messages[0].atoms.size()), messages[0].atoms.data()),
               "xyz 1. 2. 3. 4. 5. 6.");
}

TEST_F (ControlListenerOutput, FormatNames)
{
    const char* names[] = { "xyz", "xy", "x++", "y++", "z++", "ade", "aed", "ae", "ad", "az", "azim", "azim++",
                            "elev", "elev++", "azimelev", "dist", "dist++", "dist*=", "vort3", "wfs", "x", "y", "z" };
    for (int i = 0; i < 23; ++i)
        EXPECT_STREQ (outputFormatSymbol (static_cast<Format> (i))->s_name, names[i]) << i;
    for (int i : { -1, 23, 24, 25, 100 })
        EXPECT_STREQ (outputFormatSymbol (static_cast<Format> (i))->s_name, "none") << i;
}

TEST_F (ControlListenerOutput, TypedFloatAndListMessages)
{
    outputTyped (x->outlet, gensym ("reverb"), "sf", 2, gensym ("tr0"), 1.995);
    outputTyped (x->outlet, gensym ("reverb"), "sl", 2, gensym ("air"), 1);
    const float block[] = { 0, -3.5f, 0, 0, 250, 4000 };
    outputFloats (x->outlet, gensym ("direct"), 6, block);
    AtomList list (1);
    list.output (x->outlet, gensym ("empty")); // nothing for an empty list
    list.appendSymbol (gensym ("a"));
    list.appendFloat (0.5f);
    list.appendFloat (2.0f); // grows past its capacity
    list.output (x->outlet, gensym ("grown"), true);
    EXPECT_EQ (list.size(), 0u);

    const auto messages = sent();
    ASSERT_EQ (messages.size(), 4u);
    auto text = [] (const maxhost::test::OutletMessage& m) {
        return m.selector + " " + maxhost::atomsToText (static_cast<long> (m.atoms.size()), m.atoms.data());
    };
    EXPECT_EQ (messages[0].atoms[1].a_type, A_FLOAT);
    EXPECT_EQ (static_cast<float> (messages[0].atoms[1].a_w.w_float), 1.995f);
    EXPECT_EQ (messages[1].atoms[1].a_type, A_LONG);
    EXPECT_EQ (text (messages[1]), "reverb air 1");
    EXPECT_EQ (text (messages[2]), "direct 0. -3.5 0. 0. 250. 4000.");
    EXPECT_EQ (text (messages[3]), "grown a 0.5 2.");
}
