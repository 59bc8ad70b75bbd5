/*
 * Builds, copies, flattens, readdresses and prints a tree of OSC messages. Each element owns a
 * message or a nested bundle on the heap, and copying an element copies what it owns, so two
 * bundles never share content through a copy. The typed addMessage overloads build a complete
 * message first and then move it in, which leaves the bundle untouched if building throws. The
 * transforming methods return a new bundle; of these, flattening walks with its own stack, while
 * readdressing and printing recurse once per nesting level.
 */
#include "dsp/osc/OscBundle.h"

#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

namespace olv
{

// A growing std::vector moves its items only if their move cannot throw and otherwise copies them
// when it can; for bundles that would mean duplicating whole trees.
static_assert (std::is_nothrow_move_constructible<OSCBundle>::value, "bundles move without throwing");
static_assert (std::is_nothrow_move_assignable<OSCBundle>::value, "bundles move without throwing");

//==============================================================================
OSCBundle::Element::Element (const OSCMessage& m)  : message (std::make_unique<OSCMessage> (m)) {}
OSCBundle::Element::Element (OSCMessage&& m)       : message (std::make_unique<OSCMessage> (std::move (m))) {}
OSCBundle::Element::Element (const OSCBundle& b)   : bundle (std::make_unique<OSCBundle> (b)) {}
OSCBundle::Element::Element (OSCBundle&& b)        : bundle (std::make_unique<OSCBundle> (std::move (b))) {}

OSCBundle::Element::Element (const Element& other)
{
    if (other.message != nullptr)
        message = std::make_unique<OSCMessage> (*other.message);

    if (other.bundle != nullptr)
        bundle = std::make_unique<OSCBundle> (*other.bundle);
}

OSCBundle::Element& OSCBundle::Element::operator= (const Element& other)
{
    if (this != &other)
    {
        // The copy is finished before anything here is replaced, so a failed allocation leaves
        // this element as it was, and the source may even lie inside the bundle this element owns.
        Element copy (other);
        *this = std::move (copy);
    }

    return *this;
}

OSCBundle::Element::~Element() = default;

const OSCMessage& OSCBundle::Element::getMessage() const
{
    // Also reached for an element whose message was moved away, not just for one that holds a
    // bundle.
    if (message == nullptr)
        OLV_THROW ("Access error in OSC bundle element.");

    return *message;
}

const OSCBundle& OSCBundle::Element::getBundle() const
{
    if (bundle == nullptr)
        OLV_THROW ("Access error in OSC bundle element.");

    return *bundle;
}

//==============================================================================
OSCBundle::OSCBundle (const OSCMessage& m)
{
    addMessage (m);
}

bool OSCBundle::hasNestedBundles() const noexcept
{
    // Looking at the direct elements is enough, because deeper nesting has to start in one of
    // them. An empty nested bundle counts too.
    for (const auto& e : elements)
        if (e.isBundle())
            return true;

    return false;
}

void OSCBundle::addMessage (const OSCMessage& m)  { elements.push_back (Element (m)); }
void OSCBundle::addMessage (OSCMessage&& m)       { elements.push_back (Element (std::move (m))); }

void OSCBundle::addMessage (const OscPatternAddress& address, float a, float b, float c, float d)
{
    OSCMessage m (address);
    m.addFloat (a);
    m.addFloat (b);
    m.addFloat (c);
    m.addFloat (d);
    addMessage (std::move (m));
}

void OSCBundle::addMessage (const OscPatternAddress& address, const String& text)
{
    OSCMessage m (address);
    m.addString (text);
    addMessage (std::move (m));
}

void OSCBundle::addMessage (const OscPatternAddress& address, const char* text)
{
    // The explicit String picks the text overload; passing the pointer on would call this same
    // method without end. Without this overload a string literal would convert to bool and be sent
    // as true.
    addMessage (address, String (text != nullptr ? text : ""));
}

void OSCBundle::addMessage (const OscPatternAddress& address, int32_t value)
{
    OSCMessage m (address);
    m.addInt (value);
    addMessage (std::move (m));
}

void OSCBundle::addMessage (const OscPatternAddress& address, float value)
{
    OSCMessage m (address);
    m.addFloat (value);
    addMessage (std::move (m));
}

void OSCBundle::addMessage (const OscPatternAddress& address, bool value)
{
    OSCMessage m (address);
    m.addBool (value);
    addMessage (std::move (m));
}

void OSCBundle::addElement (Element&& e)       { elements.push_back (std::move (e)); }

void OSCBundle::addBundle (const OSCBundle& b)   { elements.push_back (Element (b)); }
void OSCBundle::addBundle (OSCBundle&& b)        { elements.push_back (Element (std::move (b))); }

void OSCBundle::addBundleFlattened (const OSCBundle& b)
{
    if (b.hasNestedBundles())
        addBundle (b.flattened());
    else
        addBundle (b);
}

void OSCBundle::addElementsOf (const OSCBundle& b)
{
    // Appending to the vector while iterating over it would invalidate the iterators, so a bundle
    // added to itself is copied first: [A, B] becomes [A, B, A, B].
    if (&b == this)
    {
        const OSCBundle copy (b);
        addElementsOf (copy);
        return;
    }

    for (const auto& e : b.elements)
        elements.push_back (e);
}

void OSCBundle::clear() noexcept
{
    elements.clear();
}

//==============================================================================
void OSCBundle::appendFlattenedTo (OSCBundle& result) const
{
    // Depth-first walk with an explicit stack, so that deep nesting costs no
    // call depth.
    struct Position { const OSCBundle* bundle; size_t index; };
    // The result must lie outside the walked tree, or the walk would keep meeting its own output.
    // [A, [B, [C]], D] is appended as A, B, C, D.
    std::vector<Position> stack { { this, 0 } };

    while (! stack.empty())
    {
        auto& top = stack.back();

        if (top.index >= top.bundle->elements.size())
        {
            stack.pop_back();
            continue;
        }

        // The index advances before a nested bundle is pushed, so the walk resumes behind it. The
        // push may reallocate the stack and leave top dangling, hence top is not used after it; e
        // stays valid because it refers to the bundle's own elements.
        const auto& e = top.bundle->elements[top.index++];

        if (e.isMessage())
            result.addMessage (e.getMessage());
        else if (e.isBundle())
            stack.push_back ({ &e.getBundle(), 0 });
    }
}

OSCBundle OSCBundle::flattened() const
{
    if (! hasNestedBundles())
        return *this;

    OSCBundle result;
    appendFlattenedTo (result);
    return result;
}

OSCBundle OSCBundle::withoutFirstAddressParts (size_t n) const
{
    OSCBundle result;
    result.timeTag = timeTag;

    for (const auto& e : elements)
    {
        // Each nested bundle goes through the same call, so it keeps its own time tag and its
        // place in the order.
        if (e.isMessage())
            result.addMessage (e.getMessage().withoutFirstAddressParts (n));
        else if (e.isBundle())
            result.addBundle (e.getBundle().withoutFirstAddressParts (n));
    }

    return result;
}

OSCBundle OSCBundle::withoutAddressPrefix (const OscAddress& handlerAddress) const
{
    OSCBundle result;
    result.timeTag = timeTag;

    for (const auto& e : elements)
    {
        if (e.isMessage())
        {
            const auto& m = e.getMessage();

            // With the handler "/synth", a message to "/synth/gain" loses its first part, while
            // one to "/fx/gain" is copied unchanged.
            if (m.getAddress().matchesPrefix (handlerAddress))
                result.addMessage (m.withoutFirstAddressParts (1));
            else
                result.addMessage (m);
        }
        else if (e.isBundle())
        {
            result.addBundle (e.getBundle().withoutAddressPrefix (handlerAddress));
        }
    }

    return result;
}

//==============================================================================
std::vector<String> OSCBundle::toTextLines() const
{
    std::vector<String> lines;
    lines.reserve (elements.size());

    for (const auto& e : elements)
    {
        // A nested bundle becomes one entry, itself joined with line breaks whatever separator
        // toText was given: [A, [B, C]] with ", " gives "A, B", a line break and "C".
        if (e.isMessage())
            lines.push_back (e.getMessage().toText());
        else if (e.isBundle())
            lines.push_back (e.getBundle().toText (StringHelper::newLine()));
    }

    return lines;
}

String OSCBundle::toText (const String& separator) const
{
    return StringHelper::join (toTextLines(), separator);
}

} // namespace olv
