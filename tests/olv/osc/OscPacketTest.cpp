// OSC 1.0 binary packets: decoding packets made by an independent encoder
// (fixtures/make-packet-fixtures.py, struct only, and liblo's oscsend,
// fixtures/make-oscsend-fixtures.sh), re-encoding them byte for byte, and
// every reader error.

#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscOutputStream.h"
#include "dsp/common/Exception.h"
#include "dsp/memory/MemoryOutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using olv::OSCArgument;
using olv::OSCBundle;
using olv::OSCMessage;

const std::string kFixtures = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/";

std::string readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

std::string hex (const std::string& bytes)
{
    std::string s;
    char b[4];

    for (unsigned char c : bytes)
    {
        std::snprintf (b, sizeof (b), "%02x", c);
        s += b;
    }

    return s;
}

/** The description form of the fixture scripts: "B timetag" ... "E" around
    each bundle, "M address arg..." per message. */
void describe (const OSCBundle& bundle, std::vector<std::string>& lines)
{
    lines.push_back ("B " + std::to_string (bundle.getTimeTag()));

    for (const auto& e : bundle.getElements())
    {
        if (e.isBundle())
        {
            describe (e.getBundle(), lines);
            continue;
        }

        const auto& m = e.getMessage();
        std::string line = "M " + m.getAddressText();

        for (const auto& a : m.getArguments())
        {
            char buffer[64];
            line += ' ';

            switch (a.getType())
            {
                case 'i': line += "i:" + std::to_string (a.getInt32Value()); break;
                case 'h': line += "h:" + std::to_string (a.getInt64Value()); break;
                case 'f':
                    std::snprintf (buffer, sizeof (buffer), "f:%.9g", (double) a.getFloat32Value());
                    line += buffer;
                    break;
                case 's': line += "s:" + a.getString(); break;
                case 'b': line += "b:" + hex (a.getBlob().toString()); break;
                default:  line += a.getType(); break;
            }
        }

        lines.push_back (line);
    }

    lines.push_back ("E");
}

struct ValidCase
{
    std::string file;
    bool writable = false;
    std::vector<std::string> lines;
};

std::vector<ValidCase> readDescriptions (const std::string& path)
{
    std::ifstream in (path);
    std::vector<ValidCase> cases;
    std::string line;

    while (std::getline (in, line))
    {
        if (line.rfind ("  ", 0) == 0)
        {
            cases.back().lines.push_back (line.substr (2));
            continue;
        }

        std::istringstream fields (line);
        ValidCase c;
        int writable = 0;
        fields >> c.file >> writable;
        c.writable = writable == 1;
        cases.push_back (c);
    }

    return cases;
}

std::string written (const OSCBundle& bundle, bool asMessage, bool& ok)
{
    olv::MemoryOutputStream out (0);
    ok = asMessage ? olv::OscOutputStream::writeMessage (out, bundle[0].getMessage())
                   : olv::OscOutputStream::writeBundle (out, bundle);
    return std::string (out.getData() != nullptr ? out.getData() : "", (size_t) out.getDataSize());
}

//==============================================================================
TEST (OscPacket, DecodesAndReencodesIndependentPackets)
{
    int checked = 0;

    for (const char* list : { "valid.txt", "oscsend.txt" })
    {
        for (const auto& c : readDescriptions (kFixtures + list))
        {
            SCOPED_TRACE (c.file);
            const auto bytes = readBytes (kFixtures + "packets/" + c.file);
            ASSERT_FALSE (bytes.empty());

            const auto bundle = olv::OscInputStream::readPacket (bytes.data(), bytes.size());
            std::vector<std::string> lines;
            describe (bundle, lines);
            EXPECT_EQ (lines, c.lines);

            if (c.writable)
            {
                bool ok = false;
                const auto again = written (bundle, bytes[0] == '/', ok);
                EXPECT_TRUE (ok);
                EXPECT_EQ (hex (again), hex (bytes));
            }

            ++checked;
        }
    }

    EXPECT_GT (checked, 20);
}

TEST (OscPacket, EveryReaderErrorHasItsText)
{
    std::ifstream in (kFixtures + "errors.txt");
    std::string line;
    int checked = 0;

    while (std::getline (in, line))
    {
        const auto bar = line.find ('|');
        const auto file = line.substr (0, bar);
        const auto expected = line.substr (bar + 1);
        SCOPED_TRACE (file);

        const auto bytes = readBytes (kFixtures + "packets/" + file);

        try
        {
            olv::OscInputStream::readPacket (bytes.data(), bytes.size());
            ADD_FAILURE() << "no error";
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), expected);
        }

        ++checked;
    }

    EXPECT_GT (checked, 30);
}

