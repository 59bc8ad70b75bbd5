// The clocks of vano~: parameter echoes, results and lists, console texts.

#include "externals/vano/VanoObject.h"

#include <cmath>

namespace
{
VanoRow rowOf (const VanoPeak& p)
{
    return { p.f, p.L, p.linear, p.LX, p.WS };
}

// Rows come from the table that state 11 sorted, because the same spOnly value picked which one to
// sort.
void selectedTable (t_vano* x, VanoPeak** & table, int& count)
{
    table = x->spOnly != 0 ? x->spTable : x->table;
    count = x->spOnly != 0 ? x->nSP : x->nPeaks;
}

// All four atoms are filled, but only the first `atoms` of them go out, so a three-atom list drops
// `fourth`.
void sendList (void* outlet, long k, double f, double level, double fourth, int atoms)
{
    t_atom a[4];
    atom_setlong (a, k);
    atom_setfloat (a + 1, f);
    atom_setfloat (a + 2, level);
    atom_setfloat (a + 3, fourth);
    outlet_list (outlet, nullptr, atoms, a);
}
} // namespace

// Runs on the audio side in state 12. It copies values into the back buffer, so the clock never
// reads peaks that the next analysis is already overwriting.
void vano_publish_results (t_vano* x)
{
    VanoResults& r = x->results[x->resultsIndex.back];
    VanoPeak** table;
    int count;
    selectedTable (x, table, count);
    r.peakCount = x->nPeaks;
    r.spCount = x->nSP;
    r.maxLevelDb = x->maxLevel;
    r.maxLinear = x->maxLinear;
    r.spOnly = x->spOnly;
    // The list maximum caps the rows: 12 peaks with a maximum of 5 copy 5 rows, while peakCount
    // still reports 12.
    r.rowCount = count < x->maxListPeaks ? count : x->maxListPeaks;
    // Decibels to a linear factor: 0 dB gives 1, -20 dB gives 0.1.
    r.gain = std::pow (10.0, x->outLevel / 20.0);
    r.transpo = x->transpo;
    r.shift = x->shift;
    for (int i = 0; i < r.rowCount; ++i)
        r.rows[i] = rowOf (*table[i]);
    // Must follow the last write to r, since publishing hands that buffer over. The zero delay
    // then moves the outlet calls to the scheduler.
    x->resultsIndex.publish();
    clock_delay (x->resultsClock, 0);
}

void vano_publish_report (t_vano* x)
{
    VanoReport& r = x->reports[x->reportIndex.back];
    VanoPeak** table;
    int count;
    selectedTable (x, table, count);
    r.peakCount = x->nPeaks;
    r.spCount = x->nSP;
    r.rowCount = count;
    // Unlike the results, the report ignores the list maximum and copies the whole selected table.
    for (int i = 0; i < count; ++i)
        r.rows[i] = rowOf (*table[i]);
    x->reportIndex.publish();
    clock_delay (x->consoleClock, 0);
}

void vano_params_tick (t_vano* x)
{
    // Reading and clearing in one atomic step means a flag raised during this tick is kept for a
    // later one.
    const std::uint32_t f = x->flags.exchange (0);
    if (f & kVanoFlagN)
        outlet_int (x->out[7], x->N);
    if (f & kVanoFlagFirst)
        outlet_int (x->out[8], x->first);
    if (f & kVanoFlagLast)
        outlet_int (x->out[9], x->last);
    if (f & kVanoFlagD)
        outlet_int (x->out[10], x->D);
    if (f & kVanoFlagWindow)
    {
        t_atom name;
        atom_setsym (&name, x->windowSymbols[x->windowType]);
        outlet_anything (x->out[11], x->setSymbol, 1, &name);
    }
    // At 48000 Hz with N = 4096 and D = 2 this is about 5.86 Hz. x->resolution holds the same
    // quantity in kHz.
    if (f & kVanoFlagResolution)
        outlet_float (x->out[12], x->sr / (static_cast<double> (x->N) * x->D)); // resolution in Hz
    if (f & kVanoFlagRateAndVector)
    {
        outlet_int (x->out[13], static_cast<t_atom_long> (x->sr));
        outlet_int (x->out[14], x->vs);
    }
    if (f & kVanoFlagSpeed)
        outlet_int (x->out[6], x->speed);
    if (f & kVanoFlagReference)
        outlet_float (x->out[3], x->refLevel);
}

