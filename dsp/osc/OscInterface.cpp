/*
 * Routes OSC messages to the virtual handler processOscMessage and answers the generic addresses.
 * Posted messages collect in pending under the lock; flushPendingOsc takes them out, and
 * deliverOscBundle hands them over one by one after takePendingBundle has released it. The posted
 * flag lets the non-blocking path skip the lock when nothing waits. During delivery, a refused
 * message is reported by refuseWithError or, failing that, by deliverOscBundle.
 */
#include "dsp/osc/OscInterface.h"

namespace olv
{
namespace
{
/** Set by refuseWithError while a handler runs on this thread, so that the
    delivery does not post a second text for the same message. */
thread_local bool refusalPosted = false;
} // namespace

OscInterface::OscInterface() = default;
OscInterface::~OscInterface() = default;

//==============================================================================
bool OscInterface::processOscMessage (const OSCMessage&, int&)
{
    return false;
}

OSCBundle OscInterface::getState() const
{
    return {};
}

OscDocumentation OscInterface::getOscDocumentation() const
{
    OscDocumentation doc;
    doc.add ("/post/version", "", "prints the object version in the Max window");
    doc.add ("/dump", "", "send the current state of the object through the dump outlet");
    doc.add ("/preset/load", "[string]", "loads a preset from file (.txt, .xml, .osc)");
    doc.add ("/preset/export", "[string]", "exports a preset to file (.txt, .xml, .osc, .json)");
    return doc;
}

bool OscInterface::refuseWithError (const String& text)
{
    postError (text);
    refusalPosted = true;
    return false;
}

void OscInterface::willLoadPreset() {}
void OscInterface::didLoadPreset() {}

//==============================================================================
bool OscInterface::processGenericOscMessage (const OSCMessage& message, int& origin)
{
    const bool noArgument = message.getNumArguments() == 0;
    // The count is tested first, so message[0] is not touched when there are no arguments.
    const bool singleText = message.getNumArguments() == 1 && message[0].getType() == 's';

    if (message.matchesPrefix ("/preset"))
    {
        if (singleText && message.matches ("/preset/export"))
        {
            if (isLoadingPreset())
                return false;

            return exportPreset (toAbsolutePath (message[0].getString()));
        }

        if (singleText && message.matches ("/preset/load"))
        {
            if (isLoadingPreset())
                return false;

            return loadPreset (toAbsolutePath (message[0].getString()), origin);
        }

        return false;
    }

    if (message.matchesPrefix ("/post"))
    {
        if (noArgument && message.matches ("/post/state"))
        {
            postLines (getState().flattened().toTextLines());
            return true;
        }

        if (noArgument && message.matches ("/post/doc"))
        {
            postLines (getOscDocumentation().toTextLines (false));
            return true;
        }

        return noArgument && message.matches ("/post/version");
    }

    // A plain "/set" is left out because removing its one part would leave no address.
    // "/set/preset/load" reaches the handler as "/preset/load".
    if (message.matchesPrefix ("/set") && message.getNumAddressParts() > 1)
    {
        int resent = 1;
        return processOscMessage (message.withoutFirstAddressParts (1), resent);
    }

    return false;
}

bool OscInterface::deliverOscBundle (const OSCBundle& bundle, int origin)
{
    bool allHandled = true;

    for (const auto& element : bundle.getElements())
    {
        if (element.isBundle())
        {
            if (! deliverOscBundle (element.getBundle(), origin))
                allHandled = false;
        }
        else if (element.isMessage())
        {
            // A fresh copy for each message: the handler gets a reference, and a change it makes
            // must not reach the next message.
            int o = origin;
            const auto& message = element.getMessage();

            refusalPosted = false;
            if (! processOscMessage (message, o))
            {
                if (! refusalPosted)
                    postError (message.toText());
                allHandled = false;
            }
            // A handler may itself deliver a bundle on this thread. Clearing the flag here keeps a
            // refusal inside that delivery from suppressing the outer message's own error text.
            refusalPosted = false;
        }
    }

    return allHandled;
}

//==============================================================================
OSCBundle OscInterface::takePendingBundle (bool move, bool blocking)
{
    std::unique_lock<std::recursive_mutex> guard (lock, std::defer_lock);

    if (blocking)
        guard.lock();
    else if (! guard.try_lock())
        return {};

    if (! move)
        return pending;

    OSCBundle taken (std::move (pending));
    // Moving copies the integer time tag without resetting it, so a new bundle is needed to bring
    // back tag 1 along with an empty list.
    pending = OSCBundle();
    // Cleared while the lock is held, so a post cannot slip in between the move and this store and
    // have its flag erased.
    posted.store (false, std::memory_order_release);
    return taken;
}

bool OscInterface::flushPendingOsc (int origin, bool blocking)
{
    if (! blocking && ! posted.load (std::memory_order_acquire))
        return true; // what an empty bundle gives
    // With the lock busy this is empty and the call returns true, but posted stays set, so the
    // next call tries again.
    const OSCBundle taken = takePendingBundle (true, blocking);

    if (taken.isEmpty())
        return true;

    // The bundle is local by now, so a handler may post new messages without altering the list
    // being walked; they wait for the next flush.
    return deliverOscBundle (taken, origin);
}

void OscInterface::postToPendingBundle (const OSCBundle& bundle)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    pending.addElementsOf (bundle);
    posted.store (true, std::memory_order_release);
}

} // namespace olv
