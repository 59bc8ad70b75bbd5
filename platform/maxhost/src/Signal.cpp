// The signal chain: ordering, buffers, dsp64 / dsp_add64 and the audio thread.

#include "HandOff.h"
#include "HostInternal.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MAXHOST_WIDE_SUMS 1
#endif

namespace maxhost::detail
{
namespace
{
struct Perform
{
    t_perfroutine64 fn;
    long flags;
    void* user;
};

struct TestInput
{
    std::vector<double> samples;
    size_t position = 0;
};

struct Node
{
    t_object* x = nullptr;
    std::vector<Perform> performs;
    std::vector<double*> ins, outs;
    std::vector<std::vector<const double*>> sources; // per inlet: outlet buffers to sum
    std::vector<TestInput*> inputs;                  // per inlet, may be NULL
    std::vector<std::vector<double>*> captures;      // per outlet, may be NULL
};

/** What ends a run of vectors before its count: nothing, a clock check
    that finds a due clock, or also work queued for the main thread. */
enum class Stops { None, Clocks, ClocksAndWork };

// Runs a run of vectors on its own thread when asked; the main thread waits
// for it. Between two vectors of a run nothing blocks and nothing is called
// on the system: the stop tests are atomic reads.
class AudioWorker
{
public:
    /** vector runs one vector; stopAfter says, after it, whether the run ends. */
    void start (std::function<void()> vector, std::function<bool (Stops)> stopAfter)
    {
        processVector = std::move (vector);
        stopAfterVector = std::move (stopAfter);
        quit = false;
        thread = std::thread ([this] { loop(); });
    }

    void stop()
    {
        if (! thread.joinable())
            return;
        quit = true;
        request.signal();
        thread.join();
    }

    /** Hands over a run of up to count vectors. */
    void post (long count, Stops stops)
    {
        todo = count;
        mode = stops;
        request.signal();
    }

    /** Waits for the run; returns how many vectors it ran. */
    long wait()
    {
        finished.wait();
        return ran;
    }

private:
    void loop()
    {
        for (;;)
        {
            request.wait();
            if (quit)
                return;
            long n = 0;
            while (n < todo)
            {
                processVector();
                ++n;
                if (mode != Stops::None && stopAfterVector (mode))
                    break;
            }
            ran = n;
            finished.signal();
        }
    }

