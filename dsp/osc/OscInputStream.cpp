/*
 * Parses a binary OSC packet held in memory into messages and bundles. readPacket treats the whole
 * packet as one element; readElementContent picks message or bundle by the first byte, and a
 * bundle comes back to it through readBundleElement with a depth one higher. The readers share one
 * stream position, so they must run in the order in which the fields lie in the data. A fault
 * leaves as an exception, so no partly read bundle is returned.
 */
#include "dsp/osc/OscInputStream.h"

#include "dsp/common/Exception.h"

#include <cstring>

namespace olv
{

namespace
{

[[noreturn]] void fail (const char* text)
{
    OLV_THROW (text);
}

bool isSupportedTag (char c) noexcept
{
    switch (c)
    {
        case 'F': case 'I': case 'N': case 'T': case 'b':
        case 'd': case 'f': case 'h': case 'i': case 's':
            return true;
        default:
            return false;
    }
}

// The most significant byte comes first, whatever the byte order of the machine: 00 00 01 02 gives
// 258. Widening before the shift keeps a first byte of 0x80 or more from overflowing int.
uint32_t bigEndian32 (const unsigned char* b) noexcept
{
    return (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | uint32_t (b[3]);
}

} // namespace

OscInputStream::OscInputStream (const void* data, size_t size) noexcept
    : stream (data, size)
{
}

uint64_t OscInputStream::remaining()
{
    // A difference of zero or less becomes 0; converted directly, a negative one would turn into a
    // huge count and pass the length checks.
    const auto left = stream.getTotalLength() - stream.getPosition();
    return left > 0 ? (uint64_t) left : 0;
}

bool OscInputStream::readExactly (void* buffer, uint64_t n)
{
    if (remaining() < n)
        return false;

    return (uint64_t) stream.read (buffer, (int64_t) n) == n;
}

//==============================================================================
OSCBundle OscInputStream::readPacket (const void* data, size_t size)
{
    OscInputStream reader (data, size);
    auto element = reader.readElementContent (size, 1);

    if (element.isBundle())
        return element.getBundle();

    return OSCBundle (element.getMessage());
}

OSCBundle::Element OscInputStream::readElementContent (uint64_t n, int depth)
{
    // An empty element (only a packet of zero bytes gets here) has no first
    // byte to look at.
    if (remaining() < n || n == 0)
        fail ("OSC input stream exhausted while reading bundle element content");

    // The first byte is peeked and the position restored, because readMessage and readBundle
    // expect to read that byte themselves. start also serves to measure afterwards how much was
    // consumed.
    const auto start = (uint64_t) stream.getPosition();
    char first = 0;
    stream.read (&first, 1);
    stream.setPosition ((int64_t) start);

    if (first == '/')
    {
        auto message = readMessage();

        // The inner readers check against the end of the packet, not of this element, so a text
        // could run on into the next element. Comparing the consumed bytes with n catches that.
        if ((uint64_t) stream.getPosition() - start != n)
            fail ("OSC input stream format error: wrong element content size encountered while reading message");

        return OSCBundle::Element (std::move (message));
    }

    if (first == '#')
    {
        // An element takes at least 8 bytes, 4 of size and 4 of content, so none can start in the
        // last 4: n = 24 gives limit 20, and one element is read at offset 16. For a packet of 1
        // to 3 bytes the subtraction wraps, but readBundle throws before it uses the limit.
        auto bundle = readBundle (n - 4, depth);

        if ((uint64_t) stream.getPosition() - start != n)
            fail ("OSC input stream format error: wrong element content size encountered while reading bundle");

        return OSCBundle::Element (std::move (bundle));
    }

    fail ("OSC input stream: invalid bundle element content");
}

OSCBundle OscInputStream::readBundle (uint64_t limit, int depth)
{
    // Tested before anything is read, this bounds the recursion whatever the packet size; level 16
    // passes, 17 fails.
    if (depth > maxBundleDepth)
        fail ("OSC input stream format error: bundle nesting too deep");

    if (remaining() < 16)
        fail ("OSC input stream exhausted while reading bundle");

    if (readText() != "#bundle")
        fail ("OSC input stream format error: bundle does not start with string '#bundle'");

    OSCBundle bundle;
    bundle.setTimeTag (readTimeTag());

    // The header just read: "#bundle" with its terminator is 8 bytes and needs no padding, and the
    // time tag is another 8.
    uint64_t count = 16;

    while (count < limit && ! stream.isExhausted())
    {
        bundle.addElement (readBundleElement (count, depth));
    }

    return bundle;
}

OSCBundle::Element OscInputStream::readBundleElement (uint64_t& bytesRead, int depth)
{
    unsigned char size[4];

    if (! readExactly (size, 4))
        fail ("OSC input stream exhausted while reading bundle element size");

    // Compared as unsigned: a negative count is larger than any packet and
    // fails as exhausted content.
    const uint32_t n = bigEndian32 (size);

    if (n < 4)
        fail ("OSC input stream format error: invalid bundle element size");

    auto element = readElementContent (n, depth + 1);
    // Adding the declared size is exact because readElementContent has verified that n bytes were
    // consumed. A message of 12 bytes moves the count from 16 to 32.
    bytesRead += 4 + (uint64_t) n;
    return element;
}

//==============================================================================
OSCMessage OscInputStream::readMessage()
{
    OSCMessage message { OscPatternAddress (readText()) };
    const auto tags = readTypeTags();

    for (char tag : tags)
        message.addArgument (readArgument (tag));

    return message;
}

OSCArgument OscInputStream::readArgument (char tag)
{
    switch (tag)
    {
        case 'T':
        case 'F': return OSCArgument::fromBool (tag == 'T');
        case 'i': return OSCArgument (readInt32());
        case 'h': return OSCArgument (readInt64());
        case 'f': return OSCArgument (readFloat32());
        case 'd': return OSCArgument (static_cast<float> (readFloat64()));
        case 's': return OSCArgument (readText());
        case 'b': return OSCArgument (readBlob());
        default:  fail ("OSC input stream: internal error while reading message argument");
    }
}

//==============================================================================
String OscInputStream::readText()
{
    if (remaining() < 4)
        fail ("OSC input stream exhausted while reading string");

    String text;

    for (;;)
    {
        char c;

        if (stream.read (&c, 1) != 1)
            fail ("OSC input stream exhausted before finding null terminator of string");

        if (c == '\0')
            break;

        text.push_back (c);
    }

    // The terminator counts towards the alignment: "/abc" takes 5 bytes and then 3 zeros, "/ab"
    // takes 4 and none.
    checkPadding (text.size() + 1);
    return text;
}

String OscInputStream::readTypeTags()
{
    if (remaining() < 4)
        fail ("OSC input stream exhausted while reading type tag string");

    char c = 0;
    stream.read (&c, 1);

    if (c != ',')
        fail ("OSC input stream format error: expected type tag string");

    String tags;

    for (;;)
    {
        if (stream.read (&c, 1) != 1)
            fail ("OSC input stream exhausted while reading type tag string");

        if (c == '\0')
            break;

        if (! isSupportedTag (c))
            OLV_THROW (String ("OSC input stream format error: encountered unsupported type tag : ") + c);

        tags.push_back (c);
    }

    // The 2 covers the comma and the terminator, neither of which is in tags: ",f" takes 3 bytes
    // and then one zero.
    checkPadding (tags.size() + 2);
    return tags;
}

MemoryBlock OscInputStream::readBlob()
{
    unsigned char size[4];

    if (! readExactly (size, 4))
        fail ("OSC input stream exhausted while reading blob");

    const auto n = (int32_t) bigEndian32 (size);

    if (n < 0)
        fail ("OSC input stream format error: invalid blob size");

    // In 64 bits: a count near 2^31 rounded up must not wrap.
    const uint64_t padded = ((uint64_t) n + 3) & ~uint64_t (3);

    // Testing the padded size before setSize keeps a false count from causing a large allocation.
    // A blob of 5 bytes needs 8 left in the stream.
    if (remaining() < padded)
        fail ("OSC input stream exhausted before reaching end of blob");

    MemoryBlock blob;

    if (n > 0)
    {
        blob.setSize ((uint64_t) n, false);
        stream.read (blob.getData(), n);
    }

    checkPadding ((uint64_t) n);
    return blob;
}

uint64_t OscInputStream::readTimeTag()
{
    unsigned char b[8];

    if (! readExactly (b, 8))
        fail ("OSC input stream exhausted while reading time tag");

    return (uint64_t (bigEndian32 (b)) << 32) | bigEndian32 (b + 4);
}

int32_t OscInputStream::readInt32()
{
    unsigned char b[4];

    if (! readExactly (b, 4))
        fail ("OSC input stream exhausted while reading int32");

    return (int32_t) bigEndian32 (b);
}

int64_t OscInputStream::readInt64()
{
    unsigned char b[8];

    if (! readExactly (b, 8))
        fail ("OSC input stream exhausted while reading int64");

    return (int64_t) ((uint64_t (bigEndian32 (b)) << 32) | bigEndian32 (b + 4));
}

float OscInputStream::readFloat32()
{
    unsigned char b[4];

    if (! readExactly (b, 4))
        fail ("OSC input stream exhausted while reading float");

    const uint32_t bits = bigEndian32 (b);
    float v;
    // Copying the bits reinterprets them without a numeric conversion: 0x3F800000 becomes 1.0,
    // where a cast would give 1065353216.
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

double OscInputStream::readFloat64()
{
    unsigned char b[8];

    if (! readExactly (b, 8))
        fail ("OSC input stream exhausted while reading double");

    const uint64_t bits = (uint64_t (bigEndian32 (b)) << 32) | bigEndian32 (b + 4);
    double v;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

void OscInputStream::checkPadding (uint64_t k)
{
    // The outer mask turns 4 into 0 for sizes already aligned: k = 5 gives 3, k = 8 gives 0.
    const auto pad = (4 - (k & 3)) & 3;
    // Starting from 1 means that a byte left unfilled cannot pass as a zero.
    unsigned char zeros[3] = { 1, 1, 1 };

    if (! readExactly (zeros, pad))
        fail ("OSC input stream format error: missing padding zeros");

    for (uint64_t i = 0; i < pad; ++i)
        if (zeros[i] != 0)
            fail ("OSC input stream format error: missing padding zeros");
}

} // namespace olv
