#pragma once

#include "dsp/common/String.h"
#include "dsp/osc/MaxConsoleNotifier.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscDocumentation.h"
#include "dsp/osc/OscMessage.h"

#include <atomic>
#include <mutex>

namespace olv
{

/** The OSC message endpoint of processors and other objects.

    Messages arrive through the one virtual handler processOscMessage. A
    subclass's handler calls processGenericOscMessage first, which answers
    the addresses every endpoint has:
      "/preset/export" s, "/preset/load" s   write / apply a preset file
      "/post/state", "/post/doc"             post the state / documentation
      "/post/version"                        accepted, posts nothing
      "/set/..."                             the message again without "/set",
                                             with origin 1
    The origin is an integer handed by reference to every handler and passed
    on unchanged: 0 for messages drained from the pending bundle, 1 for those
    re-delivered by "/set"; a preset load passes on the origin it was given.

    A pending bundle, guarded by a recursive lock, carries messages to the
    audio thread: a sender appends with postToPendingBundle (blocking lock);
    the audio thread calls flushPendingOsc (origin 0, try-lock) at the start
    of each block, which moves the bundle out without allocating and delivers
    it outside the lock, leaving a busy bundle for the next block.

    While a preset file is being applied (isLoadingPreset), "/preset/load"
    and "/preset/export" are refused (false), also through "/set", so a
    preset that loads itself, or two that load each other, end with errors
    instead of recursing, and a preset cannot overwrite files.

    Preset files: ".txt" (0), ".osc" (1), ".xml" (2), ".coll" (3), by the
    extension, letter case ignored.
*/
class OscInterface : public MaxConsoleNotifier
{
public:
    /** No listener, an empty pending bundle with time tag 1, empty preset
        paths, the preset flag set. */
    OscInterface();
    ~OscInterface() override;

    //==============================================================================
    // Overridable operations

    /** Handles one message; true when it was handled. The base handles
        nothing. Thread: main, or audio through flushPendingOsc. */
    virtual bool processOscMessage (const OSCMessage& message, int& origin);

    /** The state as a bundle (the base: empty, time tag 1). */
    virtual OSCBundle getState() const;

    /** The documented addresses; the base gives "/post/version", "/dump",
        "/preset/load" and "/preset/export". */
    virtual OscDocumentation getOscDocumentation() const;

    /** Called before a preset file is applied (the base does nothing). */
    virtual void willLoadPreset();

    /** Called after a preset file was applied without exception (the base
        does nothing). */
    virtual void didLoadPreset();

    //==============================================================================
    // Messages

    /** The generic addresses (see the class comment); false when the
        message is none of them, or is refused. Main thread. */
    bool processGenericOscMessage (const OSCMessage& message, int& origin);

    /** Walks the bundle in order (nested bundles recursively), hands every
        message to processOscMessage and posts the text of each refused one
        with postError (unless its handler posted its own with
        refuseWithError); goes on after a refusal. True when every message
        was handled. */
    bool deliverOscBundle (const OSCBundle& bundle, int origin);

    /** For a handler that refuses a message with an error of its own: posts
        the text with postError, so that deliverOscBundle posts nothing more
        for that message, and returns false (the handler's result). */
    bool refuseWithError (const String& text);

    //==============================================================================
    // The pending bundle

    /** Takes the pending bundle. move: the result takes its elements and time
        tag and the pending bundle is left empty with time tag 1 (never
        allocates); otherwise a deep copy. blocking: waits for the lock;
        otherwise tries it and returns an empty bundle when it is busy,
        leaving the pending bundle for a later attempt. */
    OSCBundle takePendingBundle (bool move, bool blocking);

    /** Moves the pending bundle out (blocking or try-lock) and delivers it
        with the origin; true when there was nothing to deliver or everything
        was handled. The audio thread calls it with origin 0 and the try
        form; an empty drain allocates nothing, and the try form returns at
        once, without the lock, while nothing was posted since the bundle was
        last moved out. Handler exceptions propagate. */
    bool flushPendingOsc (int origin, bool blocking);

