// The plane view as an OSC endpoint: routing to the overlays and the state.
#include "PlaneTestSupport.h"

#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscOutputStream.h"

#include <gtest/gtest.h>

using kelo::PlaneComponent;

namespace
{
// Builds a message with float arguments only; tests that need other argument types add them by
// hand.
olv::OSCMessage message (const char* address, std::initializer_list<float> values)
{
    olv::OSCMessage m (address);
    for (float v : values)
        m.addFloat (v);
    return m;
}

// Returns whether the component accepted the message, which is what the routing table compares.
// The origin is a local value that is not read afterwards.
bool send (PlaneComponent& p, const olv::OSCMessage& m)
{
    int origin = 0;
    return p.processOscMessage (m, origin);
}

/** The messages of a bundle, nested ones in order, as "address args" lines. */
void collect (const olv::OSCBundle& b, std::vector<std::string>& lines)
{
    // Depth first: a nested bundle's lines appear at the bundle's own place, so the flat list
    // keeps the sending order but loses the nesting.
    for (const auto& e : b.getElements())
        if (e.isBundle())
            collect (e.getBundle(), lines);
        else
            lines.push_back (e.getMessage().toText());
}
} // namespace

// Sends the table to a single component and then checks the combined result, so a row that was
// wrongly accepted would show in the state as well as in its return value.
TEST (PlaneOsc, RoutingByWholeAddressParts)
{
    PlaneComponent p (1, 1, 400);
    struct Row { olv::OSCMessage m; bool handled; };
    olv::OSCMessage visibleInt ("/axis/visible");
    // An integer is accepted as a flag, so this message is handled and yet hides the axes.
    visibleInt.addInt (2);
    olv::OSCMessage visibleT ("/axis/visible");
    visibleT.addBool (true);
    olv::OSCMessage legendText ("/legend/visible");
    legendText.addString ("no");
    olv::OSCMessage legendF ("/legend/visible");
    legendF.addBool (false);
    olv::OSCMessage axisx ("/axisx/visible");
    axisx.addBool (false);
    olv::OSCMessage labelOff ("/axis/label/visible");
    labelOff.addBool (false);
    // Argument count and type decide acceptance: a colour needs exactly four floats, so three or
    // five are refused, and a text is refused as a flag. Rows take effect in order on the same
    // component.
    const Row rows[] = {
        { message ("/axis/color", { 1, 0, 0 }), false },
        { message ("/axis/color", { 1, 0, 0, 1, 1 }), false },
        { message ("/axis/color", { 1, 0, 0, 1 }), true },
        { visibleInt, true },
        { axisx, false },
        { legendText, false },
        { legendF, true },
        { labelOff, true },
        { message ("/preset/load", { 1 }), false },
    };
    for (const Row& r : rows)
        EXPECT_EQ (send (p, r.m), r.handled) << r.m.toText();
    EXPECT_EQ (p.getAxis().colour, juce::Colour (0xffff0000));
    EXPECT_FALSE (p.getAxis().visible); // the integer 2 is false
    EXPECT_TRUE (p.getAxis().originVisible); // "/axisx" reached nothing
    EXPECT_FALSE (p.getAxis().labelVisible);
    EXPECT_FALSE (p.getShowLegend());
    // Sent after the table, because inside it this message would overwrite the hidden state left
    // by the integer 2.
    EXPECT_TRUE (send (p, visibleT));
    EXPECT_TRUE (p.getAxis().visible);
}

TEST (PlaneOsc, StateOfTwoSourcesAndOneSpeaker)
{
    PlaneComponent p (2, 1, 400);
    // Cartesian input comes back as azimuth, elevation and distance: (1, 0, 0) reads 90 0 1. The
    // second source is straight overhead, where azimuth has no meaning of its own, and reads 90 90
    // 2.
    p.setSourcePosition (0, 1, 0, 0, false);
    p.setSourcePosition (1, 0, 0, 2, false);
    // The temporary vector lives until the end of the full statement, so its data pointer is valid
    // throughout the call.
    p.setSpeakersPositions (olv::Point3Array (std::vector<float> { 0, 2, 0 }.data(), 1), false);
    p.setBackgroundImageScale (2);
    const olv::OSCBundle state = p.getState();
    // Layout: "/numsources", two bundles, "/numspeakers", one bundle, the base's bundle of six.
    ASSERT_EQ (state.size(), 6u);
    EXPECT_TRUE (state[0].isMessage());
    EXPECT_TRUE (state[1].isBundle() && state[2].isBundle());
    EXPECT_TRUE (state[3].isMessage());
    EXPECT_TRUE (state[4].isBundle());
    ASSERT_TRUE (state[5].isBundle());
    EXPECT_EQ (state[5].getBundle().size(), 6u);

    std::vector<std::string> lines;
    collect (state, lines);
    const std::vector<std::string> expected = {
        "/numsources 2",
        "/source/1/label/text '1'", "/source/1/label/visible 1", "/source/1/label/color 0 0 0 1",
        "/source/1/visible 1", "/source/1/editable 1", "/source/1/aed 90 0 1",
    };
    ASSERT_GE (lines.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ (lines[k], expected[k]) << k;
    // The space added to the address makes the match exact: "/source/1/yaw" does not find
    // "/source/1/yaw/mode". The first match wins, and "(missing)" makes a failed comparison
    // readable.
    auto find = [&] (const std::string& address) {
        for (const auto& l : lines)
            if (l.compare (0, address.size() + 1, address + " ") == 0)
                return l;
        return std::string ("(missing)");
    };
    EXPECT_EQ (find ("/source/2/aed"), "/source/2/aed 90 90 2");
    EXPECT_EQ (find ("/source/1/yaw/mode"), "/source/1/yaw/mode 'yawconstraint'");
    EXPECT_EQ (find ("/numspeakers"), "/numspeakers 1");
    EXPECT_EQ (find ("/speaker/1/aed"), "/speaker/1/aed 0 0 2");
    EXPECT_EQ (find ("/grid/mode"), "/grid/mode 'circular'");
    EXPECT_EQ (find ("/backgroundimage/quality"), "/backgroundimage/quality 'medium'");
    EXPECT_EQ (find ("/legend/visible"), "/legend/visible 1");
    // The stored factor, not the scale: 0.02.
    const std::string scale = find ("/backgroundimage/scale");
    // Compared as a number because the text form of 0.02 may carry rounding. Were the address
    // missing, std::stof would throw on the placeholder.
    EXPECT_NEAR (std::stof (scale.substr (scale.find (' ') + 1)), 0.02f, 1e-7f);
    // Fourteen messages per source, seven per loudspeaker, 8 + 6 + 4 + 1 + 8 + 1 for the base.
    EXPECT_EQ (lines.size(), 1u + 2 * 14 + 1 + 7 + 28);

    // The state through an OSC packet: the nested bundle decodes to the same messages in order.
    olv::MemoryOutputStream out (0);
    ASSERT_TRUE (olv::OscOutputStream::writeBundle (out, state));
    const olv::OSCBundle decoded = olv::OscInputStream::readPacket (out.getData(), (size_t) out.getDataSize());
    std::vector<std::string> decodedLines;
    collect (decoded, decodedLines);
    EXPECT_EQ (decodedLines, lines);
    // The flattened lines cannot reveal lost nesting, so the number of top-level elements is
    // checked separately.
    EXPECT_EQ (decoded.size(), 6u);
}
