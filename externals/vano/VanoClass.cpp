// The vano~ class: registration, creation, destruction and assistance.

#include "externals/vano/VanoObject.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Registers vano~ with the host, builds one record per box and takes it down again. vano_main
// stores the class in vanoClass, which vano_new passes to object_alloc, so it must run before a
// box is created. vano_new checks the arguments before it allocates, then creates clocks and
// outlets and gives the requested and the active values the same start settings. vano_free goes in
// the order signal chain, clocks, buffers.
t_class* vanoClass = nullptr;

const char* const kInletText = "(signal) Input, (Messages) Control";
// Entry i describes outlet i + 1, the order of x->out, so a change here must go with the switch in
// vano_new that picks the outlet types.
const char* const kOutletTexts[kVanoOutlets] = {
    "(lists) Peak #, Freq [Hz], Level [Lin], Weight",
    "(int) Number of Peaks detected",
    "(int) Number of Spectral Pattern Peaks detected",
    "(float) Reference Level [dB] used",
    "(float) Maximum SPL Level [dB] found",
    "(float) Maximum Linear Level found",
    "(int) Computational speed factor",
    "(int) FFT size",
    "(int) First point of FFT to search for Peaks",
    "(int) Last point of FFT to search for Peaks",
    "(int) Downsampling factor",
    "(symbol) set (Name of analysis window)",
    "(float) Resulting resolution of FFT [Hz]",
    "(int) Sampling rate",
    "(int) Vector size",
};

bool isPowerOfTwo (long v)
{
    // A power of two has a single bit set: 1024 & 1023 is 0, while 1000 & 999 is 992. The test v >
    // 0 keeps out 0, which would pass the bit test.
    return v > 0 && (v & (v - 1)) == 0;
}

// An absent argument and a symbol both read as 0, which vano_new takes as not given. Floats are
// cut towards zero, so 0.5 counts as not given too.
long argument (long ac, const t_atom* av, long index)
{
    if (index >= ac)
        return 0;
    const long type = atom_gettype (av + index);
    if (type == A_LONG)
        return static_cast<long> (atom_getlong (av + index));
    if (type == A_FLOAT)
        return static_cast<long> (atom_getfloat (av + index));
    return 0;
}

template <typename T>
T* newBuffer (size_t count)
{
    // The memory is zeroed but no constructor runs, so T must be usable as plain zero bytes.
    return reinterpret_cast<T*> (sysmem_newptrclear (static_cast<t_ptr_size> (count * sizeof (T))));
}

void freeBuffer (void* p)
{
    if (p != nullptr)
        sysmem_freeptr (p);
}

/** Allocates the buffers in creation order; false (posted) on the first failure but the decimation buffer. */
bool allocateBuffers (t_vano* x, t_object* ob, int maxN)
{
    // One block holds two equal halves; vano_new points decimator.x at the first and decimator.y
    // at the second.
    x->decim = newBuffer<float> (2 * (kVanoHistory + kVanoMaxVector));
    if (x->decim == nullptr)
    {
        // Downsampling needs it: creation fails like the other buffers.
        object_error (ob, "decimation: can't allocate buffer");
        ouchstring ("Could not allocate memory for vano~");
        return false;
    }
    x->window = newBuffer<float> (maxN);
    if (x->window == nullptr)
        return object_error (ob, "window: can't allocate buffer"), ouchstring ("Could not allocate memory for vano~"), false;
    x->frame = newBuffer<float> (4 * static_cast<size_t> (maxN));
    if (x->frame == nullptr)
        return object_error (ob, "fft: can't allocate buffer"), ouchstring ("Could not allocate memory for vano~"), false;
    x->levels = newBuffer<float> (maxN / 2);
    if (x->levels == nullptr)
        return object_error (ob, "SPL fft: can't allocate buffer"), ouchstring ("Could not allocate memory for vano~"), false;
    x->peaks = newBuffer<VanoPeak> (kVanoMaxPeaks);
    // Each step runs only if the one before it succeeded, so a failure anywhere leaves reports
    // null and the single test below covers all five allocations.
    x->table = x->peaks ? newBuffer<VanoPeak*> (kVanoMaxPeaks) : nullptr;
    x->spTable = x->table ? newBuffer<VanoPeak*> (kVanoMaxPeaks) : nullptr;
    x->results = x->spTable ? newBuffer<VanoResults> (3) : nullptr;
    x->reports = x->results ? newBuffer<VanoReport> (3) : nullptr;
    if (x->reports == nullptr)
        return object_error (ob, "peaks structures: can't allocate buffer"), ouchstring ("Could not allocate memory for vano~"), false;
    return true;
}