    std::thread thread;
    HandOff request, finished;
    // Written by one side before it signals, read by the other after its wait.
    long todo = 0;
    long ran = 0;
    Stops mode = Stops::None;
    bool quit = false;
    std::function<void()> processVector;
    std::function<bool (Stops)> stopAfterVector;
};

struct ChainState
{
    double sampleRate = 44100.0;
    long vectorSize = 64;
    bool aliasing = false;
    std::atomic<bool> running { false };
    bool graphDirty = false;
    std::vector<Node> nodes;
    std::vector<double> pool;
    std::atomic<long long> frames { 0 };
    long long plannedFrames = 0;
    t_object* dspObject = nullptr;
    bool building = false;
    std::map<std::pair<t_object*, long>, TestInput> inputs;
    std::map<std::pair<t_object*, long>, std::vector<double>> captures;
    /** Vectors since the last clock check (audio thread during a run, main
        thread between runs; at the interval after a run: check now). */
    long sinceCheck = 0;
    std::atomic<bool> oneVector { false }; ///< the test switch
    AudioWorker worker;
};

ChainState& chain()
{
    static ChainState* c = new ChainState;
    return *c;
}

void dspAdd64Method (t_object* dsp, t_object* x, t_perfroutine64 f, long flags, void* user)
{
    (void) dsp;
    dsp_add64 (chain().dspObject, x, f, flags, user);
}

t_object* dspObject()
{
    ChainState& c = chain();
    if (c.dspObject == nullptr)
    {
        t_class* cls = hostClass ("dspchain", sizeof (t_object), nullptr);
        class_addmethod (cls, reinterpret_cast<method> (dspAdd64Method), "dsp_add64", A_CANT, 0);
        c.dspObject = static_cast<t_object*> (object_alloc (cls));
        objectRec (c.dspObject)->persistent = true;
    }
    return c.dspObject;
}

std::vector<OutletRec*> signalOutlets (ObjectRec* r)
{
    std::vector<OutletRec*> out;
    for (OutletRec* o : r->outlets)
        if (o->isSignal())
            out.push_back (o);
    return out;
}

// The sum of an inlet's sources, eight samples at a time in AVX registers on
// processors with AVX2, then four at a time in SSE2 lanes: the same
// additions, in the same order, as element by element.

#if MAXHOST_WIDE_SUMS
const bool wideSums = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

__attribute__ ((target ("avx2"))) long startSumWide (double* in, const double* src, long vs)
{
    const __m256d zero = _mm256_setzero_pd();
    long k = 0;
    for (; k + 8 <= vs; k += 8)
    {
        _mm256_storeu_pd (in + k, _mm256_add_pd (zero, _mm256_loadu_pd (src + k)));
        _mm256_storeu_pd (in + k + 4, _mm256_add_pd (zero, _mm256_loadu_pd (src + k + 4)));
    }
    return k;
}

__attribute__ ((target ("avx2"))) long addToSumWide (double* in, const double* src, long vs)
{
    long k = 0;
    for (; k + 8 <= vs; k += 8)
    {
        _mm256_storeu_pd (in + k, _mm256_add_pd (_mm256_loadu_pd (in + k), _mm256_loadu_pd (src + k)));
        _mm256_storeu_pd (in + k + 4, _mm256_add_pd (_mm256_loadu_pd (in + k + 4), _mm256_loadu_pd (src + k + 4)));
    }
    return k;
}
#endif

/** in[k] = 0 + src[k] (a -0 becomes +0, as on a zeroed inlet). */
void startSum (double* in, const double* src, long vs)
{
    long k = 0;
#if MAXHOST_WIDE_SUMS
    if (wideSums)
        k = startSumWide (in, src, vs);
#endif
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    for (; k + 4 <= vs; k += 4)
    {
        _mm_storeu_pd (in + k, _mm_add_pd (zero, _mm_loadu_pd (src + k)));
        _mm_storeu_pd (in + k + 2, _mm_add_pd (zero, _mm_loadu_pd (src + k + 2)));
    }
#endif
    for (; k < vs; ++k)
        in[k] = 0.0 + src[k];
}

/** in[k] += src[k]. */
void addToSum (double* in, const double* src, long vs)
{
    long k = 0;
#if MAXHOST_WIDE_SUMS
    if (wideSums)
        k = addToSumWide (in, src, vs);
#endif
#if defined(__SSE2__)
    for (; k + 4 <= vs; k += 4)
    {
        _mm_storeu_pd (in + k, _mm_add_pd (_mm_loadu_pd (in + k), _mm_loadu_pd (src + k)));
        _mm_storeu_pd (in + k + 2, _mm_add_pd (_mm_loadu_pd (in + k + 2), _mm_loadu_pd (src + k + 2)));
    }
#endif
    for (; k < vs; ++k)
        in[k] += src[k];
}

void processVector()
{
    ChainState& c = chain();
    const long vs = c.vectorSize;
    const size_t bytes = sizeof (double) * static_cast<size_t> (vs);
    for (Node& n : c.nodes)
    {
        for (size_t i = 0; i < n.ins.size(); ++i)
        {
            // The inlet is the sum of its sources on zero (0 + x, so a -0
            // arrives as +0), then its test input.
            double* in = n.ins[i];
            const std::vector<const double*>& sources = n.sources[i];
            if (sources.empty())
                std::memset (in, 0, bytes);
            else
                startSum (in, sources[0], vs);
            for (size_t s = 1; s < sources.size(); ++s)
                addToSum (in, sources[s], vs);
            if (TestInput* t = n.inputs[i])
                for (long k = 0; k < vs && t->position < t->samples.size(); ++k)
                    in[k] += t->samples[t->position++];
        }
        for (const Perform& p : n.performs)
            p.fn (n.x, c.dspObject, n.ins.data(), static_cast<long> (n.ins.size()), n.outs.data(),
                  static_cast<long> (n.outs.size()), vs, p.flags, p.user);
        for (size_t j = 0; j < n.captures.size(); ++j)
            if (std::vector<double>* cap = n.captures[j])
                if (cap->size() + static_cast<size_t> (vs) <= cap->capacity())
                    cap->insert (cap->end(), n.outs[j], n.outs[j] + vs);
    }
    c.frames.store (c.frames.load (std::memory_order_relaxed) + vs, std::memory_order_release);
    advanceSchedulerTime (static_cast<double> (vs) * 1000.0 / c.sampleRate);
}

// Audio thread, after each vector of a run: counts it towards the next clock
// check (one that finds nothing due is passed without a hand-off) and says
// whether the main thread has work now.
bool stopAfterVector (Stops stops)
{
    ChainState& c = chain();
    if (++c.sinceCheck >= clockInterval())
    {
        if (c.oneVector.load (std::memory_order_relaxed) || clocksMayBeDue())
            return true;
        c.sinceCheck = 0;
    }
    return stops == Stops::ClocksAndWork && workWaiting();
}

// Main thread: one hand-off of up to count vectors, then the clock check the
// run stopped for, if any. Returns how many vectors ran.
long runBatch (long count, Stops stops)
{
    ChainState& c = chain();
    if (! c.running)
        return 0; // a clock routine stopped the chain
    if (c.oneVector.load (std::memory_order_relaxed))
        count = std::min (count, 1L);
    c.worker.post (count, stops);
    const long ran = c.worker.wait();
    if (c.sinceCheck >= clockInterval())
    {
        c.sinceCheck = 0;
        runDueClocks();
    }
    return ran;
}

void callDspState (t_object* x, long on)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return;
    auto it = r->cls->methods.find (gensym ("dspstate"));
    if (it != r->cls->methods.end())
        reinterpret_cast<void (*) (t_object*, long)> (it->second.fn) (x, on);
}

// Orders the signal objects so that every source runs before its receivers.
bool orderNodes (std::vector<t_object*>& objects, t_object** loopMember)
{
    std::map<t_object*, int> indegree;
    for (t_object* x : objects)
        indegree[x] = 0;
    for (t_object* x : objects)
        for (OutletRec* o : signalOutlets (objectRec (x)))
            for (const Cord& cd : o->cords)
                if (indegree.count (cd.to) != 0)
                    ++indegree[cd.to];
    std::vector<t_object*> ordered;
    std::vector<bool> placed (objects.size(), false);
    bool progress = true;
    while (progress && ordered.size() < objects.size())
    {
        progress = false;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (placed[i] || indegree[objects[i]] != 0)
                continue;
            placed[i] = true;
            progress = true;
            ordered.push_back (objects[i]);
            for (OutletRec* o : signalOutlets (objectRec (objects[i])))
                for (const Cord& cd : o->cords)
                    if (indegree.count (cd.to) != 0)
                        --indegree[cd.to];
            break; // restart from the oldest object: keeps creation order among peers
        }
    }
    if (ordered.size() < objects.size())
    {
        for (size_t i = 0; i < objects.size(); ++i)
            if (! placed[i])
            {
                *loopMember = objects[i];
                break;
            }
        return false;
    }
    objects = ordered;
    return true;
}
} // namespace

