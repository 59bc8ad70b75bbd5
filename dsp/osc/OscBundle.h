#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"
#include "dsp/osc/OscMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace olv
{

/** An OSC bundle: elements in order (each a message or a nested bundle) and
    an unsigned 64-bit time tag, 1 meaning "immediately". The library copies
    the time tag and never interprets it. Copies are deep; moves never
    allocate. Thread: one at a time. */
class OSCBundle
{
public:
    /** One element: a message or a nested bundle, owned. */
    class Element
    {
    public:
        /** An element holding nothing (only as a placeholder of a resize). */
        Element() noexcept = default;
        /** An element holding a copy of the message. */
        explicit Element (const OSCMessage& message);
        explicit Element (OSCMessage&& message);
        /** An element holding a copy of the bundle. */
        explicit Element (const OSCBundle& bundle);
        explicit Element (OSCBundle&& bundle);

        /** Deep copies. */
        Element (const Element& other);
        Element& operator= (const Element& other);
        Element (Element&&) noexcept = default;
        Element& operator= (Element&&) noexcept = default;
        ~Element();

        /** True when the element holds a message. */
        bool isMessage() const noexcept             { return message != nullptr; }
        /** True when the element holds a nested bundle. */
        bool isBundle() const noexcept              { return bundle != nullptr; }

        /** The message. Throws olv::Exception "Access error in OSC bundle
            element." when the element holds a bundle. */
        const OSCMessage& getMessage() const;
        /** The nested bundle. Throws olv::Exception "Access error in OSC
            bundle element." when the element holds a message. */
        const OSCBundle& getBundle() const;

    private:
        std::unique_ptr<OSCMessage> message;
        std::unique_ptr<OSCBundle> bundle;
    };

    //==============================================================================
    /** Empty, time tag 1. */
    OSCBundle() noexcept = default;

    /** Time tag 1, one element holding a copy of the message. */
    explicit OSCBundle (const OSCMessage& message);

    OSCBundle (const OSCBundle&) = default;
    OSCBundle& operator= (const OSCBundle&) = default;
    OSCBundle (OSCBundle&&) noexcept = default;
    OSCBundle& operator= (OSCBundle&&) noexcept = default;
    ~OSCBundle() = default;

    //==============================================================================
    /** The elements in order. */
    const Vector<Element>& getElements() const noexcept   { return elements; }
    /** The number of elements. */
    size_t size() const noexcept                           { return elements.size(); }
    /** True when there is no element. */
    bool isEmpty() const noexcept                          { return elements.empty(); }
    /** Element i (no range check). */
    const Element& operator[] (size_t i) const noexcept    { return elements[i]; }

    /** The time tag. */
    uint64_t getTimeTag() const noexcept                   { return timeTag; }
    /** Sets the time tag. */
    void setTimeTag (uint64_t t) noexcept                  { timeTag = t; }

    /** True when some element is a nested bundle. */
    bool hasNestedBundles() const noexcept;

    //==============================================================================
    /** Appends a copy of the message as one element. */
    void addMessage (const OSCMessage& message);
    void addMessage (OSCMessage&& message);
    /** Appends a message with that address and four 'f' arguments. */
    void addMessage (const OscPatternAddress& address, float a, float b, float c, float d);
    /** Appends a message with that address and one 's' argument. */
    void addMessage (const OscPatternAddress& address, const String& text);
    void addMessage (const OscPatternAddress& address, const char* text);
    /** Appends a message with that address and one 'i' argument. */
    void addMessage (const OscPatternAddress& address, int32_t value);
    /** Appends a message with that address and one 'f' argument. */
    void addMessage (const OscPatternAddress& address, float value);
    /** Appends a message with that address and one 'T' or 'F' argument. */
    void addMessage (const OscPatternAddress& address, bool value);

    /** Appends an element (the packet reader builds bundles with it). */
    void addElement (Element&& element);

    /** Appends a deep copy of the bundle (its time tag kept) as one nested
        element. */
    void addBundle (const OSCBundle& bundle);
    void addBundle (OSCBundle&& bundle);

    /** Like addBundle, but a bundle holding nested bundles is flattened
        first (so its time tag becomes 1). */
    void addBundleFlattened (const OSCBundle& bundle);

    /** Appends deep copies of every element of the other bundle, in order;
        this bundle's time tag is unchanged. */
    void addElementsOf (const OSCBundle& bundle);

    /** Deletes every element; the time tag is unchanged. */
    void clear() noexcept;

    //==============================================================================
    /** Without nested bundles, a plain copy (same time tag). Otherwise a new
        bundle with time tag 1 holding, in order, every message of this
        bundle and of its nested bundles (recursively). */
    OSCBundle flattened() const;

    /** A copy (same time tags) in which every message, nested ones included,
        lost its first n address parts. */
    OSCBundle withoutFirstAddressParts (size_t n) const;

    /** A copy (same time tags) in which every message, nested ones included,
        whose address begins with the handler address (matchesPrefix) lost
        its first address part. */
    OSCBundle withoutAddressPrefix (const OscAddress& handlerAddress) const;

    //==============================================================================
    /** One text per element: a message's text, or a nested bundle's texts
        joined with line feeds (recursively). */
    std::vector<String> toTextLines() const;

    /** toTextLines joined with the separator (none after the last). */
    String toText (const String& separator) const;

private:
    Vector<Element> elements;
    uint64_t timeTag = 1;

    void appendFlattenedTo (OSCBundle& result) const;
};

} // namespace olv
