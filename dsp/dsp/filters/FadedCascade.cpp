/*
 * Keeps two cascades at the same section count and the pending list at six floats per section, so
 * that a published change fits whichever cascade is idle. OSC input may change the count: it
 * resizes first, then publishes the sections as a gradual change. Both OSC directions use five
 * numbers per section, while the hand-over between threads uses six.
 */
#include "dsp/dsp/filters/FadedCascade.h"

#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"

namespace olv
{
namespace
{
const Crossfade::Type kLinear = Crossfade::linear;
} // namespace

// The base starts with one section and six floats; setNumSections then brings the filters and the
// list to the requested count together.
FadedCascade::FadedCascade (unsigned numSections) : FadedFilters<CascadeIPP> (&kLinear, 6, 1u)
{
    setNumSections (numSections);
}

void FadedCascade::setNumSections (unsigned n)
{
    ScopedEngineLock lock (*this);
    filterA.setNumSections (n);
    filterB.setNumSections (n);
    // Two sections need 12 floats. Publishing copies exactly the pending length, so a stale length
    // would read past a shorter array or leave sections out.
    if (6 * static_cast<size_t> (n) != getPendingLength())
        setPendingLength (6 * static_cast<size_t> (n));
}

bool FadedCascade::setCoefficients (const Vector<BiquadCoefficients*>& sections, bool immediate)
{
    const unsigned n = getNumSections();
    if (n == 0)
        return true;
    if (sections.size() < n)
        return false;
    const BiquadCoefficients::Layout layout = BiquadCoefficients::sixPerSection;
    // The whole list is converted, but only the pending length is published: with two sections
    // here and three in the list, 12 of the 18 floats are used.
    const Vector<float> list = sections.toFloatList (&layout);
    FadedFilters<CascadeIPP>::setCoefficients (list.data(), immediate);
    return true;
}

bool FadedCascade::processOscMessage (const OSCMessage& message, int& origin)
{
    if (processBaseOscMessage (message, origin))
        return true;
    if (message.matchesPrefix ("/cascades"))
    {
        const BiquadCoefficients::Layout layout = BiquadCoefficients::fivePerSection;
        Vector<BiquadCoefficients*> received;
        if (received.setFromOscMessage (message, &layout) == 0)
            return false;
        // The resize must come before the publication, which would otherwise refuse a shorter list
        // and cut a longer one.
        if (received.getNumSections() != getNumSections())
            setNumSections (received.getNumSections());
        setCoefficients (received, false);
        return true;
    }
    if (message.matchesWithType ("/mute", 'b'))
    {
        mute.store (message[0].getBool(), std::memory_order_relaxed);
        return true;
    }
    if (message.matchesWithType ("/bypass", 'b'))
    {
        bypassed.store (message[0].getBool(), std::memory_order_relaxed);
        return true;
    }
    return false;
}

OSCBundle FadedCascade::getState() const
{
    OSCBundle bundle;
    bundle.addBundle (getDspState());
    const BiquadCoefficients::Layout layout = BiquadCoefficients::fivePerSection;
    OSCMessage message ("/cascades");
    // While fading from A to B this reports B, the target. A published change that no block has
    // taken yet is not included.
    message.addFloats (getActiveOrIncomingFilter().getSections().toFloatList (&layout));
    bundle.addMessage (message);
    return bundle;
}

} // namespace olv
