// click~, noise~, sig~ and print.
//
// click~          one signal outlet: 1 at chain time 0, else 0.
// noise~ [SEED]   white noise, uniform in [-1, 1): xorshift64* (Vigna 2014)
//                 over a state seeded by splitmix64(SEED), SEED default 1;
//                 a sample is 2 * (top 53 bits / 2^53) - 1.
// sig~ [VALUE]    a constant signal (default 0); int or float sets it.
// print [LABEL]   writes "LABEL: selector atoms" to standard output.

#include "platform/maxhost/Host.h"

#include <cstdio>
#include <string>

namespace maxhost
{
namespace
{
// ---- click~ -------------------------------------------------------------------

struct Click
{
    // Must stay the first member: the host handles the record through its object header, so the
    // pointer from object_alloc and the one handed to perform are the same address.
    t_pxobject ob;
};

t_class* clickClass = nullptr;

void* clickNew (t_symbol*, long, t_atom*)
{
    auto* x = static_cast<Click*> (object_alloc (clickClass));
    if (x == nullptr)
        return nullptr;
    // No signal inlets, since the object only produces sound; the single outlet made next is what
    // outs[0] refers to in the perform routine.
    z_dsp_setup (&x->ob, 0);
    outlet_new (x, "signal");
    return x;
}

void clickPerform (t_object*, t_object*, double**, long, double** outs, long, long frames, long, void*)
{
    // Read once per vector. In the first vector of a chain the count is 0, so with 64 frames
    // sample 0 becomes 1 and the other 63 become 0; later vectors see a larger count and write
    // only zeros.
    const bool atZero = getChainFrames() == 0;
    for (long k = 0; k < frames; ++k)
        outs[0][k] = (atZero && k == 0) ? 1.0 : 0.0;
}

void clickDsp64 (Click* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, clickPerform, 0, nullptr);
}

// ---- noise~ -------------------------------------------------------------------

struct Noise
{
    t_pxobject ob;
    // Generator state, carried from one vector to the next. It must not be 0, because the shifts
    // and XORs in noisePerform would then yield 0 for good.
    uint64_t state;
};

t_class* noiseClass = nullptr;

// Spreads nearby seeds such as 1 and 2 over unrelated 64-bit states. The arithmetic wraps modulo
// 2^64, and each step is invertible, so distinct seeds give distinct states and just one seed
// gives 0.
uint64_t splitmix64 (uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

void* noiseNew (t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<Noise*> (object_alloc (noiseClass));
    if (x == nullptr)
        return nullptr;
    // The seed goes through atom_getlong, so a float is truncated (2.7 seeds like 2), a symbol
    // counts as 0, and a negative integer wraps to a large unsigned value.
    const uint64_t seed = ac > 0 ? static_cast<uint64_t> (atom_getlong (av)) : 1;
    x->state = splitmix64 (seed);
    if (x->state == 0)
        x->state = 0x9e3779b97f4a7c15ULL; // xorshift never leaves 0
    z_dsp_setup (&x->ob, 0);
    outlet_new (x, "signal");
    return x;
}

void noisePerform (t_object* ob, t_object*, double**, long, double** outs, long, long frames, long, void*)
{
    auto* x = reinterpret_cast<Noise*> (ob);
    // Works on a local copy of the state and stores it back after the loop, so the next vector
    // continues the sequence without a break.
    uint64_t s = x->state;
    for (long k = 0; k < frames; ++k)
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        const uint64_t u = s * 0x2545f4914f6cdd1dULL;
        // Dropping 11 bits leaves 53, which a double holds exactly. A value of 0 gives -1, 2^52
        // gives 0, and the largest, 2^53 - 1, gives 1 - 2^-52, so 1 itself is not reached.
        outs[0][k] = 2.0 * (static_cast<double> (u >> 11) * (1.0 / 9007199254740992.0)) - 1.0;
    }
    x->state = s;
}

void noiseDsp64 (Noise* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, noisePerform, 0, nullptr);
}

// ---- sig~ ---------------------------------------------------------------------

struct Sig
{
    t_pxobject ob;
    double value; // written by messages, read by perform (atomic loads and stores)
};

t_class* sigClass = nullptr;

