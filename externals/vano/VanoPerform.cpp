// Signal set-up and the state machine that spreads one analysis over many
// DSP vectors.

#include "externals/vano/VanoObject.h"

#include <cmath>

namespace
{
// Callback of the peak search and sole writer of the ring. It posts nothing itself: it stores the
// number and lets the console clock print it.
void recordFailure (void* context, int peakNumber)
{
    auto* x = static_cast<t_vano*> (context);
    const unsigned w = x->failureWrite.load (std::memory_order_relaxed);
    // The unsigned difference is the number of unread entries, and it stays right when the counter
    // wraps around.
    if (w - x->failureRead.load (std::memory_order_acquire) >= kVanoFailureRing)
        return; // the console is behind: drop the text rather than block
    x->failures[w % kVanoFailureRing] = peakNumber;
    // The slot is filled before this release store; the other order would let the console read an
    // old number.
    x->failureWrite.store (w + 1, std::memory_order_release);
    clock_delay (x->consoleClock, 0);
}

/** Takes the requested window and N when either changed. */
void takeWindowAndSize (t_vano* x)
{
    // The window is rebuilt only on a change, as that costs work proportional to N. Both callers
    // run between frames, so a frame is never windowed with two shapes.
    if (x->reqWindow != x->windowType || x->reqN != x->N)
    {
        x->windowType = static_cast<int> (x->reqWindow);
        x->N = static_cast<int> (x->reqN);
        x->halfN = x->N / 2;
        vano_refill_window (x);
    }
}

void takeResolution (t_vano* x)
{
    // The factor 1000 makes this kHz per bin: 44100 Hz with N = 4096 and D = 1 gives about
    // 0.01077. N and D must be taken first.
    x->resolution = x->sr / (static_cast<double> (x->N) * x->D * 1000.0);
}

void next (t_vano* x, int state)
{
    x->state = state;
    // Multi-part states count their parts from 1, so every change of state has to go through this
    // reset.
    x->substep = 1;
}

// Declared early because idle calls start and start calls collect within one step, so the vector
// that triggers an analysis is also its first input.
void stateStart (t_vano* x, const double* in);
void stateCollect (t_vano* x, const double* in);

void stateIdle (t_vano* x, const double* in)
{
    // send_lists and print (idle, manual mode): sort and output the last peaks.
    const int request = x->listRequest.v.exchange (0);
    if (request != 0 && x->autoMode == 0)
    {
        if (request == 1)
            x->resultsPending = 1;
        else
            x->printRequest = 1;
        // Enters at the sorting state, so the tables of the last analysis are sorted and sent
        // again without collecting new input.
        next (x, 11);
        return;
    }
    // Size, window, range and reference are taken here, between analyses, so the states that
    // follow work with one consistent set. The resolution comes after N and D because it is
    // computed from both.
    takeWindowAndSize (x);
    x->D = static_cast<int> (x->reqD);
    takeResolution (x);
    // Rounding outward, down for the first bin and up for the last, keeps partly covered bins in
    // the range.
    x->first = static_cast<int> (std::floor (static_cast<float> (x->reqFirst)));
    x->last = static_cast<int> (std::ceil (static_cast<float> (x->reqLast)));
    x->speed = static_cast<int> (x->reqSpeed);
    x->refLevel = static_cast<float> (x->reqRefLevel);
    if (x->flags.load() != 0)
        clock_delay (x->paramsClock, 0);
    if (x->bangRequest != 0 || x->autoMode != 0)
    {
        next (x, 1);
        stateStart (x, in);
    }
}

void stateStart (t_vano* x, const double* in)
{
    x->bangRequest = 0;
    x->resultsPending = 1;
    // Clears the filter histories so that the previous frame does not ring into this one.
    if (x->D > 1)
        vano_decim_init (x->decimator, x->D == 2 ? x->coefA2 : x->coefA4, x->D == 2 ? x->coefB2 : x->coefB4);
    x->keep = x->reqKeep;
    x->outLevel = x->reqOutLevel;
    x->width = x->reqWidth;
    x->threshold = x->reqThreshold;
    // Bins kept free on each side of the search range so that neighbours can be read; a width of 1
    // still gets 2.
    x->margin = x->width == 1 ? 2 : x->width;
    const int half = x->halfN;
    // With N = 4096, margin 2 and a requested range of 0 to 2048, the search runs from 2 to 2046,
    // so the spectra cover bins 0 to 2048.
    x->searchStart = x->first > x->margin ? static_cast<int> (x->first) : x->margin;
    x->searchEnd = x->last + x->margin > half ? half - x->margin : static_cast<int> (x->last);
    if (x->searchEnd < x->searchStart)
        x->searchEnd = x->searchStart; // nothing to search, but the ranges stay inside the buffers
    // Equals the length of the widened range, searchEnd + margin minus (searchStart - margin),
    // which spectrumStep halves.
    x->binCount = 2 * x->margin - x->searchStart + x->searchEnd;
    x->framePos = 0;
    x->maxPeaks = x->reqMaxPeaks;
    const long total = static_cast<long> (x->N) * x->D;
    // Vectors needed for one frame: N = 4096, D = 2 and vs = 64 take 8192 / 64 = 128. A vector as
    // long as the frame's input or longer counts as one.
    x->toCollect = x->vs < total ? static_cast<int> (total / x->vs) : 1;
    next (x, 2);
    stateCollect (x, in);
}

void stateCollect (t_vano* x, const double* in)
{
    if (x->D > 1)
        x->framePos = vano_collect_decimated (x->decimator, x->D, x->frame, x->window, x->framePos, x->N, in, x->vs);
    else
        x->framePos = vano_collect_input (x->frame, x->window, x->framePos, x->N, in, x->vs);
    // The vector passed on by stateStart is counted too. The frame ends by this count, not by
    // framePos.
    if (--x->toCollect <= 0)
        next (x, 3);
}

/** Runs [from, to) of a range split in halves (N of 8192 and more) or whole. */
template <typename Fn>
void spectrumStep (t_vano* x, int nextState, Fn&& fn)
{
    const int lo = x->searchStart - x->margin;
    const int hi = x->searchEnd + x->margin;
    if (x->N < 8192)
    {
        fn (lo, hi);
        next (x, nextState);
    }
    else if (x->substep == 1)
    {
        // For N = 8192 with bins 0 to 4096, the two calls handle [0, 2048) and [2048, 4096). The
        // state advances only after the second.
        fn (lo, lo + x->binCount / 2);
        x->substep = 2;
    }
    else
    {
        fn (lo + x->binCount / 2, hi);
        next (x, nextState);
    }
}

void statePeaks (t_vano* x)
{
    VanoSearch& s = x->search;
    if (x->substep == 1)
    {
        // Every entry points at its own record again before each search.
        for (int i = 0; i < kVanoMaxPeaks; ++i)
        {
            x->table[i] = &x->peaks[i];
            x->spTable[i] = &x->peaks[i];
        }
        VanoPeak& p = x->peaks[0];
        p.f = p.L = p.LX = p.WS = 0.0;
        s.S = x->levels;
        s.width = x->width;
        s.threshold = x->threshold;
        s.resolution = x->resolution;
        s.reference = x->refLevel;
        s.keepUnderThreshold = x->keep != 0;
        s.maxPeaks = x->maxPeaks;
        s.peaks = x->peaks;
        s.count = 0;
        s.bin = x->searchStart;
        s.onFailure = recordFailure;
        s.failureContext = x;
        x->nPeaks = 0;
    }
    // Each call raises the end bin by a quarter while s.bin keeps its place. With searchEnd = 2046
    // the ends are 511, 1023, 1534 and 2046.
    vano_find_peaks (s, x->searchEnd * x->substep / 4);
    x->nPeaks = s.count;
    if (x->substep == 4)
        next (x, 7);
    else
        ++x->substep;
}

/** Part `part` (1-based) of `parts` of the range [0, n). */
void split (int n, int part, int parts, int* from, int* to)
{
    *from = n * (part - 1) / parts;
    *to = n * part / parts;
}

// Performs one unit of work, so its cost per call stays limited. States 3 to 10 each build on what
// the one before left in the frame, the levels or the peak tables.
void step (t_vano* x, const double* in)
{
    int from = 0, to = 0;
    switch (x->state)
    {
        case 0: stateIdle (x, in); break;
        case 1: stateStart (x, in); break;
        case 2: stateCollect (x, in); break;
        case 3:
            vano_fht (x->frame, x->N, x->fhtWork);
            next (x, 4);
            break;
        case 4:
            // The power values replace the transform inside frame, and state 5 reads them from
            // there.
            spectrumStep (x, 5, [x] (int a, int b) { vano_power_spectrum (x->frame, x->N, a, b); });
            break;
        case 5:
            // Reset before the first part only: the level routine just raises the maximum, so a
            // reset before the second part would lose the first half's peak.
            if (x->substep == 1)
                x->maxLevel = -150.0f;
            spectrumStep (x, 6, [x] (int a, int b) {
                vano_spl_spectrum (x->frame, x->levels, x->N, a, b, x->refLevel, &x->maxLevel);
            });
            // State 6 here means that spectrumStep has finished the whole range, so the maximum is
            // final. A maximum 20 dB under the reference gives 0.1.
            if (x->state == 6)
                x->maxLinear = std::pow (10.0, (x->maxLevel - x->refLevel) / 20.0);
            break;
        case 6: statePeaks (x); break;
        case 7:
            // Integer division leaves no gap or overlap: 5 peaks in 2 parts become [0, 2) and [2,
            // 5). With no peaks both parts are empty.
            split (x->nPeaks, x->substep, 2, &from, &to);
            vano_bark_and_slope (x->table, from, to);
            x->substep == 2 ? next (x, 8) : (void) ++x->substep;
            break;
        case 8:
            split (x->nPeaks, x->substep, 8, &from, &to);
            // Needs the values from state 7 and the table still in bin order, which is why sorting
            // waits until state 11.
            vano_masking (x->table, x->nPeaks, from, to);
            if (x->substep == 8)
            {
                // State 9 appends to spTable across two parts, so the count is cleared once before
                // it begins.
                x->nSP = 0;
                next (x, 9);
            }
            else
                ++x->substep;
            break;
        case 9:
            split (x->nPeaks, x->substep, 2, &from, &to);
            vano_spl_excess (x->table, from, to, x->spTable, &x->nSP);
            x->substep == 2 ? next (x, 10) : (void) ++x->substep;
            break;
        case 10:
            split (x->nSP, x->substep, 2, &from, &to);
            vano_peak_weights (x->spTable, from, to);
            x->substep == 2 ? next (x, 11) : (void) ++x->substep;
            break;
        case 11:
            x->sortKey = x->reqSortKey;
            x->spOnly = x->reqSpOnly;
            if (x->spOnly != 0)
                vano_sort_peaks (x->spTable, x->nSP, x->sortKey, x->nSP);
            else
                vano_sort_peaks (x->table, x->nPeaks, x->sortKey, x->nSP);
            next (x, 12);
            break;
        case 12:
            x->maxListPeaks = x->reqMaxListPeaks;
            x->transpo = x->reqTranspo;
            x->shift = x->reqShift;
            // Set by the start of an analysis or by a manual list request; a print request alone
            // passes through without sending lists.
            if (x->resultsPending != 0)
            {
                x->resultsPending = 0;
                vano_publish_results (x);
            }
            next (x, 13);
            break;
        default:
            if (x->printRequest != 0)
            {
                x->printRequest = 0;
                vano_publish_report (x);
            }
            next (x, 0);
            break;
    }
    ++x->stepCount;
}
} // namespace

