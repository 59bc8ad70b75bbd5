#pragma once
/** The vano~ object record and its functions.

    Messages (main or scheduler thread) write the requested values and
    flags; the perform routine (audio thread) copies them into the active
    values at states 0, 1, 11 and 12 only, and spreads one analysis over
    many vectors. Results, parameter echoes and console texts leave the audio
    thread through three clocks; the results and the report go through
    triple buffers, so the audio thread never writes the copy a clock reads
    and a newer result replaces an unsent one. */

#include "externals/vano/analysis/VanoAnalysis.h"
#include "externals/vano/VanoSnapshot.h"

#include "platform/maxhost/MaxApi.h"

#include <atomic>
#include <cstdint>

/** A word shared between threads without a lock (relaxed loads and stores). */
template <typename T>
struct VanoShared
{
    std::atomic<T> v { T() };
    operator T() const noexcept { return v.load (std::memory_order_relaxed); }
    VanoShared& operator= (T value) noexcept
    {
        v.store (value, std::memory_order_relaxed);
        return *this;
    }
};

/** Output flags of the parameter clock. */
enum : std::uint32_t
{
    kVanoFlagN = 0x01, kVanoFlagFirst = 0x02, kVanoFlagLast = 0x04, kVanoFlagD = 0x08,
    kVanoFlagWindow = 0x10, kVanoFlagResolution = 0x20, kVanoFlagRateAndVector = 0x40,
    kVanoFlagSpeed = 0x80, kVanoFlagReference = 0x100, kVanoFlagAll = 0x1ff
};

constexpr int kVanoOutlets = 15;
/** Failed interpolations waiting for the console clock. */
constexpr int kVanoFailureRing = 256;

struct t_vano
{
    t_pxobject ob;

    // ---- shared ----------------------------------------------------------
    std::atomic<std::uint32_t> flags { 0 };
    void* paramsClock = nullptr;
    void* resultsClock = nullptr;
    void* consoleClock = nullptr;
    void* out[kVanoOutlets] = {}; ///< out[0] is outlet 1

    // ---- owned buffers (sysmem_newptrclear) --------------------------------
    float* decim = nullptr;   ///< two histories of kVanoHistory + kVanoMaxVector
    float* window = nullptr;  ///< maxN
    float* frame = nullptr;   ///< 4 maxN
    float* levels = nullptr;  ///< maxN / 2
    VanoPeak* peaks = nullptr;
    VanoPeak** table = nullptr;   ///< all peaks
    VanoPeak** spTable = nullptr; ///< spectral-pattern peaks
    VanoResults* results = nullptr; ///< three
    VanoReport* reports = nullptr;  ///< three
    VanoTripleIndex resultsIndex;
    VanoTripleIndex reportIndex;

    float coefA2[9], coefB2[9], coefA4[9], coefB4[9];
    VanoDecimator decimator;
    VanoFhtWork fhtWork;

    // ---- requested values (any thread) ---------------------------------------
    VanoShared<float> reqRefLevel, reqOutLevel, reqFirst, reqLast, reqThreshold, reqTranspo, reqShift;
    VanoShared<int> reqKeep, reqN, reqD, reqWindow, reqWidth, reqMaxPeaks, reqMaxListPeaks, reqSortKey,
        reqSpOnly, reqFormat, reqSpeed;

    // ---- active values (audio thread; the parameter clock reads some) -------------
    VanoShared<int> speed, vs, maxN, N, first, last, D, windowType;
    VanoShared<double> sr; ///< Hz
    VanoShared<float> refLevel;
    VanoShared<double> resolution; ///< kHz per bin
    int halfN = 0, searchStart = 0, searchEnd = 0, margin = 2, binCount = 0;
    int width = 2, keep = 0, maxPeaks = 100, maxListPeaks = 40, sortKey = 0, spOnly = 0;
    float threshold = 2.0f, outLevel = 0.0f;
    double transpo = 1.0, shift = 0.0;

    // ---- results ---------------------------------------------------------------
    int nPeaks = 0, nSP = 0;
    float maxLevel = -150.0f;
    double maxLinear = 0.0;
    int lastListCount = 40; ///< scheduler thread
    int lastFormat = 0;     ///< scheduler thread

    // ---- control ---------------------------------------------------------------
    VanoShared<int> state;
    int substep = 1, toCollect = 0, framePos = 0;
    VanoSearch search;
    VanoShared<int> autoMode, bangRequest, printRequest;
    VanoShared<int> listRequest; ///< 0, 1 send lists, 2 print (taken at state 0)
    int resultsPending = 0;
    VanoShared<long> dspRunning; ///< a perform routine is in the chain
    long stepCount = 0;          ///< steps run so far (for tests)

    // ---- failed interpolations (audio -> console clock) ----------------------------
    int failures[kVanoFailureRing];
    std::atomic<unsigned> failureWrite { 0 }, failureRead { 0 };

    t_symbol* windowSymbols[kVanoWindowCount];
    t_symbol* setSymbol = nullptr;
    t_atom windowAtom;
};

// class and lifecycle (VanoClass.cpp)
int vano_main();
void* vano_new (t_symbol* s, long ac, t_atom* av);
void vano_free (t_vano* x);
void vano_assist (t_vano* x, void* b, long io, long index, char* text);

// messages (VanoMessages.cpp)
void vano_register_messages (t_class* c);
/** sr / (N D) in Hz with the requested N and D. */
double vano_requested_resolution_hz (t_vano* x);

// signal and states (VanoPerform.cpp)
void vano_dsp64 (t_vano* x, t_object* dsp64, short* count, double sr, long maxvs, long flags);
void vano_perform64 (t_vano* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                     long sampleframes, long flags, void* userparam);
/** Refills the window of the active type and N. */
void vano_refill_window (t_vano* x);

// clocks (VanoOutput.cpp)
void vano_params_tick (t_vano* x);
void vano_results_tick (t_vano* x);
void vano_console_tick (t_vano* x);
/** Audio thread: copies the sorted results into a free snapshot and schedules the results clock. */
void vano_publish_results (t_vano* x);
/** Audio thread: copies the report into a free snapshot and schedules the console clock. */
void vano_publish_report (t_vano* x);