void* sigNew (t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<Sig*> (object_alloc (sigClass));
    if (x == nullptr)
        return nullptr;
    double v = ac > 0 ? atom_getfloat (av) : 0.0;
    // Relaxed order is enough because the value stands alone: no other data is published with it,
    // and the atomic access only has to prevent a torn double.
    __atomic_store (&x->value, &v, __ATOMIC_RELAXED);
    z_dsp_setup (&x->ob, 0);
    outlet_new (x, "signal");
    return x;
}

void sigFloat (Sig* x, double f)
{
    __atomic_store (&x->value, &f, __ATOMIC_RELAXED);
}

// Has its own entry because int and float are separate selectors with different argument types;
// integers beyond 2^53 may be rounded by the conversion.
void sigInt (Sig* x, t_atom_long n)
{
    sigFloat (x, static_cast<double> (n));
}

void sigPerform (t_object* ob, t_object*, double**, long, double** outs, long, long frames, long, void*)
{
    auto* x = reinterpret_cast<Sig*> (ob);
    double v;
    // Loaded once per vector, so the output is constant within it and a message takes effect at
    // the next vector, not in the middle of one.
    __atomic_load (&x->value, &v, __ATOMIC_RELAXED);
    for (long k = 0; k < frames; ++k)
        outs[0][k] = v;
}

void sigDsp64 (Sig* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, sigPerform, 0, nullptr);
}

// ---- print --------------------------------------------------------------------

struct Print
{
    t_object ob;
    t_symbol* label;
};

t_class* printClass = nullptr;

void* printNew (t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<Print*> (object_alloc (printClass));
    if (x == nullptr)
        return nullptr;
    // The label is turned into text first, so a number works as a label too. Interning it gives a
    // pointer that is never freed, so the class needs no free routine for it.
    x->label = ac > 0 ? gensym (atomToText (av[0]).c_str()) : gensym ("print");
    return x;
}

void printAnything (Print* x, t_symbol* s, long ac, t_atom* av)
{
    // The line is put together in full and written with one call. With label A, a bang gives "A:
    // bang"; the space before the atoms is added only when there are some.
    std::string line = std::string (x->label->s_name) + ": " + s->s_name;
    if (ac > 0)
        line += " " + atomsToText (ac, av);
    line += '\n';
    std::fwrite (line.data(), 1, line.size(), stdout);
    // Flushed per message, since stdout is usually fully buffered when it goes to a pipe or file
    // and the lines would otherwise show up late.
    std::fflush (stdout);
}
} // namespace

void registerWavClasses();

void registerBuiltinClasses()
{
    // Later calls return at once, so the classes are not created and registered a second time.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerWavClasses();

    clickClass = class_new ("click~", reinterpret_cast<method> (clickNew), nullptr, sizeof (Click), nullptr, A_GIMME, 0);
    class_addmethod (clickClass, reinterpret_cast<method> (clickDsp64), "dsp64", A_CANT, 0);
    class_dspinit (clickClass);
    class_register (CLASS_BOX, clickClass);

    noiseClass = class_new ("noise~", reinterpret_cast<method> (noiseNew), nullptr, sizeof (Noise), nullptr, A_GIMME, 0);
    class_addmethod (noiseClass, reinterpret_cast<method> (noiseDsp64), "dsp64", A_CANT, 0);
    class_dspinit (noiseClass);
    class_register (CLASS_BOX, noiseClass);

    sigClass = class_new ("sig~", reinterpret_cast<method> (sigNew), nullptr, sizeof (Sig), nullptr, A_GIMME, 0);
    class_addmethod (sigClass, reinterpret_cast<method> (sigDsp64), "dsp64", A_CANT, 0);
    class_addmethod (sigClass, reinterpret_cast<method> (sigFloat), "float", A_FLOAT, 0);
    class_addmethod (sigClass, reinterpret_cast<method> (sigInt), "int", A_LONG, 0);
    class_dspinit (sigClass);
    class_register (CLASS_BOX, sigClass);

    printClass = class_new ("print", reinterpret_cast<method> (printNew), nullptr, sizeof (Print), nullptr, A_GIMME, 0);
    // One handler serves all five selectors: A_GIMME passes the selector along with the atoms, so
    // printAnything can print which message came in.
    for (const char* sel : { "bang", "int", "float", "list", "anything" })
        class_addmethod (printClass, reinterpret_cast<method> (printAnything), sel, A_GIMME, 0);
    class_register (CLASS_BOX, printClass);
}
} // namespace maxhost
