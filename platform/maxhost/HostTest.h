#pragma once
/** In-process test API of the host: captures and probes.

    A test calls maxhost::test::reset() first: it frees every object, stops
    the chain, restores 44100 Hz / 64 samples / no aliasing, empties the
    captures and turns recording on. Thread: main, unless said otherwise. */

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

/** The records of a binbuf, each a list of atoms. */
std::vector<std::vector<t_atom>> binbufRecords (void* binbuf);

} // namespace maxhost::test
