// Loading externals, creating objects from box text, cords and messages.

#include "HostInternal.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace maxhost
{
namespace
{
using namespace detail;

// Turns box text into objects, joins them with cords, sends them messages and tears them down.
// Creation looks for a registered class, loads a shared library if there is none, prepares the
// arguments, calls the class's new routine and checks what it gave back. Messages from text or
// atoms are reduced to a selector and handed to dispatch. Search folders, the patch folder and the
// loaded libraries are shared in one process-wide state. The test helpers at the end reset the
// host and call methods that messages cannot reach.
struct LoaderState
{
    // Searched in the order added; the first folder that holds the file wins.
    std::vector<std::string> searchPath;
    std::string patchFolder;
    std::map<std::string, void*> loaded; // library path -> handle (never closed)
};

LoaderState& loader()
{
    static LoaderState* s = new LoaderState;
    return *s;
}

// Follows symbolic links, so a link to a regular file counts, while a folder with a matching name
// does not.
bool isFile (const std::string& path)
{
    struct stat st;
    return ::stat (path.c_str(), &st) == 0 && S_ISREG (st.st_mode);
}

// Callers may pass a null error when they need just the result.
void setError (std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

// Finds CLASS.so on the search path, loads it once and runs its entry.
bool loadExternal (const std::string& className, std::string* error)
{
    LoaderState& L = loader();
    std::string path;
    for (const std::string& dir : L.searchPath)
    {
        const std::string candidate = dir + "/" + className + ".so";
        if (isFile (candidate))
        {
            path = candidate;
            break;
        }
    }
    if (path.empty())
    {
        setError (error, "unknown class " + className + " (no " + className + ".so on the search path)");
        return false;
    }
    // A library already in the map is not entered again, so its classes are set up once per path.
    if (L.loaded.count (path) == 0)
    {
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call.
        // RTLD_LOCAL keeps a library's symbols from resolving those of other libraries, which
        // matters as they share entry names.
        void* handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* why = ::dlerror();
            setError (error, "cannot load " + path + ": " + (why != nullptr ? why : "unknown error"));
            return false;
        }
        L.loaded[path] = handle;
        // Looked up on this handle; ext_main is tried when there is no main.
        void* entry = ::dlsym (handle, "main");
        if (entry == nullptr)
            entry = ::dlsym (handle, "ext_main");
        if (entry == nullptr)
        {
            setError (error, "no entry point (main or ext_main) in " + path);
            return false;
        }
        // The class name is set just while the entry runs and is cleared straight afterwards.
        setLoadingClassName (className.c_str());
        reinterpret_cast<int (*)()> (entry)();
        setLoadingClassName (nullptr);
    }
    // The entry's return value is ignored; what counts is that a class with the file's name is now
    // in the box name space.
    if (findBoxClass (gensym (className.c_str())) == nullptr)
    {
        setError (error, path + " registered no class " + className);
        return false;
    }
    return true;
}

long inlets (ObjectRec* r)
{
    return inletCount (r);
}
} // namespace

void addSearchPath (const std::string& folder)
{
    loader().searchPath.push_back (folder);
}

// Affects later searches only: loaded libraries stay open and their classes stay registered.
void clearSearchPath()
{
    loader().searchPath.clear();
}

// A reference to the live list, so later additions show through it and can invalidate iterators
// into it.
const std::vector<std::string>& getSearchPath()
{
    return loader().searchPath;
}

void setPatchFolder (const std::string& folder)
{
    loader().patchFolder = folder;
}

const std::string& getPatchFolder()
{
    return loader().patchFolder;
}

// Parses the text and passes the atoms to the overload below; a parse error is reported before any
// class is looked up.
t_object* createObject (const std::string& boxText, std::string* error)
{
    ParsedAtoms p = parseAtoms (boxText);
    if (! p.error.empty())
    {
        setError (error, p.error);
        return nullptr;
    }
    return createObject (static_cast<long> (p.atoms.size()), p.atoms.data(), error);
}

// The first atom names the class and the rest become its arguments. Failure returns null, with the
// reason in error if one was given.
t_object* createObject (long ac, const t_atom* av, std::string* error)
{
    if (ac < 1 || av == nullptr || av[0].a_type != A_SYM)
    {
        setError (error, "a box starts with a class name");
        return nullptr;
    }
    for (long i = 1; i < ac; ++i)
        if (av[i].a_type == A_COMMA || av[i].a_type == A_SEMI)
        {
            setError (error, "bare , or ; in a box");
            return nullptr;
        }
    t_symbol* name = av[0].a_w.w_sym;
    t_class* c = findBoxClass (name);
    // The disk is searched just when the class is not registered yet, so further objects of a
    // loaded class need no file.
    if (c == nullptr)
    {
        if (! loadExternal (name->s_name, error))
            return nullptr;
        c = findBoxClass (name);
    }
    ClassRec* cr = classRec (c);
    // A copy without the class name, because prepareBoxArguments may change the list before the
    // new routine sees it.
    std::vector<t_atom> args (av + 1, av + ac);
    if (! prepareBoxArguments (cr, args, error))
        return nullptr;
    // Must be read before the new routine runs; its first allocation takes this serial, and the
    // clean-up below starts from it.
    const unsigned long long firstSerial = nextObjectSerial();
    void* x = nullptr;
    if (cr->mnew != nullptr)
    {
        // An A_GIMME class receives name, count and atoms; for other types the new routine is
        // called without arguments.
        if (cr->newType == A_GIMME)
            x = reinterpret_cast<void* (*) (t_symbol*, long, t_atom*)> (cr->mnew) (
                name, static_cast<long> (args.size()), args.empty() ? nullptr : args.data());
        else
            x = reinterpret_cast<void* (*) ()> (cr->mnew)();
    }
    // Runs whether or not an object came back, so it pairs with each successful
    // prepareBoxArguments.
    finishBoxArguments (args);
    if (objectRec (x) == nullptr)
    {
        // A record the new routine allocated but did not hand back is garbage.
        discardObjectsSince (firstSerial, c);
        setError (error, "could not create " + std::string (name->s_name) + " (new gave no object)");
        return nullptr;
    }
    // Making signal outlets reports a graph change, and the chain is brought up to date here, once
    // the new routine has finished.
    chainRestartIfDirty();
    return static_cast<t_object*> (x);
}

long getInletCount (t_object* x)
{
    ObjectRec* r = objectRec (x);
    return r != nullptr ? inlets (r) : 0;
}

long getOutletCount (t_object* x)
{
    ObjectRec* r = objectRec (x);
    return r != nullptr ? static_cast<long> (r->outlets.size()) : 0;
}

// Signal inlets come first: with signalInlets 2, inlets 0 and 1 take signals, and an inlet added
// by a filter at 2 takes messages alone.
bool isSignalInlet (t_object* x, long inlet)
{
    ObjectRec* r = objectRec (x);
    return r != nullptr && r->isSignal && inlet >= 0 && inlet < r->signalInlets;
}

// The range is tested before indexing, so a bad outlet number or a dead object gives false.
bool isSignalOutlet (t_object* x, long outlet)
{
    ObjectRec* r = objectRec (x);
    return r != nullptr && outlet >= 0 && outlet < static_cast<long> (r->outlets.size())
           && r->outlets[static_cast<size_t> (outlet)]->isSignal();
}

// Checks both objects, then both indices, then the kinds, and adds the cord last, so a refused
// connection changes nothing.
bool connect (t_object* from, long outlet, t_object* to, long inlet, std::string* error)
{
    ObjectRec* a = objectRec (from);
    ObjectRec* b = objectRec (to);
    if (a == nullptr || b == nullptr)
    {
        setError (error, "no such object");
        return false;
    }
    if (outlet < 0 || outlet >= static_cast<long> (a->outlets.size()))
    {
        setError (error, formatC ("%s has no outlet %ld (it has %zu)", a->cls->name.c_str(), outlet,
                                  a->outlets.size()));
        return false;
    }
    if (inlet < 0 || inlet >= inlets (b))
    {
        setError (error, formatC ("%s has no inlet %ld (it has %ld)", b->cls->name.c_str(), inlet, inlets (b)));
        return false;
    }
    OutletRec* o = a->outlets[static_cast<size_t> (outlet)];
    // A signal outlet needs a signal inlet; a message outlet may go to any existing inlet, signal
    // inlets included.
    if (o->isSignal() && ! isSignalInlet (to, inlet))
    {
        setError (error, formatC ("signal outlet %ld of %s into message inlet %ld of %s", outlet,
                                  a->cls->name.c_str(), inlet, b->cls->name.c_str()));
        return false;
    }
    // The cord is stored with the outlet and the receiver keeps no link back. Duplicates are not
    // filtered: connecting the same pair twice delivers each message twice.
    o->cords.push_back ({ to, inlet });
    // Message cords do not alter the audio graph, so they do not restart the chain.
    if (o->isSignal())
    {
        chainGraphChanged();
        chainRestartIfDirty();
    }
    return true;
}

bool sendMessage (t_object* x, long inlet, t_symbol* selector, long ac, const t_atom* av)
{
    return dispatch (x, inlet, selector, ac, av);
}

// Reads atoms as a typed message: none is a bang, "freq 440" sends freq with 440, "3" is an int
// and "3 4" a list. Separators are refused first, so nothing is delivered from a message that
// contains one.
bool sendAtoms (t_object* x, long inlet, long ac, const t_atom* av)
{
    const t_common_symbols_table& cs = commonSymbols();
    if (ac <= 0 || av == nullptr)
        return dispatch (x, inlet, cs.s_bang, 0, nullptr);
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type == A_COMMA || av[i].a_type == A_SEMI)
        {
            object_error (x, "bare , or ; in a message");
            return false;
        }
    if (av[0].a_type == A_SYM)
        return dispatch (x, inlet, av[0].a_w.w_sym, ac - 1, av + 1);
    if (ac == 1)
        return dispatch (x, inlet, av[0].a_type == A_FLOAT ? cs.s_float : cs.s_int, 1, av);
    return dispatch (x, inlet, cs.s_list, ac, av);
}