bool oneVectorPerHandOff()
{
    return chain().oneVector.load (std::memory_order_relaxed);
}

void chainGraphChanged()
{
    chain().graphDirty = true;
}

void chainRestartIfDirty()
{
    ChainState& c = chain();
    if (c.graphDirty && c.running)
    {
        stopChain();
        startChain();
    }
    c.graphDirty = false;
}

bool chainBeforeFree (t_object* x)
{
    ChainState& c = chain();
    if (! c.running)
        return false;
    for (const Node& n : c.nodes)
        if (n.x == x)
        {
            stopChain();
            return true;
        }
    return false;
}

void chainAfterFree (bool restart)
{
    if (restart)
        startChain();
}

void chainObjectFreed (t_object* x)
{
    ChainState& c = chain();
    for (auto it = c.inputs.begin(); it != c.inputs.end();)
        it = it->first.first == x ? c.inputs.erase (it) : std::next (it);
    for (auto it = c.captures.begin(); it != c.captures.end();)
        it = it->first.first == x ? c.captures.erase (it) : std::next (it);
}

void resetChain()
{
    ChainState& c = chain();
    stopChain();
    c.sampleRate = 44100.0;
    c.vectorSize = 64;
    c.aliasing = false;
    c.plannedFrames = 0;
    c.frames = 0; // chain time starts again, as the scheduler time does
    c.sinceCheck = 0;
    c.oneVector = false;
    c.inputs.clear();
    c.captures.clear();
    c.graphDirty = false;
}
} // namespace maxhost::detail

