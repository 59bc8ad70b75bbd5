#pragma once

#include "dsp/osc/OscBundle.h"

namespace olv
{

class MemoryOutputStream;

/** Writes messages and bundles as OSC 1.0 binary packets: big-endian
    numbers, texts and blobs padded with zero bytes to multiples of 4, each
    bundle element preceded by its byte count.

    The writers return false, without throwing, when something cannot be
    expressed: an argument tagged 'N' or 'I', a text holding a zero byte, an
    element or blob larger than a 32-bit count. What was appended before the
    failure stays in the stream; the caller discards it. */
struct OscOutputStream
{
    /** "#bundle", the time tag, then each element with its byte count. */
    static bool writeBundle (MemoryOutputStream& stream, const OSCBundle& bundle);

    /** The address, the type-tag text and the arguments. */
    static bool writeMessage (MemoryOutputStream& stream, const OSCMessage& message);
};

} // namespace olv
