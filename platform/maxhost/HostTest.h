#pragma once
/** In-process test API of the host: captures and probes.

    A test calls maxhost::test::reset() first: it frees every object, stops
    the chain, restores 44100 Hz / 64 samples / no aliasing, sets the chain
    and scheduler times to 0, empties the captures and turns recording on.
    Thread: main, unless said otherwise. */

#include "platform/maxhost/Host.h"

#include <functional>
#include <string>
#include <vector>

namespace maxhost::test
{
/** One console line. */
struct ConsoleLine
{
    enum Kind { Post, Warning, Error, Bug, Alert };
    Kind kind;
    std::string className; ///< "" without an object
    t_object* object;      ///< may be NULL
    std::string text;
};

/** One message sent by an outlet (recorded before delivery). */
struct OutletMessage
{
    t_object* object;    ///< owner of the outlet
    long outlet;         ///< index from the left
    std::string selector;///< "bang", "int", "float", "list" or the selector
    std::vector<t_atom> atoms;
};

/** One object_notify call. */
struct Notification
{
    t_object* object;
    std::string message;
    void* data;
};

/** Restores the host to a fresh state (see above). */
void reset();
/** Whether console lines also go to standard error (default on). */
void setConsoleEcho (bool on);

const std::vector<ConsoleLine>& console();
std::vector<OutletMessage> outletMessages();
const std::vector<Notification>& notifications();
/** Empties the console, outlet and notification records. */
void clearRecords();
/** Console lines of one kind, texts only. */
std::vector<std::string> consoleTexts (ConsoleLine::Kind kind);

/** Makes the n-th host allocation from now fail (1 = the next one; 0 = none).
    Counts sysmem_newptr, sysmem_newptrclear, atom arrays and object_alloc. */
void failAllocation (long n);

/** Calls the object's assist method with an exact 512-byte heap buffer
    (io 1 inlet, 2 outlet) and returns the text. */
std::string assist (t_object* x, long io, long index);
/** Calls the object's dblclick method; false when it has none. */
bool doubleClick (t_object* x);

/** Plays samples into a signal inlet from the next vector on (then zeros);
    counts as a signal cord in dsp64. */
void setSignalInput (t_object* x, long inlet, std::vector<double> samples);
/** Records a signal outlet from the next chain start on; counts as a cord. */
void captureSignal (t_object* x, long outlet);
/** The samples recorded from a signal outlet. */
std::vector<double> capturedSignal (t_object* x, long outlet);
/** Runs ceil(samples / vector size) vectors (starting the chain if needed). */
bool run (long samples);
/** Runs the vectors on the audio thread while `work` runs on this thread. */
bool runWhileSending (long samples, const std::function<void()>& work);
/** When on, the driver hands the audio thread one vector at a time and every
    clock check wakes the scheduler thread (what runs must not change). */
void setOneVectorPerHandOff (bool on);

// ---- attributes, drivers and queues ------------------------------------------

/** Adds an attribute the host keeps for one object (like the box attributes
    varname or patching_rect), with a value given as text. */
bool addInstanceAttribute (t_object* x, const std::string& name, const std::string& valueText);

/** pattr's read: calls getvalueof with *ac 0 and *av NULL and frees the array
    with sysmem_freeptr; with callerAtoms > 0 passes that much memory instead.
    Returns the method's result (MAX_ERR_GENERIC when it has none). */
t_max_err pattrGet (t_object* x, std::vector<t_atom>& values, long callerAtoms = 0);
/** pattr's write: calls setvalueof with the atoms. */
t_max_err pattrSet (t_object* x, const std::vector<t_atom>& values);
/** A preset store: a binbuf on "_preset"'s s_thing while every object with a
    "preset" method is called, then s_thing cleared. The caller frees the
    binbuf with object_free. */
void* presetStore();
/** A preset recall: each record (object, class name, selector, atoms) sends
    its selector to that object when it still lives and is of that class, else
    posts a warning. */
void presetRecall (void* binbuf);

/** Advances the scheduler time and fires the clocks then due. */
void advance (double ms);
double schedulerTimeMs();
/** Runs work on the scheduler thread and waits for it. */
void onSchedulerThread (const std::function<void()>& work);
/** Fires due clocks after every k vectors the chain runs (default 1). */
void setClockInterval (long vectors);
/** Adds work that runUntilIdle calls; it returns whether it did something. */
void addIdleHook (std::function<bool()> hook);
/** Pieces of work waiting in the main and low queues and set queue elements. */
size_t queuedWork();

/** The records of a binbuf, each a list of atoms. */
std::vector<std::vector<t_atom>> binbufRecords (void* binbuf);

} // namespace maxhost::test
