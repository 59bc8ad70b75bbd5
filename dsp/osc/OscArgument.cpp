/*
 * Stores one OSC value as a tag plus the field that the tag selects, and reads, classifies or
 * prints it by switching on that tag. The constructors and the two factories set tag and field
 * together; copies go through copyFrom, while moves hand over the text and blob. The readers do
 * not fail on a tag they cannot serve but return a neutral value, so a zero, false or empty result
 * does not prove what the tag is.
 */
#include "dsp/osc/OscArgument.h"

#include "dsp/text/StringHelper.h"

namespace olv
{

OSCArgument::OSCArgument (int32_t v) noexcept  : type ('i') { value.i32 = v; }
OSCArgument::OSCArgument (int64_t v) noexcept  : type ('h') { value.i64 = v; }
OSCArgument::OSCArgument (float v) noexcept    : type ('f') { value.f32 = v; }
OSCArgument::OSCArgument (double v) noexcept   : type ('d') { value.f64 = v; }
OSCArgument::OSCArgument (const String& t)     : type ('s'), text (t) {}
// A null pointer gives an 's' argument with an empty text, not a nil one.
OSCArgument::OSCArgument (const char* t)       : type ('s'), text (t != nullptr ? t : "") {}
OSCArgument::OSCArgument (const MemoryBlock& b) : type ('b'), blob (b) {}

OSCArgument OSCArgument::fromBool (bool v) noexcept
{
    OSCArgument a;
    a.type = v ? 'T' : 'F';
    a.value.b = v;
    return a;
}

OSCArgument OSCArgument::fromDatalessTag (char tag) noexcept
{
    // Both bool tags go through fromBool so that value.b agrees with the tag; getBool and toText
    // read value.b, not the tag.
    if (tag == 'T' || tag == 'F')
        return fromBool (tag == 'T');

    OSCArgument a;
    a.type = (tag == 'I') ? 'I' : 'N';
    return a;
}

OSCArgument::OSCArgument (const OSCArgument& other)
{
    copyFrom (other);
}

OSCArgument::OSCArgument (OSCArgument&& other) noexcept
    : type (other.type), value (other.value), text (std::move (other.text)), blob (std::move (other.blob))
{
}

OSCArgument& OSCArgument::operator= (const OSCArgument& other)
{
    if (this != &other)
        copyFrom (other);

    return *this;
}

OSCArgument& OSCArgument::operator= (OSCArgument&& other) noexcept
{
    if (this != &other)
    {
        type = other.type;
        value = other.value;
        text = std::move (other.text);
        blob = std::move (other.blob);
    }

    return *this;
}

void OSCArgument::copyFrom (const OSCArgument& other)
{
    type = other.type;

    switch (type)
    {
        case 'T':
        case 'F': value.b = (type == 'T'); break;
        case 'b': blob = other.blob; break;
        case 'd':
        // A 64-bit float is copied as the bits of i64, and a 32-bit float below as those of i32,
        // so one assignment per width serves both tags.
        case 'h': value.i64 = other.value.i64; break;
        case 'f':
        case 'i': value.i32 = other.value.i32; break;
        case 's': text = other.text; break;
        default:  break;
    }
}

const String& OSCArgument::getString() const noexcept
{
    // Copy assignment leaves the old text in place when the new tag is not 's': "abc" overwritten
    // by a copy of the integer 5 still holds "abc" here, so the tag has to decide.
    return type == 's' ? text : StringHelper::emptyString();
}

bool OSCArgument::getBool() const noexcept
{
    switch (type)
    {
        case 'T':
        case 'F': return value.b;
        case 'i': return value.i32 == 1;
        case 'h': return value.i64 == 1;
        default:  return false;
    }
}

float OSCArgument::getFloat() const noexcept
{
    switch (type)
    {
        case 'f': return value.f32;
        case 'd': return static_cast<float> (value.f64);
        // Integers that need more than 24 bits are rounded: 16777217 becomes 16777216.0f.
        case 'i': return static_cast<float> (value.i32);
        case 'h': return static_cast<float> (value.i64);
        default:  return 0.0f;
    }
}

uint32_t OSCArgument::getUnsigned() const noexcept
{
    switch (type)
    {
        case 'i': return value.i32 < 0 ? 0u : static_cast<uint32_t> (value.i32);
        // The upper half is dropped, not clamped: 4294967301 (2^32 + 5) gives 5.
        case 'h': return value.i64 < 0 ? 0u : static_cast<uint32_t> (static_cast<uint64_t> (value.i64) & 0xffffffffu);
        default:  return 0u;
    }
}

bool OSCArgument::matchesKind (char kind) const noexcept
{
    switch (kind)
    {
        // The kind letter 'b' asks for a bool, whereas the tag 'b' is a byte block; a block
        // matches no kind at all.
        case 'b': return type == 'T' || type == 'F' || type == 'i' || type == 'h';
        case 'd': return type == 'd';
        case 'f': return type == 'f';
        case 'i':
        case 'l': return type == 'i' || type == 'h';
        case 'n': return type == 'f' || type == 'i' || type == 'h' || type == 'd';
        case 's': return type == 's';
        case 'u': return (type == 'i' && value.i32 >= 0) || (type == 'h' && value.i64 >= 0);
        default:  return false;
    }
}

String OSCArgument::toText() const
{
    switch (type)
    {
        case 'T':
        case 'F': return value.b ? "1" : "0";
        case 'i': return StringHelper::toString (static_cast<int> (value.i32));
        case 'h': return StringHelper::toString (static_cast<long long> (value.i64));
        case 'f': return StringHelper::toString (value.f32, 0);
        case 'd': return StringHelper::toString (value.f64, 0);
        case 's':
        {
            String result;
            // Room for the text and its two quotes; each line feed adds one more character. The
            // text it's comes out as 'it s'.
            result.reserve (text.size() + 2);
            result.push_back ('\'');

            for (char c : text)
            {
                if (c == '\'')
                    result.push_back (' ');
                else if (c == '\n')
                    result.append ("\\n");
                else
                    result.push_back (c);
            }

            result.push_back ('\'');
            return result;
        }
        default:
            return String();
    }
}

} // namespace olv