namespace maxhost
{
using namespace detail;

bool setSampleRate (double sampleRateHz)
{
    if (! std::isfinite (sampleRateHz) || sampleRateHz <= 0.0)
        return false;
    ChainState& c = chain();
    const bool wasRunning = c.running;
    stopChain();
    c.sampleRate = sampleRateHz;
    return wasRunning ? startChain() : true;
}

bool setVectorSize (long vectorSize)
{
    if (vectorSize < 1 || vectorSize > 4096)
        return false;
    ChainState& c = chain();
    const bool wasRunning = c.running;
    stopChain();
    c.vectorSize = vectorSize;
    return wasRunning ? startChain() : true;
}

void setInPlaceAliasing (bool on)
{
    ChainState& c = chain();
    const bool wasRunning = c.running;
    stopChain();
    c.aliasing = on;
    if (wasRunning)
        startChain();
}

bool isChainRunning()
{
    return chain().running;
}

long long getChainFrames()
{
    return chain().frames;
}

void setPlannedFrames (long long frames)
{
    chain().plannedFrames = frames > 0 ? frames : 0;
}

long long getPlannedFrames()
{
    return chain().plannedFrames;
}

bool startChain()
{
    ChainState& c = chain();
    if (c.running)
        return true;
    c.graphDirty = false;
    std::vector<t_object*> objects;
    for (t_object* x : liveObjects())
        if (ObjectRec* r = objectRec (x); r != nullptr && r->isSignal)
            objects.push_back (x);
    t_object* loopMember = nullptr;
    if (! orderNodes (objects, &loopMember))
    {
        object_error (loopMember, "%s: signal loop: the signal chain does not start",
                      objectRec (loopMember)->cls->name.c_str());
        return false;
    }

    // Buffers: one per signal inlet and one per signal outlet of every object.
    const long vs = c.vectorSize;
    std::map<OutletRec*, std::pair<size_t, size_t>> outletSlot; // node, outlet index
    c.nodes.clear();
    c.nodes.resize (objects.size());
    size_t buffers = 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        ObjectRec* r = objectRec (objects[i]);
        Node& n = c.nodes[i];
        n.x = objects[i];
        const auto outs = signalOutlets (r);
        n.ins.assign (static_cast<size_t> (r->signalInlets), nullptr);
        n.outs.assign (outs.size(), nullptr);
        n.sources.assign (n.ins.size(), {});
        n.inputs.assign (n.ins.size(), nullptr);
        n.captures.assign (n.outs.size(), nullptr);
        for (size_t j = 0; j < outs.size(); ++j)
            outletSlot[outs[j]] = { i, j };
        buffers += n.ins.size() + n.outs.size();
    }
    c.pool.assign (buffers * static_cast<size_t> (vs), 0.0);

