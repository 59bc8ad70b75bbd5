#pragma once
// Records of the Max 4 layer shared by its sources.

#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostExtension.h"
#include "platform/maxhost/MaxApi.h"

#define MAX4_NO_SHORT_NAMES
#include "platform/max4/Max4Api.h"

#include <atomic>
#include <unordered_map>
#include <vector>

namespace max4
{
struct Method4
{
    method fn = nullptr;
    std::vector<short> types; ///< empty: no argument
};

struct Class4
{
    t_class* host = nullptr;
    method makefun = nullptr;
    method freefun = nullptr;
    std::vector<short> newTypes;
    method dsp = nullptr; ///< the "dsp" method
    std::unordered_map<t_symbol*, Method4> methods;
};

struct Routine
{
    std::vector<max4_int> w; ///< w[0] the routine, then its arguments
};

/** The signal state one chain start builds for an object. */
struct Chain4
{
    std::vector<std::vector<float>> ins, outs;
    std::vector<max4_signal> signals;
    std::vector<Routine> routines;
    std::atomic<bool> failed { false };
};

struct Object4
{
    Class4* cls = nullptr;
    long signals = 0;                 ///< z_dsp_setup's count
    std::vector<t_symbol*> inlets;    ///< inlet_new names, oldest first (NULL: general)
    Chain4* chain = nullptr;          ///< of the last chain start
};

Class4* classOf (t_object* x);
/** The layer's record of an object, made on first use. */
Object4& objectOf (t_object* x);
/** Forgets an object (its chains are freed). */
void forgetObject (t_object* x);
/** Updates the host's inlet count of x. */
void updateInlets (t_object* x);

/** Host atoms from Max 4 atoms and back. */
std::vector<t_atom> toHost (long ac, const max4_atom* av);
std::vector<max4_atom> fromHost (long ac, const t_atom* av);

/** The dsp64 method of every Max 4 signal class. */
void dsp64 (t_object* x, t_object* dsp, short* count, double sr, long maxvs, long flags);
} // namespace max4
