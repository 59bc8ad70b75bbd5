// The OSC form of points.

#include "dsp/geometry/CoordinatesOsc.h"

#include <gtest/gtest.h>

#include <cmath>

using olv::OSCMessage;
using olv::Point3;
namespace C = olv::Coordinates;
using C::Format;

// Turns points into OSC messages and messages back into points. toOscMessage appends the format
// name to the given address and adds the values as floats, while parsePoint picks the format from
// an address that consists of that name alone. A caller therefore has to strip its own prefix
// before parsing. A message that is refused leaves the point as it was, so the failing cases
// expect the start point.
TEST (Coordinates, ToOscMessage)
{
    const OSCMessage m = C::toOscMessage (Point3 (0, 1, 0), Format::aed, "/source/1");
    EXPECT_EQ (m.getAddressText(), "/source/1/aed");
    const auto v = m.getFloatArguments();
    ASSERT_EQ (m.getNumArguments(), 3u);
    ASSERT_EQ (v.size(), 3u);
    // (0, 1, 0) is straight ahead at distance 1, hence azimuth 0, elevation 0, distance 1.
    EXPECT_NEAR (v[0], 0.0f, 1e-5f);
    EXPECT_NEAR (v[1], 0.0f, 1e-5f);
    EXPECT_NEAR (v[2], 1.0f, 1e-6f);
    // The type tags are indexed like the arguments, with no leading comma to skip.
    for (size_t i = 0; i < m.getNumArguments(); ++i)
        EXPECT_EQ (m.getTypeTags()[i], 'f');

    const OSCMessage xy = C::toOscMessage (Point3 (1.5f, -2, 3), Format::xy, "/speaker/2");
    EXPECT_EQ (xy.getAddressText(), "/speaker/2/xy");
    ASSERT_EQ (xy.getNumArguments(), 2u);
    // Cartesian values are passed on without trigonometry, so exact equality holds.
    EXPECT_EQ (xy.getFloatArguments()[1], -2.0f);

    // A format that is not written: the address alone.
    const OSCMessage rel = C::toOscMessage (Point3 (1, 2, 3), Format::xIncrement, "/source/1");
    EXPECT_EQ (rel.getAddressText(), "/source/1/x++");
    EXPECT_EQ (rel.getNumArguments(), 0u);
}

TEST (Coordinates, ParsePoint)
{
    struct Case { const char* name; OSCMessage message; bool ok; Point3 expected; };
    // Floats are added before ints, so a case that needs one kind passes an empty list for the
    // other.
    const auto make = [] (const char* address, std::initializer_list<float> floats, std::initializer_list<int> ints = {}) {
        OSCMessage m (address);
        for (const float f : floats)
            m.addFloat (f);
        for (const int i : ints)
            m.addInt (i);
        return m;
    };
    // Three arguments, as many as xyz needs, but the text in the middle must make the whole
    // message fail rather than be skipped.
    OSCMessage withText ("/xyz");
    withText.addFloat (1);
    withText.addString ("two");
    withText.addFloat (3);
    // Two units to the front, so that a relative change shows: "/x++" with 0.5 gives (0.5, 2, 0)
    // and "/dist" with 5 gives (0, 5, 0).
    const Point3 start (0, 2, 0);
    const Case cases[] = {
        { "aed", make ("/aed", { 90, 0, 2 }), true, { 2, 0, 0 } },
        { "name case ignored, integers taken", make ("/XYZ", {}, { 1, -2, 3 }), true, { 1, -2, 3 } },
        { "relative acts on the current point", make ("/x++", { 0.5f }), true, { 0.5f, 2, 0 } },
        { "dist keeps the direction", make ("/dist", { 5 }), true, { 0, 5, 0 } },
        { "too few values", make ("/xyz", { 1, 2 }), false, start },
        { "no values", make ("/aed", {}), false, start },
        { "a text argument", withText, false, start },
        { "two address parts", make ("/source/aed", { 0, 0, 1 }), false, start },
        { "none is no format name", make ("/none", { 1 }), false, start },
        { "unknown name", make ("/polar", { 1, 2, 3 }), false, start },
        { "not a number", make ("/xyz", { 1, NAN, 3 }), false, start },
    };
    for (const auto& c : cases)
    {
        // A fresh copy per case keeps a successful parse from changing the start of the next one.
        Point3 p = start;
        EXPECT_EQ (C::parsePoint (p, c.message), c.ok) << c.name;
        EXPECT_NEAR (p.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR (p.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR (p.z, c.expected.z, 1e-5f) << c.name;
    }

    // What toOscMessage writes reads back (once the caller drops its prefix).
    const Point3 q (0.3f, -0.4f, 1.2f);
    // These formats carry all three dimensions; a two-value one such as xy would lose the height
    // of 1.2.
    for (const Format f : { Format::aed, Format::ade, Format::xyz, Format::vort3, Format::sofaspherical })
    {
        const OSCMessage m = C::toOscMessage (q, f, "/source/3");
        Point3 r;
        // Dropping two parts turns "/source/3/aed" into "/aed", the single part that parsePoint
        // accepts.
        ASSERT_TRUE (C::parsePoint (r, m.withoutFirstAddressParts (2))) << C::formatToString (f);
        EXPECT_NEAR ((r - q).getDistance(), 0.0f, 2e-5f) << C::formatToString (f);
    }
}
