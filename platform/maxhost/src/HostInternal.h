#pragma once
// Internal records of the host: classes, objects, outlets, the console and
// recording hooks. Only the host's own sources include this file.

#include "platform/maxhost/HostExtension.h"
#include "platform/maxhost/HostTest.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <functional>

namespace maxhost::detail
{
constexpr t_atom_long kLiveMagic = 0x4d41584f424a4543LL; // set in live objects

struct MethodRec
{
    method fn = nullptr;
    std::vector<short> types; ///< empty: no argument
};

struct ClassRec
{
    t_class pub {};
    std::string name;
    long size = 0;
    method mnew = nullptr;
    method mfree = nullptr;
    short newType = A_GIMME;
    std::unordered_map<t_symbol*, MethodRec> methods;
    bool dsp = false;
    void (*hostFree) (t_object*) = nullptr; ///< host classes free their data here
    void* attrs = nullptr;                  ///< attribute table (Attributes.cpp)
};

struct Cord
{
    t_object* to;
    long inlet;
};

struct OutletRec
{
    t_object* owner = nullptr;
    t_symbol* type = nullptr; ///< NULL, "signal", "int", "float", "list"
    std::vector<Cord> cords;
    bool isSignal() const;
};

struct ObjectRec
{
    t_object* self = nullptr;
    ClassRec* cls = nullptr;
    unsigned long long serial = 0;
    std::vector<OutletRec*> outlets; ///< left to right
    bool isSignal = false;           ///< z_dsp_setup was called
    long signalInlets = 0;
    std::vector<std::pair<t_symbol*, t_object*>> obex;
    void* attrs = nullptr;           ///< per-object attributes (Attributes.cpp)
    bool persistent = false;         ///< host objects that live for the process
    t_object* owner = nullptr;       ///< frees this object (dictionary, clock owner)
    ext::InletFilter inletFilter = nullptr; ///< set by an API layer (HostExtension.h)
    long filteredInlets = 0;                ///< inlet count while inletFilter is set
};

/** Inlets of an object (at least 1). */
long inletCount (const ObjectRec* r);
/** Sets what ext::loadingClassName returns (the loader, around an entry). */
void setLoadingClassName (const char* name);

ClassRec* classRec (t_class* c);
/** The host record of a live object, NULL for anything else. */
ObjectRec* objectRec (const void* x);
/** Every live object, oldest first. */
std::vector<t_object*> liveObjects();

/** Creates a class of the host itself (atomarray, binbuf, dictionary, ...). */
t_class* hostClass (const char* name, long size, void (*hostFree) (t_object*));

/** Delivers a message to an inlet of an object (atoms are copied first). */
bool dispatch (t_object* x, long inlet, t_symbol* s, long ac, const t_atom* av);
/** Attribute messages: true when the object has an attribute of that name
    (or get<name>) and the message was handled. Defined in Attributes.cpp. */
bool dispatchAttributeMessage (t_object* x, t_symbol* s, long ac, const t_atom* av);
/** Turns a box's arguments into what the new routine gets (the box
    dictionary for CLASS_FLAG_NEWDICTIONARY classes); false on a bad box. */
bool prepareBoxArguments (ClassRec* c, std::vector<t_atom>& args, std::string* error);
/** Releases what prepareBoxArguments made. */
void finishBoxArguments (std::vector<t_atom>& args);
/** Frees the per-object and per-class attribute data. */
void freeObjectAttributes (ObjectRec* r);

/** Calls a method with the native pointer-sized arguments. */
void* callNative (method fn, void* x, void* const* args, int count);

enum class ConsoleKind { Post, Warning, Error, Bug, Alert };
void consoleWrite (ConsoleKind kind, t_object* x, const std::string& text);
std::string formatC (const char* fmt, va_list args);
std::string formatC (const char* fmt, ...) MAXAPI_PRINTF (1, 2);

/** Counts one allocation; false when the test API wants it to fail. */
bool allocationAllowed();

void recordOutlet (OutletRec* o, t_symbol* s, long ac, const t_atom* av);
void recordNotification (t_object* x, t_symbol* s, void* data);
bool recordingOn();

/** Called when an object leaves: the chain forgets it, captures are dropped. */
void chainObjectFreed (t_object* x);
/** Called when a signal object or a signal cord appears. */
void chainGraphChanged();

/** Restarts a running chain when signal objects or cords changed. */
void chainRestartIfDirty();
/** Stops the chain and restores the default rate, size and probes. */
void resetChain();
/** Finds a class registered in the box name space. */
t_class* findBoxClass (t_symbol* name);
/** Serial the next object will get. */
unsigned long long nextObjectSerial();
/** Frees, without their free routines, the records of class c from serial on. */
void discardObjectsSince (unsigned long long serial, t_class* c);
/** Method of an object's class by name (NULL if none). */
const MethodRec* findMethod (void* x, t_symbol* s);
void setFailCountdown (long n);
void setConsoleRecording (bool on);
void clearConsoleLines();
void setRecording (bool on);
void clearOutletRecords();

/** Whether x is a live object (a lookup that never reads through x). */
bool isLiveObject (const void* x);
/** Queues work at the back of the low queue for an object (dropped when it goes). */
void deferLowCall (t_object* owner, std::function<void()> work);
/** Drops queued work of an object and frees its clocks and qelems. */
void dropQueuedWork (t_object* x);
/** Whether an object is a dictionary. */
bool isDictionary (const void* x);
/** Called by object_free: false keeps the record (a retained dictionary). */
bool dictionaryReleaseOnFree (t_object* x);

void resetQueues();
void resetPaths();
/** Adds to the scheduler time (audio thread: lock-free). */
void advanceSchedulerTime (double ms);
/** Fires the due clocks on the scheduler thread; returns how many fired.
    Wakes that thread only when some clock is due. */
long runDueClocks();
/** Vectors between two clock checks while the chain runs. */
long clockInterval();
/** Whether a clock may be due at the scheduler time: false means none is
    (lock-free: the audio thread asks between vectors). */
bool clocksMayBeDue();
/** Whether queued work, set queue elements or idle hooks wait for
    runUntilIdle (lock-free). */
bool workWaiting();
/** Calls the registered idle hooks of a user interface once each, in
    registration order; returns how many did work. Thread: main. */
long runGuiIdleHooks();
/** Whether such idle hooks are registered (lock-free). */
bool guiIdleHooksRegistered();
/** The test switch: one vector per hand-off to the audio thread, and every
    clock check wakes the scheduler thread. */
bool oneVectorPerHandOff();

/** Whether the caller runs on the main thread. */
bool onMainThread();

/** The common symbols, filled at first use. */
t_common_symbols_table& commonSymbols();

} // namespace maxhost::detail
