#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"

#include <vector>

namespace olv
{

/** A list of listeners to which texts for the host's console are posted
    with a level: 0 a plain message, 2 an error. The notifier does not own its
    listeners; whoever registers one removes it before it goes. Texts posted
    while no listener is registered go nowhere. Thread: main. */
class MaxConsoleNotifier
{
public:
    /** Receives the posted texts. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called once per posted text; level is 0 (message) or 2 (error). */
        virtual void consoleTextPosted (MaxConsoleNotifier& source, int& level, const String& text) = 0;
    };

    MaxConsoleNotifier() = default;
    MaxConsoleNotifier (const MaxConsoleNotifier&) = delete;
    MaxConsoleNotifier& operator= (const MaxConsoleNotifier&) = delete;
    virtual ~MaxConsoleNotifier();

    /** Registers a listener; a null pointer or one already registered is
        ignored. Allocates. */
    void addListener (Listener* listener);

    /** Unregisters a listener (nothing when it is not registered). */
    void removeListener (Listener* listener);

    /** The number of registered listeners. */
    size_t getNumListeners() const noexcept       { return listeners.size(); }

    /** Every listener, in registration order, with level 0. */
    void postMessage (const String& text);

    /** Every listener, in registration order, with level 2. */
    void postError (const String& text);

    /** For each text in order, every listener with level 0. */
    void postLines (const std::vector<String>& texts);

private:
    Vector<Listener*> listeners;

    void post (int level, const String& text);
};

} // namespace olv