// Text that parses to no atoms ends up as a bang. Parse errors are posted against x and return
// false.
bool sendText (t_object* x, long inlet, const std::string& text)
{
    ParsedAtoms p = parseAtoms (text);
    if (! p.error.empty())
    {
        object_error (x, "%s", p.error.c_str());
        return false;
    }
    return sendAtoms (x, inlet, static_cast<long> (p.atoms.size()), p.atoms.data());
}

void freeAllObjects()
{
    // The chain stops first, so it is not running while the objects it uses are freed.
    stopChain();
    // Oldest first, so that objects free what they made themselves; what
    // another live object owns goes with its owner.
    auto objects = liveObjects();
    for (auto it = objects.begin(); it != objects.end(); ++it)
    {
        // Freeing an earlier object may have freed this one too. The address check comes first
        // because objectRec would read the freed memory.
        if (! isLiveObject (*it))
            continue;
        ObjectRec* r = objectRec (*it);
        // Persistent objects survive. An owned object is left to its owner, but one whose owner is
        // already gone is freed here.
        if (r->persistent || (r->owner != nullptr && isLiveObject (r->owner)))
            continue;
        object_free (*it);
    }
    // Dictionaries still retained by name are released for good.
    for (t_object* x : liveObjects())
        if (ObjectRec* r = objectRec (x); r != nullptr && ! r->persistent && isDictionary (x))
            while (isLiveObject (x))
                dictobj_release (reinterpret_cast<t_dictionary*> (x));
}
} // namespace maxhost