    /** Appends copies of the bundle's elements to the pending bundle, under
        the blocking lock. Allocates; main thread. */
    void postToPendingBundle (const OSCBundle& bundle);

    /** The recursive lock guarding the pending bundle, for a sender that
        appends under one lock of its own (the audio thread only tries it). */
    std::recursive_mutex& getPendingBundleLock() noexcept  { return lock; }

    //==============================================================================
    // Presets

    /** Applies a preset file: throws olv::exceptions::NoSuchFile when the
        path names no existing file; calls willLoadPreset; finds the type
        (throws for other extensions); records the path; reads the file and
        delivers its messages with the origin; calls didLoadPreset and
        returns the delivery result. While it runs isLoadingPreset is true,
        whatever way it ends; called during another load it returns false. */
    bool loadPreset (const String& path, int origin);

    /** Replays a saved state (a bundle from getState) in the loading state of
        a preset: isLoadingPreset is true while the bundle is delivered with
        the origin, so state rows that belong to the host's configuration are
        skipped as they are during a preset load. The delivery result. */
    bool restoreState (const OSCBundle& bundle, int origin);

    /** Writes the state to a preset file of the path's type, replacing an
        existing file; the writer's result. Throws for other extensions. */
    bool exportPreset (const String& path);

    /** 0 ".txt", 1 ".osc", 2 ".xml", 3 ".coll", letter case ignored; throws
        olv::Exception "unexpected file extension for file " and the quoted
        path otherwise. */
    static int getPresetFileType (const String& path);

    /** Reads the file with the reader of the type and delivers the bundle;
        a type outside 0 to 3 returns false without reading. */
    bool applyPresetFile (const String& path, int type, int origin);

    /** True while a preset file is being applied (loadPreset). Thread: any. */
    bool isLoadingPreset() const noexcept           { return loadingPreset.load(); }

    /** The preset flag: true from construction, set while a preset file is
        applied and cleared after it (an exception during the load leaves it
        set). */
    bool getPresetFlag() const noexcept             { return presetFlag; }

    /** The path of the last preset file loaded. */
    const String& getLastLoadedPreset() const noexcept     { return lastLoadedPreset; }
    /** The path of the last preset file exported. */
    const String& getLastExportedPreset() const noexcept   { return lastExportedPreset; }
    /** The path of the last preset file loaded or exported. */
    const String& getLastPreset() const noexcept           { return lastPreset; }

    // Readers: the file as a bundle (time tag 1, except ".osc": the packet's).
    static OSCBundle readTextPreset (const String& path);
    static OSCBundle readCollPreset (const String& path);
    static OSCBundle readOscPreset (const String& path);
    /** Throws olv::exceptions::UnsupportedFile for a file that is not
        well-formed XML or that holds a document type declaration. */
    static OSCBundle readXmlPreset (const String& path);

    /** The ".xml" reader over a document in memory (same rules). */
    static OSCBundle readXmlPresetFromText (const String& xmlText, const String& pathForErrors);

    // Writers of the state; true when the file was written. A failure leaves
    // an existing file as it was.
    bool writeTextPreset (const String& path) const;
    bool writeCollPreset (const String& path) const;
    bool writeOscPreset (const String& path) const;
    bool writeXmlPreset (const String& path) const;

    /** The state as the XML element tree of a ".xml" preset with that root
        name, as text (the element only, no header). */
    String getStateAsXml (const String& rootName) const;

private:
    std::recursive_mutex lock;
    OSCBundle pending;
    /** Set under the lock by each post, cleared under it when the bundle is
        moved out: the try form skips the lock while nothing was posted. */
    std::atomic<bool> posted { false };
    String lastLoadedPreset, lastExportedPreset, lastPreset;
    bool presetFlag = true;
    std::atomic<bool> loadingPreset { false };

    static String toAbsolutePath (const String& text);
};

} // namespace olv