void vano_refill_window (t_vano* x)
{
    vano_make_window (x->window, x->windowType, x->N);
}

void vano_dsp64 (t_vano* x, t_object* dsp64, short* count, double sr, long maxvs, long flags)
{
    (void) flags;
    // With no signal connected, the perform routine is not added to the chain.
    if (count == nullptr || count[0] == 0)
        return;
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64 and is
    // rejected.
    if (maxvs < 1 || maxvs > kVanoMaxVector || (maxvs & (maxvs - 1)) != 0)
    {
        object_error (&x->ob.z_ob, "vano~: vector size must be a power of two from 1 to 4096");
        return;
    }
    x->vs = static_cast<int> (maxvs);
    x->sr = sr;
    x->first = static_cast<int> (std::floor (static_cast<float> (x->reqFirst)));
    x->last = static_cast<int> (std::ceil (static_cast<float> (x->reqLast)));
    takeWindowAndSize (x);
    x->flags.fetch_or (kVanoFlagResolution | kVanoFlagRateAndVector);
    x->D = static_cast<int> (x->reqD);
    takeResolution (x);
    clock_delay (x->paramsClock, 0);
    x->autoMode = 0;
    x->bangRequest = 0;
    x->listRequest = 0;
    x->printRequest = 0;
    x->resultsPending = 0;
    // A restart drops any half-collected frame and old peaks, so the machine begins again from
    // idle.
    x->state = 0;
    x->substep = 1;
    x->nPeaks = 0;
    x->nSP = 0;
    dsp_add64 (dsp64, &x->ob.z_ob, reinterpret_cast<t_perfroutine64> (vano_perform64), 0, nullptr);
}

void vano_perform64 (t_vano* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                     long sampleframes, long flags, void* userparam)
{
    (void) dsp64, (void) numins, (void) outs, (void) numouts, (void) flags, (void) userparam;
    if (sampleframes != x->vs)
        return; // the chain runs whole vectors of the size dsp64 saw
    const double* in = ins[0];
    // Steps allowed per vector grow with its length: speed 4 with 256 samples gives 16.
    long budget = static_cast<long> (x->speed) * x->vs / 64;
    for (;;)
    {
        step (x, in);
        --budget;
        // States 0 to 2 wait for or consume input, so the loop stops there; going on would feed
        // the same vector twice. When collection ends, the state is 3 and the calculation starts
        // in this same call.
        if (budget == 0 || x->state <= 2)
            break;
    }
}