    // Connection counts: cords per signal inlet, then per signal outlet.
    std::vector<std::vector<short>> counts (objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        counts[i].assign (c.nodes[i].ins.size() + c.nodes[i].outs.size(), 0);
    std::vector<std::vector<std::pair<size_t, size_t>>> sourceSlots (objects.size());
    std::map<t_object*, size_t> nodeOf;
    for (size_t i = 0; i < objects.size(); ++i)
        nodeOf[objects[i]] = i;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const auto outs = signalOutlets (objectRec (objects[i]));
        for (size_t j = 0; j < outs.size(); ++j)
            for (const Cord& cd : outs[j]->cords)
            {
                auto to = nodeOf.find (cd.to);
                if (to == nodeOf.end() || cd.inlet >= static_cast<long> (c.nodes[to->second].ins.size()))
                    continue;
                ++counts[i][c.nodes[i].ins.size() + j];
                ++counts[to->second][static_cast<size_t> (cd.inlet)];
            }
    }
    for (auto& [key, input] : c.inputs)
        if (auto it = nodeOf.find (key.first); it != nodeOf.end() && key.second < static_cast<long> (c.nodes[it->second].ins.size()))
        {
            c.nodes[it->second].inputs[static_cast<size_t> (key.second)] = &input;
            ++counts[it->second][static_cast<size_t> (key.second)];
        }
    for (auto& [key, capture] : c.captures)
        if (auto it = nodeOf.find (key.first); it != nodeOf.end() && key.second < static_cast<long> (c.nodes[it->second].outs.size()))
        {
            Node& n = c.nodes[it->second];
            n.captures[static_cast<size_t> (key.second)] = &capture;
            ++counts[it->second][n.ins.size() + static_cast<size_t> (key.second)];
        }

    // dsp64 of every object, sources first; each answers with dsp_add64.
    c.running = true;
    c.building = true;
    t_object* dsp = dspObject();
    for (size_t i = 0; i < objects.size(); ++i)
    {
        auto it = objectRec (objects[i])->cls->methods.find (gensym ("dsp64"));
        if (it == objectRec (objects[i])->cls->methods.end())
            continue;
        using Dsp64 = void (*) (t_object*, t_object*, short*, double, long, long);
        reinterpret_cast<Dsp64> (it->second.fn) (objects[i], dsp, counts[i].data(), c.sampleRate, vs, 0);
    }
    c.building = false;

    // Buffers are handed out now that the objects said whether they work in place.
    size_t next = 0;
    for (Node& n : c.nodes)
    {
        for (double*& p : n.outs)
            p = c.pool.data() + (next++) * static_cast<size_t> (vs);
        const auto* px = reinterpret_cast<const t_pxobject*> (n.x);
        const bool alias = c.aliasing && ! n.performs.empty() && (px->z_misc & Z_NO_INPLACE) == 0;
        for (size_t k = 0; k < n.ins.size(); ++k)
            n.ins[k] = alias && k < n.outs.size() ? n.outs[k] : c.pool.data() + (next++) * static_cast<size_t> (vs);
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const auto outs = signalOutlets (objectRec (objects[i]));
        for (size_t j = 0; j < outs.size(); ++j)
            for (const Cord& cd : outs[j]->cords)
                if (auto to = nodeOf.find (cd.to); to != nodeOf.end() && cd.inlet < static_cast<long> (c.nodes[to->second].ins.size()))
                    c.nodes[to->second].sources[static_cast<size_t> (cd.inlet)].push_back (c.nodes[i].outs[j]);
    }
    for (Node& n : c.nodes)
        callDspState (n.x, 1);
    c.worker.start (processVector, stopAfterVector);
    return true;
}

void stopChain()
{
    ChainState& c = chain();
    if (! c.running)
        return;
    c.worker.stop();
    c.running = false;
    std::vector<t_object*> objects;
    for (const Node& n : c.nodes)
        objects.push_back (n.x);
    c.nodes.clear();
    for (t_object* x : objects)
        callDspState (x, 0);
}

