#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"
#include "dsp/osc/OscAddress.h"
#include "dsp/osc/OscArgument.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace olv
{

/** An OSC message: an address pattern and typed arguments in order.
    Copies are deep; moves never allocate. Thread: one at a time. */
class OSCMessage
{
public:
    /** The root-less message: no parts, no arguments. */
    OSCMessage() = default;

    /** A message with that address and no arguments. */
    OSCMessage (const OscPatternAddress& address);
    OSCMessage (const char* address);
    OSCMessage (const String& address);

    OSCMessage (const OSCMessage&) = default;
    OSCMessage& operator= (const OSCMessage&) = default;
    OSCMessage (OSCMessage&&) noexcept = default;
    OSCMessage& operator= (OSCMessage&&) noexcept = default;
    ~OSCMessage() = default;

    //==============================================================================
    /** The address. */
    const OscPatternAddress& getAddress() const noexcept      { return address; }

    /** A copy of the address's full text. */
    String getAddressText() const                             { return address.getText(); }

    /** The number of address parts. */
    size_t getNumAddressParts() const noexcept                { return address.getNumParts(); }

    /** The arguments in order. */
    const Vector<OSCArgument>& getArguments() const noexcept  { return arguments; }

    /** The number of arguments. */
    size_t getNumArguments() const noexcept                   { return arguments.size(); }

    /** Argument i (no range check). */
    const OSCArgument& operator[] (size_t i) const noexcept   { return arguments[i]; }

    //==============================================================================
    /** Appends one argument. */
    void addArgument (const OSCArgument& argument);
    void addArgument (OSCArgument&& argument);

    /** Appends one 'i' argument. */
    void addInt (int32_t value);
    /** Appends one 'f' argument. */
    void addFloat (float value);
    /** Appends one 's' argument. */
    void addString (const String& value);
    /** Appends 'T' for true, 'F' for false. */
    void addBool (bool value);
    /** Appends one 'f' argument per value (converted to float). */
    void addFloats (const std::vector<double>& values);
    void addFloats (const Vector<float>& values);

    //==============================================================================
    /** The argument tags in order. */
    Vector<char> getTypeTags() const;

    /** One float per argument when every argument is 'd', 'f', 'h' or 'i';
        empty as soon as one has another tag (and for no argument). */
    Vector<float> getFloatArguments() const;

    /** Exactly one argument, matching the kind letter (OSCArgument). */
    bool hasSingleArgument (char kind) const noexcept;

    /** With exact, as many arguments as letters, else at least as many; each
        of the first arguments matching its letter. */
    bool matchesSignature (std::string_view letters, bool exact) const noexcept;

    /** hasSingleArgument (kind) and a full address match (matches). */
    bool matchesWithType (std::string_view handlerAddress, char kind) const;

    //==============================================================================
    /** Full match of the address against a handler address text (through
        this thread's address cache). Throws for a handler text with
        forbidden characters. */
    bool matches (std::string_view handlerAddress) const;

    /** Prefix match of the address against a handler address text (through
        this thread's address cache). */
    bool matchesPrefix (std::string_view handlerAddress) const;

    /** A copy whose address lost its first n parts. */
    OSCMessage withoutFirstAddressParts (size_t n) const;

    /** A copy whose address is the handler address's text immediately
        followed by this address's text: "/reverb" and "/tr0" give
        "/reverb/tr0"; "/" and "/tr0" give "//tr0". */
    OSCMessage withAddressPrefix (const OscAddress& handlerAddress) const;

    //==============================================================================
    /** The address text, one space, then the arguments' texts separated by
        spaces ("/a 1 0.5 'x'"); a message without arguments reads "/a ". */
    String toText() const;

    /** The arguments' texts, each followed by one space, trailing white space
        removed. */
    String argumentsToText() const;

    /** Parses one line: the first token is the address, each further token
        (split at spaces, single-quoted sections kept whole) becomes, in this
        order of tests: an integer ('i', saturated to 32 bits), "true" or
        "false" in any case ('T' / 'F'), a number ('f'), a quoted text ('s'
        without its quotes), or else the token itself ('s').
        Throws olv::Exception "invalid OSC message" for a blank line, and the
        address error for a bad address. */
    static OSCMessage fromText (const String& line);

private:
    OscPatternAddress address;
    Vector<OSCArgument> arguments;
};

} // namespace olv
