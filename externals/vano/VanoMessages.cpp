// The messages of vano~: requested values, triggers, sort keys, formats and
// the parameter echo (at once with DSP off, through the parameter clock with
// DSP on).

#include "externals/vano/VanoObject.h"

#include <cmath>

namespace
{
// Turns messages into requested values that the perform routine copies later, so a message does
// not disturb the settings of a running analysis. Most numbers are limited to a range, while a bad
// FFT size, downsampling factor or window type is refused with an error and the old value stays.
// Parameters with their own outlet are then echoed. The handlers keep 0 <= reqFirst <= reqLast <=
// reqN / 2, so these three must be changed with each other in mind.
template <typename T>
T clampTo (T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool dspOff()
{
    return sys_getdspstate() == 0;
}

void echoFlags (t_vano* x, std::uint32_t flags)
{
    // fetch_or keeps bits that are still waiting, and several changes of one parameter before the
    // clock fires leave a single bit, so one echo.
    x->flags.fetch_or (flags);
}

void outInt (t_vano* x, int outlet, long v)
{
    outlet_int (x->out[outlet - 1], v);
}

void outFloat (t_vano* x, int outlet, double v)
{
    outlet_float (x->out[outlet - 1], v);
}

void vano_bang (t_vano* x)
{
    x->bangRequest = 1;
    x->printRequest = 0;
    int print = 2;
    // Withdraws a waiting print (2) but leaves a waiting send_lists (1), because the exchange to 0
    // happens only if the value is 2.
    x->listRequest.v.compare_exchange_strong (print, 0);
}

void vano_auto (t_vano* x) { x->autoMode = 1; }
void vano_manual (t_vano* x) { x->autoMode = 0; }

void vano_speed (t_vano* x, long v)
{
    // Clamped as a long before narrowing to int, so a huge value ends at 8 instead of wrapping.
    x->reqSpeed = static_cast<int> (clampTo (v, 1L, 8L));
    if (dspOff())
        outInt (x, 7, x->reqSpeed);
    else
        echoFlags (x, kVanoFlagSpeed);
}

void vano_fft_size (t_vano* x, long v)
{
    // Sizes above maxN are refused because vano_new allocated the buffers for maxN.
    if (v < kVanoMinN || v > x->maxN || (v & (v - 1)) != 0)
    {
        object_error (&x->ob.z_ob, "vano~: fft size must be a power of two \nbetween %d and %d", kVanoMinN,
                      static_cast<int> (x->maxN));
        return;
    }
    // The search bounds are in bins, so they scale with the size to stay on the same frequencies:
    // from 1024 to 2048, first 10 becomes 20 and last 512 becomes 1024. The ratio needs the old
    // reqN, so reqN is stored afterwards.
    const float ratio = static_cast<float> (v) / static_cast<float> (x->reqN);
    x->reqFirst = x->reqFirst * ratio;
    x->reqLast = x->reqLast * ratio;
    x->reqN = static_cast<int> (v);
    if (dspOff())
    {
        outInt (x, 8, x->reqN);
        // Bounds can be fractional after halving, such as 5 to 2.5, and are kept so that doubling
        // returns 5. The echo rounds outwards: first 2.5 shows 2, last 100.5 shows 101.
        outInt (x, 9, static_cast<long> (std::floor (x->reqFirst)));
        outInt (x, 10, static_cast<long> (std::ceil (x->reqLast)));
        outFloat (x, 13, vano_requested_resolution_hz (x));
    }
    else
        echoFlags (x, kVanoFlagN | kVanoFlagFirst | kVanoFlagLast | kVanoFlagResolution);
}

void vano_first (t_vano* x, long v)
{
    const float value = static_cast<float> (v < 0 ? 0 : v);
    // first stops at last, so moving a range upwards needs set_last_to_search before this: with 10
    // to 20, asking for first 30 gives 20.
    x->reqFirst = value < x->reqLast ? value : static_cast<float> (x->reqLast);
    if (dspOff())
        outInt (x, 9, static_cast<long> (std::floor (x->reqFirst)));
    else
        echoFlags (x, kVanoFlagFirst);
}

void vano_last (t_vano* x, long v)
{
    // The upper limit follows the requested size, even while the active N is still the old one.
    const long half = x->reqN / 2;
    const float value = static_cast<float> (v < half ? v : half);
    x->reqLast = value > x->reqFirst ? value : static_cast<float> (x->reqFirst);
    if (dspOff())
        outInt (x, 10, static_cast<long> (std::ceil (x->reqLast)));
    else
        echoFlags (x, kVanoFlagLast);
}

void vano_down (t_vano* x, long v)
{
    if (v != 1 && v != 2 && v != 4)
    {
        object_error (&x->ob.z_ob, "vano~: downsampling factors must be 1, 2 or 4");
        return;
    }
    x->reqD = static_cast<int> (v);
    if (dspOff())
    {
        outInt (x, 11, x->reqD);
        outFloat (x, 13, vano_requested_resolution_hz (x));
    }
    else
        echoFlags (x, kVanoFlagD | kVanoFlagResolution);
}

void vano_window_type (t_vano* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    int type = -1;
    if (ac >= 1)
    {
        const long t = atom_gettype (av);
        // Clamping to -1..kVanoWindowCount before the cast keeps a bad value bad; 4294967296 cut
        // to 32 bits would become the valid type 0.
        if (t == A_LONG)
            type = static_cast<int> (clampTo<t_atom_long> (atom_getlong (av), -1, kVanoWindowCount));
        else if (t == A_FLOAT)
        {
            const double f = atom_getfloat (av);
            // The range is tested on the double, since casting a NaN or a huge value to int is
            // undefined. 2.9 gives 2.
            type = f >= 0.0 && f < kVanoWindowCount ? static_cast<int> (f) : -1;
        }
        else if (t == A_SYM)
            type = vano_window_index (atom_getsym (av)->s_name);
    }
    if (type < 0 || type >= kVanoWindowCount)
    {
        t_object* ob = &x->ob.z_ob;
        object_error (ob, "vano~: there are only 6 valid types of windows:");
        object_error (ob, "\t(0) Hanning, (1) Hamming, (2) Blackman");
        object_error (ob, "\t(3) Cosine, (4) Triangle, (5) Rectangle");
        return;
    }
    x->reqWindow = type;
    if (dspOff())
    {
        atom_setsym (&x->windowAtom, x->windowSymbols[type]);
        outlet_anything (x->out[11], gensym ("wintype"), 1, &x->windowAtom);
    }
    else
        echoFlags (x, kVanoFlagWindow);
}

void vano_ref_level (t_vano* x, double v)
{
    x->reqRefLevel = static_cast<float> (clampTo (v, -90.0, 300.0));
    if (dspOff())
        outFloat (x, 4, x->reqRefLevel);
    else
        echoFlags (x, kVanoFlagReference);
}

// These values have no outlet of their own, so the setters from here to set_shift echo nothing.
void vano_keep (t_vano* x, long v) { x->reqKeep = v != 0 ? 1 : 0; }
void vano_out_level (t_vano* x, double v) { x->reqOutLevel = static_cast<float> (v); }
void vano_threshold (t_vano* x, double v) { x->reqThreshold = static_cast<float> (clampTo (v, 0.0, 15.0)); }
void vano_width (t_vano* x, long v) { x->reqWidth = static_cast<int> (clampTo (v, 1L, 16L)); }
void vano_nmax_peaks (t_vano* x, long v) { x->reqMaxPeaks = static_cast<int> (clampTo (v, 0L, 200L)); }
void vano_nmax_list (t_vano* x, long v) { x->reqMaxListPeaks = static_cast<int> (clampTo (v, 0L, 200L)); }
void vano_transpo (t_vano* x, double v)
{
    // Semitones become a frequency ratio: 12 gives 2, -12 gives 0.5, and the limits give 1024 and
    // 1/1024.
    x->reqTranspo = static_cast<float> (std::pow (2.0, clampTo (v, -120.0, 120.0) / 12.0));
}
void vano_shift (t_vano* x, double v) { x->reqShift = static_cast<float> (clampTo (v, -10000.0, 10000.0)); }

/** send_lists and print: only idle in manual mode; state 0 takes the request. */
void requestOutput (t_vano* x, int kind)
{
    // Outside this condition the message is dropped, not queued. A second request replaces one
    // that is still waiting.
    if (x->state == 0 && x->autoMode == 0)
        x->listRequest = kind;
}
void vano_send_lists (t_vano* x) { requestOutput (x, 1); }
void vano_print (t_vano* x) { requestOutput (x, 2); }

void vano_f_order (t_vano* x) { x->reqSortKey = 0; }
void vano_L_order (t_vano* x) { x->reqSortKey = 1; }
void vano_LX_order (t_vano* x) { x->reqSortKey = 2; }
void vano_WS_L_order (t_vano* x) { x->reqSortKey = 3; }
void vano_WS_LX_order (t_vano* x) { x->reqSortKey = 4; }
void vano_list_nfL (t_vano* x) { x->reqFormat = 0; }
void vano_list_nfLWS (t_vano* x) { x->reqFormat = 1; }
void vano_list_nfLLX (t_vano* x) { x->reqFormat = 2; }
void vano_all_peaks (t_vano* x) { x->reqSpOnly = 0; }
void vano_LX_peaks (t_vano* x) { x->reqSpOnly = 1; }

// The cast to method erases the handler's signature, so the overload chosen by that signature
// supplies the matching argument type for the host.
void add (t_class* c, void (*fn) (t_vano*), const char* name)
{
    class_addmethod (c, reinterpret_cast<method> (fn), name, 0);
}
void add (t_class* c, void (*fn) (t_vano*, long), const char* name)
{
    class_addmethod (c, reinterpret_cast<method> (fn), name, A_LONG, 0);
}
void add (t_class* c, void (*fn) (t_vano*, double), const char* name)
{
    class_addmethod (c, reinterpret_cast<method> (fn), name, A_FLOAT, 0);
}
} // namespace

double vano_requested_resolution_hz (t_vano* x)
{
    // The cast makes the product a double: 48000 / (1024 * 4) = 11.71875 Hz.
    return x->sr / (static_cast<double> (x->reqN) * x->reqD);
}

void vano_register_messages (t_class* c)
{
    add (c, vano_bang, "bang");
    add (c, vano_auto, "auto_trigger");
    add (c, vano_manual, "man_trigger");
    add (c, vano_speed, "set_speed_factor");
    add (c, vano_fft_size, "set_fft_size");
    add (c, vano_first, "set_first_to_search");
    add (c, vano_last, "set_last_to_search");
    add (c, vano_down, "set_down_sampling");
    // A second name for the same handler, as with set_out_vol, set_nmaxpeaks and set_nmaxListpeaks
    // below; patches may use either.
    add (c, vano_down, "set_down_factor");
    // Registered directly, since a handler that takes the raw atom list fits none of the add
    // overloads.
    class_addmethod (c, reinterpret_cast<method> (vano_window_type), "set_window_type", A_GIMME, 0);
    add (c, vano_ref_level, "set_ref_level");
    add (c, vano_keep, "keep_peaks_under_TH");
    add (c, vano_out_level, "set_out_level");
    add (c, vano_out_level, "set_out_vol");
    add (c, vano_threshold, "set_threshold");
    add (c, vano_width, "set_width");
    add (c, vano_nmax_peaks, "set_nmax_peaks");
    add (c, vano_nmax_peaks, "set_nmaxpeaks");
    add (c, vano_nmax_list, "set_nmax_list_peaks");
    add (c, vano_nmax_list, "set_nmaxListpeaks");
    add (c, vano_transpo, "set_transpo");
    add (c, vano_shift, "set_shift");
    add (c, vano_send_lists, "send_lists");
    add (c, vano_print, "print");
    add (c, vano_f_order, "f_order");
    add (c, vano_L_order, "L_order");
    add (c, vano_LX_order, "LX_order");
    add (c, vano_WS_L_order, "WS_L_order");
    add (c, vano_WS_LX_order, "WS_LX_order");
    add (c, vano_list_nfL, "list_nfL");
    add (c, vano_list_nfLWS, "list_nfLWS");
    add (c, vano_list_nfLLX, "list_nfLLX");
    add (c, vano_all_peaks, "all_peaks");
    add (c, vano_LX_peaks, "LX_peaks");
}
