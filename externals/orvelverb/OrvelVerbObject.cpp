// Creation, destruction, signal set-up, perform, assistance and clear of an
// orvelverb~ object.

#include "externals/orvelverb/OrvelVerbObject.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxDictionaries.h"
#include "max/OrvelMaxServices.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/common/Exception.h"
#include "dsp/common/SafeDelete.h"
#include "space/geometry/Layouts.h"
#include "space/reverb/OrvelVerb.h"

#include <cstdio>
#include <exception>
#include <string>

namespace
{
// Last step of the error path that starts in orvelverb_perform64: the clock runs pollBlockError,
// which sets the qelem, which runs this on the main thread. Nothing is posted when the engine has
// no error to hand over.
void postBlockError (t_orvelverb* x)
{
    std::string message;
    if (x->engine != nullptr && x->engine->takeBlockError (message))
        object_error (&x->ob.z_ob, "exception : %s", message.c_str());
}

/** Scheduler thread, armed by a block that failed: hands the error to the
    main thread. */
void pollBlockError (t_orvelverb* x)
{
    // Setting a qelem that is already pending does not queue it twice, so a run of failing blocks
    // cannot pile up calls on the main thread.
    if (x->errorQelem != nullptr)
        qelem_set (x->errorQelem);
}

/** The first 3 x count coordinates of positions from the default layout. */
void fillDefaultPositions (float* positions, uint32_t count)
{
    const olv::Point3Array layout = Vort::defaultLayout (count);
    // Both limits matter: a layout shorter than count leaves the remaining coordinates as they
    // were, which is zero in a new record.
    for (uint32_t i = 0; i < count && i < layout.size(); ++i)
    {
        positions[3 * i] = layout[i].x;
        positions[3 * i + 1] = layout[i].y;
        positions[3 * i + 2] = layout[i].z;
    }
}

// Common exit for failures in orvelverb_new once the record is allocated. Returning its result
// directly keeps those exits to one line.
void* abandon (t_orvelverb* x)
{
    return orvelmax_abandon (&x->ob.z_ob);
}
} // namespace

void orvelverb_postexception (t_object* x, const char* libraryFormat, bool asBug)
{
    auto post = [x, asBug] (const char* format, const char* text) {
        if (asBug)
            object_bug (x, format, text);
        else
            object_error (x, format, text);
    };
    // Throwing again without an operand brings back the exception being handled, so one function
    // can sort it by type for all callers. With no exception in flight the same statement would
    // end the program.
    try
    {
        throw;
    }
    catch (const olv::Exception& e)
    {
        post (libraryFormat, e.what());
    }
    catch (const std::exception& e)
    {
        // Standard exceptions that are not caught as library exceptions get this text whatever
        // their type; e.what() carries the real reason.
        post ("out of memory : %s", e.what());
    }
    catch (...)
    {
        if (asBug)
            object_bug (x, "unknown exception");
        else
            object_error (x, "unknown exception");
    }
}

Vort::OrvelVerb* orvelverb_build (t_orvelverb* x)
{
    // Building happens once: after a success, later calls return the same engine.
    if (x->built != 0)
        return x->engine;
    t_object* ob = &x->ob.z_ob;
    if (! Vort::OrvelVerb::isConfigurationSupported (x->numsources, x->numspeakers, x->numinternals))
    {
        object_error (ob, "Configuration not supported");
        return nullptr;
    }
    Vort::OrvelVerb* engine = nullptr;
    try
    {
        engine = new Vort::OrvelVerb (x->numinternals);
    }
    catch (...)
    {
        orvelverb_postexception (ob, "%s");
        engine = nullptr;
    }
    if (engine == nullptr)
    {
        object_error (ob, "couldnt create object");
        return nullptr;
    }
    // The record takes ownership before configure runs, so an engine that fails to configure is
    // still reachable for orvelverb_free to delete.
    x->engine = engine;
    try
    {
        // The rate and block size are provisional; orvelverb_dsp64 sets the real ones when the
        // signal chain is compiled. The source and speaker counts are the lasting part.
        engine->configure (44100.0f, 64, x->numsources, x->numspeakers);
    }
    catch (...)
    {
        orvelverb_postexception (ob, "%s");
        return nullptr;
    }
    if (! engine->isConfigured())
    {
        object_error (ob, "object not properly initialized");
        return nullptr;
    }
    // The record reports the positions the engine starts with.
    fillDefaultPositions (x->sourcespositions, x->numsources);
    fillDefaultPositions (x->speakerspositions, x->numspeakers);
    // Set last, after every step that can fail. From here on setCount refuses to change the three
    // counts.
    x->built = 1;
    return engine;
}

