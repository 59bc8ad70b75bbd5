#pragma once
/** C++ control of the in-process host: what `maxhost` and the tests drive.

    The host is one per process. Everything here runs on the main thread (the
    thread that first calls into the host) unless said otherwise. */

#include "platform/maxhost/MaxApi.h"

#include <string>
#include <vector>

namespace maxhost
{
/** A parsed message-box text: atoms, with A_COMMA / A_SEMI for bare , and ;. */
struct ParsedAtoms
{
    std::vector<t_atom> atoms;
    std::string error; ///< empty when the text parsed
};

/** Parses text as a message box does ("C" locale): integers, floats,
    symbols, "quoted symbols", backslash escapes; with stopAtComment a # at
    the start of a token ends the text. */
ParsedAtoms parseAtoms (const std::string& text, bool stopAtComment = false);

/** Formats one atom as a message box shows it (floats shortest round trip). */
std::string atomToText (const t_atom& a);
/** Formats atoms separated by single blanks. */
std::string atomsToText (long ac, const t_atom* av);

// ---- search path and loading ----------------------------------------------

/** Appends a folder to the externals' search path. */
void addSearchPath (const std::string& folder);
/** Empties the search path. */
void clearSearchPath();
/** The search path, in search order. */
const std::vector<std::string>& getSearchPath();
/** The folder of the running patch (readwav~ and file lookups use it). */
void setPatchFolder (const std::string& folder);
const std::string& getPatchFolder();
/** Where a file name is looked for, in order: an absolute name as it is,
    else in the patch folder, then in each folder of the search path (each
    made absolute from the current folder). */
std::vector<std::string> fileCandidates (const std::string& name);

/** Creates an object from box text ("CLASS ARGS..."), loading CLASS.so from
    the search path on first use. NULL on failure, with the reason in *error. */
t_object* createObject (const std::string& boxText, std::string* error = nullptr);
/** Same, from atoms (the first names the class). */
t_object* createObject (long ac, const t_atom* av, std::string* error = nullptr);

// ---- patching ----------------------------------------------------------------

/** Number of inlets (at least 1) and outlets of an object. */
long getInletCount (t_object* x);
long getOutletCount (t_object* x);
/** Whether inlet / outlet index carries signals. */
bool isSignalInlet (t_object* x, long inlet);
bool isSignalOutlet (t_object* x, long outlet);
/** Makes a patch cord; false with the reason in *error when it cannot. */
bool connect (t_object* from, long outlet, t_object* to, long inlet, std::string* error = nullptr);
/** Sends a message to an inlet now; false (and an error on the console) when
    the object refuses it. Thread: any; delivery is synchronous. */
bool sendMessage (t_object* x, long inlet, t_symbol* selector, long ac, const t_atom* av);
/** Sends atoms: a leading symbol is the selector, a lone number int or float,
    several atoms a list. */
bool sendAtoms (t_object* x, long inlet, long ac, const t_atom* av);
/** Sends a message given as text ("set 1 2", "3.5", "bang"). */
bool sendText (t_object* x, long inlet, const std::string& text);
/** Frees every object the host knows (newest first). */
void freeAllObjects();

// ---- signal chain ------------------------------------------------------------

/** Sets the sample rate (Hz, finite and > 0); a running chain is restarted. */
bool setSampleRate (double sampleRateHz);
/** Sets the vector size (1 to 4096); a running chain is restarted. */
bool setVectorSize (long vectorSize);
/** When on, objects without Z_NO_INPLACE get inlet n and outlet n in one
    buffer (n below both counts); when off, every buffer is distinct. */
void setInPlaceAliasing (bool on);
/** Starts the chain (calls every dsp64); false when it cannot (signal loop). */
bool startChain();
/** Stops the chain (objects with a "dspstate" method hear it). */
void stopChain();
bool isChainRunning();
/** Frames the chain has run since the host started (chain time). */
long long getChainFrames();
/** Frames the caller is about to run (hint for recorders; 0 = unknown). */
void setPlannedFrames (long long frames);
long long getPlannedFrames();
/** Runs whole vectors on the audio thread, waiting for them. The audio
    thread runs them in one go, handing back only for due clocks. */
bool runVectors (long count);
/** Runs up to count whole vectors on the audio thread in one hand-off and
    returns how many ran (at least 1 when count > 0 and the chain runs): it
    hands back early after a vector that leaves work to another thread (due
    clocks, which have fired on return; queued work or set queue elements,
    which runUntilIdle runs). */
long runVectorsUntilWork (long count);

// ---- queues and dialogs -------------------------------------------------------

/** Runs due clocks (on the scheduler thread), the main queue, the low queue
    (main queue first), set queue elements and idle hooks (the test hooks,
    then those of MaxGuiHooks.h), until no hook did work and the queues are
    empty, or limit rounds passed. Returns how many pieces of work ran.
    Thread: main. */
long runUntilIdle (long limit = 1000);
/** Runs the main thread for seconds of real time (the chain does not run):
    runUntilIdle, then, until the time is up, polls the descriptors of
    MaxGuiHooks.h (at most 10 ms at a time), calls the readable ones'
    callbacks and runs runUntilIdle again. False, doing nothing, for a
    negative or non-finite time or off the main thread. */
bool waitRealTime (double seconds);
/** Queues a reply for the next file dialog: a file (open: must exist; save:
    its folder must exist), or a cancel. */
void pushDialogReply (const std::string& file);
void pushDialogCancel();

// ---- built-in classes ----------------------------------------------------------

/** Registers readwav~, writewav~, click~, noise~, sig~ and print
    (maxhost_builtins library). */
void registerBuiltinClasses();
/** writewav~'s step on the audio thread: frames samples of each of the
    channels' vectors into out, interleaved (frame by frame), each rounded to
    a float. Never allocates. */
void interleaveAsFloats (float* out, const double* const* ins, long channels, long frames);

} // namespace maxhost