TEST (OscPacket, TruncatedPacketsFailCleanly)
{
    // Every strict prefix of a message is faulty, and so is every prefix of
    // a bundle that does not end at one of its own element boundaries (those
    // are bundles with fewer elements). The reader must say so with an
    // olv::Exception and never read past the bytes it was given.
    for (const char* file : { "valid_all.osc", "valid_bundle_nested.osc", "oscsend_mixed.osc" })
    {
        SCOPED_TRACE (file);
        const auto bytes = readBytes (kFixtures + "packets/" + file);
        std::vector<size_t> boundaries;

        if (bytes[0] == '#')
        {
            for (size_t at = 16; at + 4 <= bytes.size();)
            {
                boundaries.push_back (at);
                const auto* p = reinterpret_cast<const unsigned char*> (bytes.data() + at);
                at += 4 + ((size_t (p[0]) << 24) | (size_t (p[1]) << 16) | (size_t (p[2]) << 8) | p[3]);
            }
        }

        for (size_t n = 0; n < bytes.size(); ++n)
        {
            const std::vector<char> prefix (bytes.begin(), bytes.begin() + (long) n);
            const bool boundary = std::find (boundaries.begin(), boundaries.end(), n) != boundaries.end();

            if (boundary)
                EXPECT_NO_THROW (olv::OscInputStream::readPacket (prefix.data(), n)) << n;
            else
                EXPECT_THROW (olv::OscInputStream::readPacket (prefix.data(), n), olv::Exception) << n;
        }
    }
}

//==============================================================================
TEST (OscPacket, DoubleArgumentIsWrittenWithEightBytes)
{
    OSCMessage m ("/d");
    m.addArgument (OSCArgument (0.1));
    const OSCBundle b (m);
    bool ok = false;
    EXPECT_EQ (hex (written (b, true, ok)), hex (readBytes (kFixtures + "packets/valid_double.osc")));
    EXPECT_TRUE (ok);
}

TEST (OscPacket, WriterRefusesWhatItCannotExpress)
{
    struct Case { const char* name; OSCArgument argument; };
    const Case cases[] = {
        { "Nil", OSCArgument() },
        { "Infinitum", OSCArgument::fromDatalessTag ('I') },
        { "TextWithZeroByte", OSCArgument (std::string ("a\0b", 3)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OSCMessage m ("/a");
        m.addInt (1);
        m.addArgument (c.argument);

        olv::MemoryOutputStream out (0);
        EXPECT_FALSE (olv::OscOutputStream::writeMessage (out, m));

        OSCBundle inner;
        inner.addMessage (m);
        OSCBundle outer;
        outer.addMessage ("/ok", int32_t (1));
        outer.addBundle (inner);
        olv::MemoryOutputStream out2 (0);
        EXPECT_FALSE (olv::OscOutputStream::writeBundle (out2, outer));
    }
}

TEST (OscPacket, BundleElementsCarryTheirSizes)
{
    // Two messages and a nested bundle: each element's count is the size of
    // what follows it (checked against the layout, not the reader).
    OSCBundle inner;
    inner.setTimeTag (5);
    inner.addMessage ("/abc", "xyz");
    OSCBundle b;
    b.setTimeTag (0x0102030405060708ull);
    b.addMessage ("/a", int32_t (1));   // 4 + 4 + 4 = 12 bytes
    b.addBundle (inner);                // 16 + 4 + (8 + 4 + 4) = 36 bytes

    bool ok = false;
    const auto bytes = written (b, false, ok);
    ASSERT_TRUE (ok);
    ASSERT_EQ (bytes.size(), 16u + 4 + 12 + 4 + 36);
    EXPECT_EQ (hex (bytes.substr (0, 16)), hex (std::string ("#bundle\0", 8)) + "0102030405060708");
    EXPECT_EQ (hex (bytes.substr (16, 4)), "0000000c");
    EXPECT_EQ (hex (bytes.substr (32, 4)), "00000024");

    const auto back = olv::OscInputStream::readPacket (bytes.data(), bytes.size());
    EXPECT_EQ (back.getTimeTag(), 0x0102030405060708ull);
    EXPECT_EQ (back[1].getBundle().getTimeTag(), 5u);
    EXPECT_EQ (back[1].getBundle()[0].getMessage().toText(), "/abc 'xyz'");
}

} // namespace
