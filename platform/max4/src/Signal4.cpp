// The Max 4 signal chain: dsp, dsp_add and float perform routines on the
// host's dsp64 and perform64.

#include "Layer4.h"

#include <cstdarg>

namespace max4
{
namespace
{
// Runs Max 4 float perform routines inside the host's 64-bit chain. At chain start dsp64 builds
// float buffers and signal records, points this variable at the new chain and calls the class's
// dsp method, whose max4_dsp_add calls append routines to it. If there are any, perform64 is
// registered with the chain as its user data. For each vector it narrows the inputs to float, runs
// the routines in the order added and widens the outputs.
Chain4* building = nullptr; // the chain the dsp method being called fills

void perform64 (t_object* x, t_object* dsp, double** ins, long numins, double** outs, long numouts,
                long frames, long flags, void* userparam)
{
    (void) dsp;
    (void) flags;
    auto* c = static_cast<Chain4*> (userparam);
    // A failure lasts until the next chain start, which builds a new Chain4.
    const bool ok = ! c->failed.load (std::memory_order_relaxed);
    if (ok)
    {
        // All inputs are copied before any output is written, since the host may give an inlet and
        // an outlet the same buffer. The float buffers hold maxvs samples, so frames must not
        // exceed that.
        for (long i = 0; i < numins && i < static_cast<long> (c->ins.size()); ++i)
            for (long k = 0; k < frames; ++k)
                c->ins[static_cast<size_t> (i)][static_cast<size_t> (k)] = static_cast<float> (ins[i][k]);
        for (Routine& r : c->routines)
        {
            max4_int* w = r.w.data();
            auto f = reinterpret_cast<max4_perfroutine> (w[0]);
            // A routine must return the address just past its own words: with 3 arguments there
            // are 4 words, so w + 4 is expected.
            if (f (w) != w + r.w.size())
            {
                c->failed.store (true, std::memory_order_relaxed);
                object_error (x, "perform routine returned a wrong pointer: the object is silenced");
                break;
            }
        }
    }
    // Read again after the loop, so a failure in this vector already silences it.
    const bool silent = c->failed.load (std::memory_order_relaxed);
    for (long j = 0; j < numouts; ++j)
    {
        const bool have = j < static_cast<long> (c->outs.size());
        for (long k = 0; k < frames; ++k)
            outs[j][k] = have && ! silent ? static_cast<double> (c->outs[static_cast<size_t> (j)][static_cast<size_t> (k)]) : 0.0;
    }
}

long signalOutlets (t_object* x)
{
    long n = 0;
    const long count = maxhost::getOutletCount (x);
    for (long j = 0; j < count; ++j)
        n += maxhost::isSignalOutlet (x, j) ? 1 : 0;
    return n;
}
} // namespace

void dsp64 (t_object* x, t_object* dsp, short* count, double sr, long maxvs, long flags)
{
    (void) flags;
    Class4* cls = classOf (x);
    if (cls == nullptr || cls->dsp == nullptr || maxvs <= 0)
        return;
    Object4& o = objectOf (x);
    const long nin = o.signals;
    // Only signal outlets get a buffer and a record.
    const long nout = signalOutlets (x);
    auto* c = new Chain4;
    const auto vs = static_cast<size_t> (maxvs);
    c->ins.assign (static_cast<size_t> (nin), std::vector<float> (vs, 0.0f));
    c->outs.assign (static_cast<size_t> (nout), std::vector<float> (vs, 0.0f));
    for (auto& v : c->ins)
        c->signals.push_back (max4_signal { maxvs, v.data(), static_cast<float> (sr) });
    for (auto& v : c->outs)
        c->signals.push_back (max4_signal { maxvs, v.data(), static_cast<float> (sr) });
    std::vector<max4_signal*> sp;
    // Pointers are taken once signals is complete, because push_back may move the records. Inputs
    // come first: with 2 inputs and 1 output, the output is sp[2].
    for (max4_signal& s : c->signals)
        sp.push_back (&s);
    // The host builds the chain on the main thread while no vector runs: the
    // previous signal state of the object is no longer used.
    delete o.chain;
    o.chain = c;
    building = c;
    using Dsp = void (*) (void*, max4_signal**, short*);
    reinterpret_cast<Dsp> (cls->dsp) (x, sp.empty() ? nullptr : sp.data(), count);
    building = nullptr;
    if (! c->routines.empty())
        dsp_add64 (dsp, x, &perform64, 0, c);
}
} // namespace max4

using namespace max4;

extern "C" {

void max4_dsp_add (max4_perfroutine f, int n, ...)
{
    if (building == nullptr || f == nullptr || n < 0)
    {
        max4_error ("dsp_add outside a dsp method");
        return;
    }
    Routine r;
    // Word 0 is the routine itself; n counts only the arguments after it.
    r.w.push_back (reinterpret_cast<max4_int> (f));
    va_list args;
    va_start (args, n);
    // Each argument is read as a max4_int, so callers must pass values of that width.
    for (int i = 0; i < n; ++i)
        r.w.push_back (va_arg (args, max4_int));
    va_end (args);
    building->routines.push_back (std::move (r));
}

float max4_sys_getsr (void)
{
    return static_cast<float> (sys_getsr());
}

int max4_sys_getblksize (void)
{
    return static_cast<int> (sys_getblksize());
}

} // extern "C"