// Clearing the pointers makes a second call do nothing, and the null test in freeBuffer allows for
// buffers that were never allocated.
void freeBuffers (t_vano* x)
{
    freeBuffer (x->decim);
    freeBuffer (x->window);
    freeBuffer (x->frame);
    freeBuffer (x->levels);
    freeBuffer (x->peaks);
    freeBuffer (x->table);
    freeBuffer (x->spTable);
    freeBuffer (x->results);
    freeBuffer (x->reports);
    x->decim = x->window = x->frame = x->levels = nullptr;
    x->peaks = nullptr;
    x->table = x->spTable = nullptr;
    x->results = nullptr;
    x->reports = nullptr;
}
} // namespace

int vano_main()
{
    t_class* c = class_new ("vano~", reinterpret_cast<method> (vano_new), reinterpret_cast<method> (vano_free),
                            sizeof (t_vano), nullptr, A_GIMME, 0);
    class_addmethod (c, reinterpret_cast<method> (vano_dsp64), "dsp64", A_CANT, 0);
    class_addmethod (c, reinterpret_cast<method> (vano_assist), "assist", A_CANT, 0);
    vano_register_messages (c);
    class_dspinit (c);
    class_register (CLASS_BOX, c);
    vanoClass = c;
    post ("vano~, version %s", "03/2018 (6)");
    return 0;
}