bool runVectors (long count)
{
    ChainState& c = chain();
    if (! c.running && ! startChain())
        return false;
    for (auto& [key, capture] : c.captures)
        capture.reserve (capture.size() + static_cast<size_t> (count) * static_cast<size_t> (c.vectorSize));
    // Due clocks fire on the scheduler thread after every clockInterval() vectors
    // (counted across calls).
    for (long done = 0; done < count;)
    {
        const long ran = runBatch (count - done, Stops::Clocks);
        if (ran == 0)
            return false;
        done += ran;
    }
    return true;
}

long runVectorsUntilWork (long count)
{
    ChainState& c = chain();
    if (count <= 0 || (! c.running && ! startChain()))
        return 0;
    for (auto& [key, capture] : c.captures)
        capture.reserve (capture.size() + static_cast<size_t> (count) * static_cast<size_t> (c.vectorSize));
    return runBatch (count, Stops::ClocksAndWork);
}
} // namespace maxhost

namespace maxhost::test
{
using namespace detail;

void setSignalInput (t_object* x, long inlet, std::vector<double> samples)
{
    ChainState& c = chain();
    const bool wasRunning = c.running;
    stopChain();
    c.inputs[{ x, inlet }] = TestInput { std::move (samples), 0 };
    if (wasRunning)
        startChain();
}

void captureSignal (t_object* x, long outlet)
{
    ChainState& c = chain();
    const bool wasRunning = c.running;
    stopChain();
    c.captures[{ x, outlet }];
    if (wasRunning)
        startChain();
}

std::vector<double> capturedSignal (t_object* x, long outlet)
{
    auto it = chain().captures.find ({ x, outlet });
    return it != chain().captures.end() ? it->second : std::vector<double>();
}

static long vectorsFor (long samples)
{
    const long vs = chain().vectorSize;
    return samples <= 0 ? 0 : (samples + vs - 1) / vs;
}

bool run (long samples)
{
    return runVectors (vectorsFor (samples));
}

bool runWhileSending (long samples, const std::function<void()>& work)
{
    ChainState& c = chain();
    if (! c.running && ! startChain())
        return false;
    const long count = vectorsFor (samples);
    for (auto& [key, capture] : c.captures)
        capture.reserve (capture.size() + static_cast<size_t> (count) * static_cast<size_t> (c.vectorSize));
    c.worker.post (count, Stops::None);
    work();
    c.worker.wait();
    runDueClocks();
    return true;
}

void setOneVectorPerHandOff (bool on)
{
    chain().oneVector = on;
}
} // namespace maxhost::test

using namespace maxhost::detail;

extern "C" {

void class_dspinit (t_class* cls)
{
    if (ClassRec* c = classRec (cls))
        c->dsp = true;
}

void z_dsp_setup (t_pxobject* x, long nsignals)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return;
    r->isSignal = true;
    r->signalInlets = nsignals > 0 ? nsignals : 0;
    x->z_in = r->signalInlets;
    chainGraphChanged();
}

void z_dsp_free (t_pxobject* x)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return;
    ChainState& c = chain();
    if (c.running)
        for (const Node& n : c.nodes)
            if (n.x == &x->z_ob)
            {
                // The free routine runs on the main thread between vectors: stop the
                // chain before the object's buffers go (object_free restarts it).
                maxhost::stopChain();
                break;
            }
}

void dsp_add64 (t_object* dsp64, t_object* x, t_perfroutine64 f, long flags, void* userparam)
{
    ChainState& c = chain();
    (void) dsp64;
    if (! c.building || f == nullptr)
    {
        object_bug (x, "dsp_add64 outside dsp64");
        return;
    }
    for (Node& n : c.nodes)
        if (n.x == x)
        {
            n.performs.push_back ({ f, flags, userparam });
            return;
        }
    object_bug (x, "dsp_add64 for an object outside the signal chain");
}

long sys_getdspstate (void)
{
    return chain().running ? 1 : 0;
}

double sys_getsr (void)
{
    return chain().sampleRate;
}

long sys_getblksize (void)
{
    return chain().vectorSize;
}

} // extern "C"