namespace maxhost::test
{
using namespace detail;

// Objects go first, while the chain, queues and records they may use still exist. Records are
// cleared last, so what the teardown logged does not show up in the next test.
void reset()
{
    freeAllObjects();
    resetChain();
    resetQueues();
    resetPaths();
    setFailCountdown (0);
    setConsoleRecording (true);
    setRecording (true);
    clearRecords();
    (void) commonSymbols();
}

void clearRecords()
{
    clearConsoleLines();
    clearOutletRecords();
}

void failAllocation (long n)
{
    setFailCountdown (n);
}

// Calls the "assist" method directly, bypassing dispatch, and returns what it wrote. An object
// without the method gives an empty string, as does a method that writes nothing, since the buffer
// starts zeroed.
std::string assist (t_object* x, long io, long index)
{
    const MethodRec* m = findMethod (x, gensym ("assist"));
    if (m == nullptr)
        return {};
    // Exactly the size the host promises, on the heap, so overruns are seen.
    char* text = static_cast<char*> (std::calloc (512, 1));
    // The slots follow the object in the call: an unused pointer, io, index and the text buffer.
    // The integers are widened to pointer size to travel in pointer slots.
    void* args[4] = { nullptr, reinterpret_cast<void*> (static_cast<intptr_t> (io)),
                      reinterpret_cast<void*> (static_cast<intptr_t> (index)), text };
    callNative (m->fn, x, args, 4);
    // strnlen keeps the read inside the buffer even when the method leaves no terminator.
    std::string out (text, strnlen (text, 512));
    std::free (text);
    return out;
}

// True means that the method exists and was called; its result is ignored. The null array is fine
// because the count is 0.
bool doubleClick (t_object* x)
{
    const MethodRec* m = findMethod (x, gensym ("dblclick"));
    if (m == nullptr)
        return false;
    callNative (m->fn, x, nullptr, 0);
    return true;
}
} // namespace maxhost::test