void vano_results_tick (t_vano* x)
{
    if (! x->resultsIndex.take())
        return;
    const VanoResults& r = x->results[x->resultsIndex.front];
    // The summary values leave before the lists, from the higher outlet numbers down to outlet 0.
    outlet_float (x->out[5], r.maxLinear);
    outlet_float (x->out[4], r.maxLevelDb);
    outlet_int (x->out[2], r.spCount);
    outlet_int (x->out[1], r.peakCount);

    const int format = x->reqFormat;
    const int count = r.rowCount;
    if (format >= 0 && format <= 2)
    {
        // Format 0 normally sends three atoms. Right after format 1 or 2 it sends four once more,
        // with a zero that replaces the old fourth value.
        const int atoms = (format != 0 || x->lastFormat == 1 || x->lastFormat == 2) ? 4 : 3;
        void* out = x->out[0];
        for (int k = 1; k <= count; ++k)
        {
            const VanoRow& row = r.rows[k - 1];
            const double fourth = format == 1 ? row.WS : (format == 2 ? row.LX : 0.0);
            // Scaling comes before the offset: 0.44 kHz with transpo 2 and shift 10 gives 890 Hz.
            sendList (out, k, row.f * 1000.0 * r.transpo + r.shift, r.gain * row.linear, fourth, atoms);
        }
        // Clears rows left over from a longer previous list: after 8 rows, a list of 5 is followed
        // by zeros for 6, 7 and 8. Index -1 then marks the end.
        for (int k = count + 1; k <= x->lastListCount; ++k)
            sendList (out, k, 0.0, 0.0, 0.0, atoms);
        sendList (out, -1, 0.0, 0.0, 0.0, atoms);
    }
    x->lastListCount = count;
    x->lastFormat = format;
}

void vano_console_tick (t_vano* x)
{
    t_object* ob = &x->ob.z_ob;
    // Failed interpolations first: they happened before the report.
    unsigned r = x->failureRead.load (std::memory_order_relaxed);
    // The acquire pairs with the release in recordFailure, so the entries before w are fully
    // written when they are read here.
    const unsigned w = x->failureWrite.load (std::memory_order_acquire);
    for (; r != w; ++r)
        object_error (ob, "vano~: Problem with Lagrange interpolation for peak %d", x->failures[r % kVanoFailureRing]);
    // Stored only after the texts are posted, because this hands the slots back to the audio side
    // for reuse.
    x->failureRead.store (r, std::memory_order_release);

    // recordFailure also starts this clock, so a tick without a new report is normal.
    if (! x->reportIndex.take())
        return;
    const VanoReport& rep = x->reports[x->reportIndex.front];
    if (rep.peakCount > 0)
    {
        object_post (ob, "%d PEAK%s DETECTED", rep.peakCount, rep.peakCount == 1 ? "" : "S");
        object_post (ob, "%d SP PEAK%s DETECTED", rep.spCount, rep.spCount == 1 ? "" : "S");
        for (int i = 0; i < rep.rowCount; ++i)
        {
            const VanoRow& p = rep.rows[i];
            object_post (ob, "Peak %d: \tf=%4.0f Hz, \tL=%3.3f dB, \tLX=%3.3f dB, \tWS=%3.3f", i + 1, p.f * 1000.0,
                         p.L, p.LX, p.WS);
        }
    }
    else
        object_post (ob, "NO PEAK DETECTED");
}