void* vano_new (t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    const long maxN = argument (ac, av, 0);
    long N = argument (ac, av, 1);
    long first = argument (ac, av, 2);
    long last = argument (ac, av, 3);
    long D = argument (ac, av, 4);
    if (maxN == 0)
    {
        object_error (nullptr, "vano~: first argument missing (maximum fft size from %d to %d)", kVanoMinN, kVanoMaxN);
        return nullptr;
    }
    if (! isPowerOfTwo (maxN) || maxN < kVanoMinN || maxN > kVanoMaxN)
    {
        object_error (nullptr, "vano~: maximum fft size must be a power of two between %d and %d", kVanoMinN, kVanoMaxN);
        return nullptr;
    }
    if (N == 0)
        N = maxN < 1024 ? maxN : 1024; // the default never exceeds the buffers
    else if (! isPowerOfTwo (N) || N < kVanoMinN || N > maxN)
    {
        object_error (nullptr, "vano~: fft size must be a power of two between %d and %d", kVanoMinN, static_cast<int> (maxN));
        return nullptr;
    }
    // Search bounds out of range are replaced, not refused. With N = 1024, first 600 becomes 0 and
    // last 0 becomes 512; first 300 with last 200 gives last 300. Afterwards 0 <= first <= last <=
    // N / 2 holds.
    if (first < 1 || first > N / 2)
        first = 0;
    if (last < 1 || last > N / 2)
        last = N / 2;
    if (last < first)
        last = first;
    if (D == 0)
        D = 1;
    else if (D != 1 && D != 2 && D != 4)
    {
        object_error (nullptr, "vano~: downsampling factor must be 1, 2 or 4");
        return nullptr;
    }

    void* mem = object_alloc (vanoClass);
    if (mem == nullptr)
        return nullptr;
    // The host hands out zeroed memory past the header: construct the C++ members in place.
    t_pxobject header;
    // Value-initialising t_vano zeroes the whole record, ob included, so the header the host
    // filled in is saved before and put back after.
    std::memcpy (&header, mem, sizeof header);
    auto* x = new (mem) t_vano();
    std::memcpy (&x->ob, &header, sizeof header);
    t_object* ob = &x->ob.z_ob;
    if (! allocateBuffers (x, ob, static_cast<int> (maxN)))
    {
        object_free (ob);
        return nullptr;
    }

    x->paramsClock = clock_new (x, reinterpret_cast<method> (vano_params_tick));
    x->resultsClock = clock_new (x, reinterpret_cast<method> (vano_results_tick));
    x->consoleClock = clock_new (x, reinterpret_cast<method> (vano_console_tick));
    if (x->paramsClock == nullptr || x->resultsClock == nullptr || x->consoleClock == nullptr)
    {
        object_free (ob);
        return nullptr;
    }
    z_dsp_setup (&x->ob, 1);
    // The host adds each new outlet to the left of the earlier ones, so the loop runs downwards
    // and out[0] ends up leftmost.
    for (int i = kVanoOutlets - 1; i >= 0; --i)
    {
        switch (i + 1)
        {
            case 1: x->out[i] = listout (x); break;
            case 2: case 3: case 7: case 8: case 9: case 10: case 11: case 14: case 15: x->out[i] = intout (x); break;
            // A null type lets outlet 12 carry any message, as the window name needs. The default
            // case is left with outlets 4, 5, 6 and 13.
            case 12: x->out[i] = outlet_new (x, nullptr); break;
            default: x->out[i] = floatout (x); break;
        }
    }

    for (int i = 0; i < kVanoWindowCount; ++i)
        x->windowSymbols[i] = gensym (vano_window_name (i));
    x->setSymbol = gensym ("set");
    std::memcpy (x->coefA2, kVanoDecimA2, sizeof x->coefA2);
    std::memcpy (x->coefB2, kVanoDecimB2, sizeof x->coefB2);
    std::memcpy (x->coefA4, kVanoDecimA4, sizeof x->coefA4);
    std::memcpy (x->coefB4, kVanoDecimB4, sizeof x->coefB4);
    x->decimator.x = x->decim;
    x->decimator.y = x->decim + kVanoHistory + kVanoMaxVector;

    // Requested values: the defaults and the arguments.
    x->reqRefLevel = 90.0f;
    x->reqKeep = 0;
    x->reqOutLevel = 0.0f;
    x->reqN = static_cast<int> (N);
    x->reqFirst = static_cast<float> (first);
    x->reqLast = static_cast<float> (last);
    x->reqD = static_cast<int> (D);
    x->reqWindow = 2;
    x->reqWidth = 2;
    x->reqThreshold = 2.0f;
    x->reqMaxPeaks = 100;
    x->reqMaxListPeaks = 40;
    x->reqSortKey = 0;
    x->reqSpOnly = 0;
    x->reqFormat = 0;
    x->reqTranspo = 1.0f;
    x->reqShift = 0.0f;
    x->reqSpeed = 8;

    // Active values.
    x->speed = 8;
    x->maxN = static_cast<int> (maxN);
    x->N = static_cast<int> (N);
    x->halfN = static_cast<int> (N / 2);
    x->first = static_cast<int> (first);
    x->last = static_cast<int> (last);
    x->D = static_cast<int> (D);
    x->windowType = 2;
    x->refLevel = 90.0f;
    x->vs = static_cast<int> (sys_getblksize());
    x->sr = sys_getsr();
    // In kHz per bin, unlike the Hz of vano_requested_resolution_hz: 48000 / (1 * 1024 * 1000) =
    // 0.046875.
    x->resolution = sys_getsr() / (static_cast<double> (D) * N * 1000.0);
    // Comes after N and windowType are set, since the refill works from these active values.
    vano_refill_window (x);

    x->flags.fetch_or (kVanoFlagAll);
    // The first echo goes through the clock so that it leaves after vano_new has returned, when
    // patch cords can be attached.
    clock_delay (x->paramsClock, 0);
    return x;
}

void vano_free (t_vano* x)
{
    // Leaves the signal chain first, so the perform routine is out of the way before its clocks
    // and buffers go.
    z_dsp_free (&x->ob);
    // The clocks go before the buffers because their ticks read the results and reports.
    if (x->paramsClock != nullptr)
        freeobject (static_cast<t_object*> (x->paramsClock));
    if (x->resultsClock != nullptr)
        freeobject (static_cast<t_object*> (x->resultsClock));
    if (x->consoleClock != nullptr)
        freeobject (static_cast<t_object*> (x->consoleClock));
    x->paramsClock = x->resultsClock = x->consoleClock = nullptr;
    freeBuffers (x);
}

void vano_assist (t_vano* x, void* b, long io, long index, char* text)
{
    (void) x;
    (void) b;
    if (text == nullptr)
        return;
    // io is 1 for an inlet and 2 for an outlet, with index counted from 0. An outlet index out of
    // range leaves text as it was.
    if (io == 1)
        std::snprintf (text, 512, "%s", kInletText);
    else if (io == 2 && index >= 0 && index < kVanoOutlets)
        std::snprintf (text, 512, "%s", kOutletTexts[index]);
}
