/*
 * Passes console texts to registered listeners synchronously, in the order they were added. The
 * public post functions differ only in level and number of texts, and share post for the delivery.
 */
#include "dsp/osc/MaxConsoleNotifier.h"

#include <algorithm>

namespace olv
{

MaxConsoleNotifier::~MaxConsoleNotifier() = default;

void MaxConsoleNotifier::addListener (Listener* listener)
{
    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;

    listeners.push_back (listener);
}

void MaxConsoleNotifier::removeListener (Listener* listener)
{
    listeners.removeValue (listener);
}

void MaxConsoleNotifier::post (int level, const String& text)
{
    // By index: a listener may remove itself while it is called.
    for (size_t i = 0; i < listeners.size(); ++i)
    {
        // A fresh copy for each listener, since the callback takes the level by reference and may
        // change it.
        int l = level;
        listeners[i]->consoleTextPosted (*this, l, text);
    }
}

void MaxConsoleNotifier::postMessage (const String& text)  { post (0, text); }
void MaxConsoleNotifier::postError (const String& text)    { post (2, text); }

void MaxConsoleNotifier::postLines (const std::vector<String>& texts)
{
    // With listeners A and B, the texts x and y arrive as A x, B x, A y, B y.
    for (const auto& t : texts)
        post (0, t);
}

} // namespace olv
