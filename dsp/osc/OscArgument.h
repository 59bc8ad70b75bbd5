#pragma once

#include "dsp/common/String.h"
#include "dsp/memory/MemoryBlock.h"

#include <cstdint>

namespace olv
{

/** One typed OSC value.

    Tags: 'i' 32-bit integer, 'h' 64-bit integer, 'f' 32-bit float, 'd' 64-bit
    float, 's' text, 'b' byte block, 'T' / 'F' true / false, 'N' nil, 'I'
    infinitum. A copy takes the tag and only the field the tag uses.

    The kind letters of message signatures (matchesKind) are:
    'b' T, F, i or h; 'd' d; 'f' f; 'i' or 'l' i or h; 'n' f, i, h or d;
    's' s; 'u' i or h with a value that is not negative.
*/
class OSCArgument
{
public:
    /** Tag 'N', an empty text and an empty blob. */
    OSCArgument() noexcept = default;

    /** Tag 'i'. */
    explicit OSCArgument (int32_t value) noexcept;
    /** Tag 'h'. */
    explicit OSCArgument (int64_t value) noexcept;
    /** Tag 'f'. */
    explicit OSCArgument (float value) noexcept;
    /** Tag 'd'. No builder of the library makes one; readers still accept it. */
    explicit OSCArgument (double value) noexcept;
    /** Tag 's'. */
    explicit OSCArgument (const String& text);
    /** Tag 's'. */
    explicit OSCArgument (const char* text);
    /** Tag 'b' holding a copy of the bytes. */
    explicit OSCArgument (const MemoryBlock& blob);

    /** Tag 'T' for true, 'F' for false. */
    static OSCArgument fromBool (bool value) noexcept;

    /** An argument of one of the tags without data: 'T', 'F', 'N' or 'I'
        (any other tag gives 'N'). */
    static OSCArgument fromDatalessTag (char tag) noexcept;

    /** Copies the tag and then only the field that the tag uses. */
    OSCArgument (const OSCArgument& other);
    OSCArgument& operator= (const OSCArgument& other);
    /** Takes over the other's text and blob; never allocates. */
    OSCArgument (OSCArgument&& other) noexcept;
    OSCArgument& operator= (OSCArgument&& other) noexcept;
    ~OSCArgument() = default;

    /** The type tag character. */
    char getType() const noexcept                   { return type; }

    /** The text of an 's' argument; the shared empty text for any other tag. */
    const String& getString() const noexcept;

    /** 'T' / 'F': the stored bool; 'i' and 'h': the value equals 1; else false. */
    bool getBool() const noexcept;

    /** 'f': the value; 'd', 'i', 'h': converted to float; else 0. */
    float getFloat() const noexcept;

    /** 'i' or 'h': the value, negative values giving 0 and an 'h' keeping its
        low 32 bits; any other tag: 0. */
    uint32_t getUnsigned() const noexcept;

    /** The raw values, valid only for their own tag. */
    int32_t getInt32Value() const noexcept          { return value.i32; }
    int64_t getInt64Value() const noexcept          { return value.i64; }
    float getFloat32Value() const noexcept          { return value.f32; }
    double getFloat64Value() const noexcept         { return value.f64; }

    /** The bytes of a 'b' argument (empty for any other tag). */
    const MemoryBlock& getBlob() const noexcept     { return blob; }

    /** Whether the argument matches a kind letter (see the class comment);
        a letter outside the table gives false. */
    bool matchesKind (char kind) const noexcept;

    /** The text form: "1" / "0" for T / F; decimal integers; floats in the
        stream's default form (six significant digits); a text in single
        quotes with its single quotes turned into spaces and line feeds into
        the two characters backslash and n; empty for N, I and b. */
    String toText() const;

private:
    union Value
    {
        int64_t i64;        // first, so that zero-initialising clears all 8 bytes
        int32_t i32;
        bool b;
        float f32;
        double f64;
    };

    char type = 'N';
    Value value { };
    String text;
    MemoryBlock blob;

    void copyFrom (const OSCArgument& other);
};

} // namespace olv
