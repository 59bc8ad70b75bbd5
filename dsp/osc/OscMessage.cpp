/*
 * Builds OSC messages, tests them against handler addresses and converts them to and from text.
 * The add methods append to one argument list, which the type and signature queries read in order.
 * Address tests hand the handler text to getCachedOscAddress and let the message's own pattern do
 * the comparing. Methods that change an address work on a copy and leave the message itself alone.
 */
#include "dsp/osc/OscMessage.h"

#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <cmath>
#include <limits>

namespace olv
{

static_assert (std::is_nothrow_move_constructible<OSCMessage>::value, "messages move without throwing");
static_assert (std::is_nothrow_move_assignable<OSCMessage>::value, "messages move without throwing");

OSCMessage::OSCMessage (const OscPatternAddress& a) : address (a) {}
OSCMessage::OSCMessage (const char* a)              : address (a) {}
OSCMessage::OSCMessage (const String& a)            : address (a) {}

//==============================================================================
void OSCMessage::addArgument (const OSCArgument& a)  { arguments.push_back (a); }
void OSCMessage::addArgument (OSCArgument&& a)       { arguments.push_back (std::move (a)); }
void OSCMessage::addInt (int32_t v)                  { arguments.push_back (OSCArgument (v)); }
void OSCMessage::addFloat (float v)                  { arguments.push_back (OSCArgument (v)); }
void OSCMessage::addString (const String& v)         { arguments.push_back (OSCArgument (v)); }
void OSCMessage::addBool (bool v)                    { arguments.push_back (OSCArgument::fromBool (v)); }

// Grows the list once, then overwrites the new default-constructed slots. Each double is narrowed
// to float, so digits beyond float precision are lost.
void OSCMessage::addFloats (const std::vector<double>& values)
{
    if (values.empty())
        return;

    // Must be read before resize: with 2 arguments present and 3 values, the new ones land in
    // slots 2 to 4.
    const auto start = arguments.size();
    arguments.resize (start + values.size());

    for (size_t i = 0; i < values.size(); ++i)
        arguments[start + i] = OSCArgument (static_cast<float> (values[i]));
}

void OSCMessage::addFloats (const Vector<float>& values)
{
    if (values.empty())
        return;

    const auto start = arguments.size();
    arguments.resize (start + values.size());

    for (size_t i = 0; i < values.size(); ++i)
        arguments[start + i] = OSCArgument (values[i]);
}

//==============================================================================
Vector<char> OSCMessage::getTypeTags() const
{
    Vector<char> tags (arguments.size());

    for (size_t i = 0; i < arguments.size(); ++i)
        tags[i] = arguments[i].getType();

    return tags;
}

// Works in two passes so that getFloat is called only once every tag is known to be numeric. Tags
// 'i' and 'f' give two floats, while 'i' and 's' give an empty result, as 'T' or 'F' would.
Vector<float> OSCMessage::getFloatArguments() const
{
    for (const auto& a : arguments)
    {
        const char t = a.getType();

        if (t != 'd' && t != 'f' && t != 'h' && t != 'i')
            return {};
    }

    Vector<float> values (arguments.size());

    for (size_t i = 0; i < arguments.size(); ++i)
        values[i] = arguments[i].getFloat();

    return values;
}

bool OSCMessage::hasSingleArgument (char kind) const noexcept
{
    return arguments.size() == 1 && arguments[0].matchesKind (kind);
}

bool OSCMessage::matchesSignature (std::string_view letters, bool exact) const noexcept
{
    // This also keeps the loop below within the list. Two arguments against one letter fail with
    // exact, but go on to the letter test without it; an empty letters text accepts any message
    // when exact is false.
    if (exact ? arguments.size() != letters.size() : arguments.size() < letters.size())
        return false;

    for (size_t i = 0; i < letters.size(); ++i)
        if (! arguments[i].matchesKind (letters[i]))
            return false;

    return true;
}

bool OSCMessage::matchesWithType (std::string_view handlerAddress, char kind) const
{
    // The argument test runs first, so a message of the wrong kind never reaches the address
    // lookup, nor its exception for a bad handler text.
    return hasSingleArgument (kind) && matches (handlerAddress);
}

//==============================================================================
bool OSCMessage::matches (std::string_view handlerAddress) const
{
    return address.matches (getCachedOscAddress (handlerAddress));
}

bool OSCMessage::matchesPrefix (std::string_view handlerAddress) const
{
    return address.matchesPrefix (getCachedOscAddress (handlerAddress));
}

OSCMessage OSCMessage::withoutFirstAddressParts (size_t n) const
{
    OSCMessage copy (*this);
    copy.address.removeFirstParts (n);
    return copy;
}

OSCMessage OSCMessage::withAddressPrefix (const OscAddress& handlerAddress) const
{
    OSCMessage copy;
    copy.address = OscPatternAddress (handlerAddress.getText() + address.getText());
    copy.arguments = arguments;
    return copy;
}

//==============================================================================
String OSCMessage::argumentsToText() const
{
    String result;

    for (const auto& a : arguments)
    {
        result += a.toText();
        result += ' ';
    }

    StringHelper::trimEnd (result);
    return result;
}

String OSCMessage::toText() const
{
    return address.getText() + " " + argumentsToText();
}

OSCMessage OSCMessage::fromText (const String& line)
{
    const auto tokens = StringHelper::splitQuoted (line, '\'');

    // Also guarantees that tokens[0] exists below.
    if (! StringHelper::anyHasNonSpace (tokens))
        OLV_THROW ("invalid OSC message");

    OSCMessage message { OscPatternAddress (tokens[0]) };

    for (size_t i = 1; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];
        const auto lower = StringHelper::toLowerCase (token);

        if (StringHelper::isInteger (token))
        {
            const double v = StringHelper::toDouble (token);
            int32_t n;

            // A double represents every 32-bit integer exactly, and the limits are tested before
            // the cast because converting an out-of-range double to int32_t is undefined. So
            // 3000000000 becomes 2147483647.
            if (v >= 2147483647.0)
                n = std::numeric_limits<int32_t>::max();
            else if (v <= -2147483648.0)
                n = std::numeric_limits<int32_t>::min();
            else
                n = static_cast<int32_t> (v);

            message.addInt (n);
        }
        else if (lower == "true" || lower == "false")
        {
            message.addBool (StringHelper::toBool (token));
        }
        else if (StringHelper::isNumber (token))
        {
            message.addFloat (static_cast<float> (StringHelper::toDouble (token)));
        }
        else if (StringHelper::isQuoted (token))
        {
            // Quoting keeps a numeric-looking text a string: '5' arrives as the text 5, while a
            // bare 5 was taken as an integer above.
            message.addString (StringHelper::unquotedCopy (token));
        }
        else
        {
            message.addString (token);
        }
    }

    return message;
}

} // namespace olv