// The order of the steps is fixed by what they need: the counts size the engine, the engine must
// exist before the other attributes are set so that their setters can push into it, and the inlets
// and outlets follow the same counts.
void* orvelverb_new (t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    auto* x = static_cast<t_orvelverb*> (orvelmax_alloc (orvelverb_getclass()));
    if (x == nullptr)
    {
        object_error (nullptr, "couldnt allocate memory");
        return nullptr;
    }
    t_object* ob = &x->ob.z_ob;
    try
    {
        x->engine = nullptr;
        x->built = 0;
        if (! orvelmax_readattributesfromdictionary (ob, ac, av, 3, "numsources", "numspeakers", "numinternals"))
            return abandon (x);
        // A count its setter refused (a list, say) is still unset: its error is posted.
        if (x->numsources == 0 || x->numspeakers == 0 || x->numinternals == 0)
            return abandon (x);
        if (orvelverb_build (x) == nullptr)
        {
            object_error (ob, "couldnt create object");
            return abandon (x);
        }
        // Defaults come first so that values given in the dictionary replace them; the other way
        // round they would be lost.
        orvelmax_resetallattributes (ob);
        if (! orvelmax_processdictionaryarg (ob, ac, av, 1))
            return abandon (x);
        // Max adds outlets from right to left, so the dump outlet has to be created before the
        // signal outlets to end up at the right.
        if (orvelmax_createdumpoutlet (ob) == nullptr)
            return abandon (x);
        orvelmax_dspsetup (ob, static_cast<long> (x->numsources), static_cast<long> (x->numspeakers), 1);
        // Both handles stay null until this point. orvelverb_free and the callbacks test for null,
        // so an object abandoned earlier has nothing to release here.
        x->errorQelem = qelem_new (x, reinterpret_cast<method> (postBlockError));
        x->errorClock = clock_new (x, reinterpret_cast<method> (pollBlockError));
        // The first block plays the parameters at their values, not from silence.
        x->engine->completeTransitions();
        return x;
    }
    catch (...)
    {
        orvelverb_postexception (ob, "exception : %s");
        return abandon (x);
    }
}

void orvelverb_free (t_orvelverb* x)
{
    if (x == nullptr)
        return;
    // Takes the object out of signal processing before anything that orvelverb_perform64 uses is
    // released. The rest follows the error path: the clock goes before the qelem its callback
    // sets, and the engine goes last because the qelem's callback reads it.
    orvelmax_dspfree (&x->ob.z_ob);
    if (x->errorClock != nullptr)
    {
        clock_unset (x->errorClock);
        object_free (x->errorClock);
        x->errorClock = nullptr;
    }
    if (x->errorQelem != nullptr)
    {
        qelem_free (x->errorQelem);
        x->errorQelem = nullptr;
    }
    olv::safeDelete (x->engine);
}

void orvelverb_dsp64 (t_orvelverb* x, t_object* dsp64, short* count, double samplerate, long maxvectorsize, long flags)
{
    (void) flags;
    t_object* ob = &x->ob.z_ob;
    if (x->engine == nullptr)
        return;
    // The two engine calls have separate try blocks, so a failure in the first still lets the
    // connections be set, and the perform method is added in either case. Failures here are
    // reported with object_bug.
    try
    {
        x->engine->setSampleRateAndBufferSize (static_cast<float> (samplerate), static_cast<unsigned> (maxvectorsize),
                                               true);
    }
    catch (...)
    {
        orvelverb_postexception (ob, "exception : %s", true);
    }
    try
    {
        x->engine->setConnections (count);
    }
    catch (...)
    {
        orvelverb_postexception (ob, "exception : %s", true);
    }
    object_method (dsp64, orvelmax_sym (kSym_dsp_add64), ob, reinterpret_cast<void*> (orvelverb_perform64),
                   reinterpret_cast<void*> (0), nullptr);
}

void orvelverb_perform64 (t_orvelverb* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                          long sampleframes, long flags, void* userparam)
{
    (void) dsp64, (void) numins, (void) numouts, (void) flags, (void) userparam;
    if (x->engine != nullptr)
    {
        // Outputs come before inputs in this call. Mute, bypass and the disabled flag are read
        // from the record for each block, which is why their setter has nothing to push.
        x->engine->processWithFlags (outs, ins, static_cast<unsigned> (sampleframes), x->mute, x->bypass,
                                     static_cast<int> (x->ob.z_disabled));
        // A failed block leaves its error for the main thread: the clock
        // (lock-free to arm) passes it on, so nothing polls while blocks run.
        if (x->errorClock != nullptr && x->engine->hasBlockError())
            clock_delay (x->errorClock, 0);
    }
}

void orvelverb_assist (t_orvelverb* x, void* b, long io, long index, char* text)
{
    (void) b;
    if (x->engine == nullptr || text == nullptr || (io != 1 && io != 2))
        return;
    try
    {
        // Max passes io 1 for an inlet and 2 for an outlet; other values were turned away above.
        const std::string description = io == 1 ? x->engine->getInletDescription (static_cast<int> (index))
                                                : x->engine->getOutletDescription (static_cast<int> (index));
        // Writes at most 511 characters and the terminating zero, cutting longer descriptions.
        std::snprintf (text, 512, "%s", description.c_str());
    }
    catch (...)
    {
        orvelverb_postexception (&x->ob.z_ob, "exception : %s");
    }
}

void orvelverb_clear (t_orvelverb* x)
{
    if (x->engine == nullptr)
        return;
    try
    {
        // Exceptions are stopped here because Max calls this function through a plain C interface,
        // which they must not cross.
        x->engine->clear();
    }
    catch (...)
    {
        orvelverb_postexception (&x->ob.z_ob, "exception : %s");
    }
}
