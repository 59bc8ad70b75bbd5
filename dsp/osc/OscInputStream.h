#pragma once

#include "dsp/memory/MemoryInputStream.h"
#include "dsp/osc/OscBundle.h"

#include <cstddef>
#include <cstdint>

namespace olv
{

/** Reads OSC 1.0 binary packets (see OscOutputStream) from memory.

    Every size, terminator and padding byte is checked; the first fault
    throws olv::Exception with a text naming it ("OSC input stream exhausted
    while reading ...", "OSC input stream format error: ..."). A 'd' argument
    is read as an 'f' of the value rounded to float. Bundles nest at most
    maxBundleDepth levels (the outermost is level 1); a deeper one throws
    "OSC input stream format error: bundle nesting too deep". Input is
    untrusted: nothing is read past the data, and no count is trusted before
    it was checked against the bytes left. */
class OscInputStream
{
public:
    /** The deepest bundle nesting accepted. */
    static constexpr int maxBundleDepth = 16;

    /** A reader over size bytes at data (not copied; must outlive it). */
    OscInputStream (const void* data, size_t size) noexcept;

    /** Reads one whole packet: a bundle gives a copy of it, a message a
        bundle with time tag 1 holding it. A packet of zero bytes throws
        "OSC input stream exhausted while reading bundle element content". */
    static OSCBundle readPacket (const void* data, size_t size);

    //==============================================================================
    // The inner readers, each throwing on a fault.

    /** One element of n bytes: a message (first byte '/') or a bundle ('#')
        that must take exactly n bytes. depth is the nesting level a bundle
        read here gets. */
    OSCBundle::Element readElementContent (uint64_t n, int depth);

    /** "#bundle", the time tag and elements while fewer than limit bytes
        (counting from the bundle's start) were read. */
    OSCBundle readBundle (uint64_t limit, int depth);

    /** One bundle element: its byte count, then its content. */
    OSCBundle::Element readBundleElement (uint64_t& bytesRead, int depth);

    /** Address, type-tag text and the arguments. */
    OSCMessage readMessage();

    /** One argument of the tag. */
    OSCArgument readArgument (char tag);

    /** A zero-terminated, padded text. */
    String readText();
    /** The type-tag text without its leading ','. */
    String readTypeTags();
    /** A byte count, the bytes and the padding. */
    MemoryBlock readBlob();
    /** Eight bytes, unsigned. */
    uint64_t readTimeTag();
    int32_t readInt32();
    int64_t readInt64();
    float readFloat32();
    double readFloat64();

    /** After k bytes of a text, type-tag text or blob: the next (-k mod 4)
        bytes must be present and zero. */
    void checkPadding (uint64_t k);

private:
    MemoryInputStream stream;

    uint64_t remaining();
    bool readExactly (void* buffer, uint64_t n);
};

} // namespace olv
