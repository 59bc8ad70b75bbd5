/* Vort~ extern lib: banner, registry, arithmetic, atoms, parsers, tables. */

#include "VortExtern.h"

#include <math.h>
#include <string.h>

/* Gives the externals small helpers for one-time setup, number mapping, typed access to message
   atoms, keyword parsing and layout tables. The registry keeps its state in the s_thing field of
   named symbols: Max has one symbol per name, so externals with separate globals still see the
   same entry. The parsers turn a float or a keyword into a small code and post a text when neither
   fits. The table loaders return fresh copies that the caller owns. */
void* TETE = 0;
void* QUEUE = 0;

/* A flag, not an address: it is compared with s_thing and must not be followed. */
#define VORT_MARKER ((t_object*)(intptr_t)100)

/* Posts the banner once per process, whichever external comes first. */
void print_vort(void)
{
    t_symbol* s = gensym("print_vort");
    if (s->s_thing == VORT_MARKER)
        return;
    post("Vort~: version 3.4.1 for Max/MSP - ORVEL");
    s->s_thing = VORT_MARKER;
}

/* Only the first call in the process takes effect. In an external that comes later TETE and QUEUE
   stay 0, and the head is found through get_vort. */
void create_vort_list(void* head)
{
    t_symbol* s = gensym("create_vort_list");
    if (s->s_thing == VORT_MARKER)
        return;
    TETE = QUEUE = head;
    post("create vort list");
    store_vort(head);
    s->s_thing = VORT_MARKER;
}

void store_vort(void* value)
{
    gensym("store_vort")->s_thing = (t_object*)value;
}

/* Returns the symbol, not the stored value; the caller reads the value from its s_thing. */
t_symbol* get_vort(void)
{
    return gensym("store_vort");
}

float val_abs(float a)
{
    return fabsf(a);
}

/* fmodf keeps the sign of a, hence the added b: -30 with b = 360 gives 330. */
float modulo(float a, float b)
{
    float m;
    if (!(b > 0.0f))
        return a;
    m = fmodf(a, b);
    if (m < 0.0f)
        m += b;
    /* A tiny negative remainder plus b can round to b itself, which lies outside the range and
       becomes 0 here. */
    if (m >= b)
        m -= b;
    return m;
}

/* Limits a to lo..hi. lo is tested first, so it wins if the bounds are swapped. */
float split(float a, float lo, float hi)
{
    if (a < lo)
        return lo;
    if (a > hi)
        return hi;
    return a;
}

/* Measured back from f: 5 in 0..10 onto 0..100 gives 100 - 5 * 100 / 10 = 50. Nothing is clamped,
   so 20 gives 200. */
float fonction_SCALE(float a, float b, float c, float e, float f)
{
    if (c == b)
        return e;
    return f + (a - c) * (f - e) / (c - b);
}

/* Multiplies before dividing to keep precision, and the division truncates toward zero: 1 in 0..3
   onto 0..10 gives 10 - 20 / 3 = 4, where the float form gives 3.33. */
long fonction_SCALE_int(long a, long b, long c, long e, long f)
{
    if (c == b)
        return e;
    return f + (a - c) * (f - e) / (c - b);
}

float db(float x)
{
    if (x <= 0.0f)
        return -999999.0f;
    return 10.0f * log10f(x);
}

/* Errors return the symbol "error" rather than null, so the result always has a name to read. */
t_symbol* get_name(int index, int argc, const struct max4_atom* argv)
{
    if (argc == 0) {
        error("get name error (no arg)");
        return gensym("error");
    }
    if (argv[index].a_type != A_SYM) {
        error("get name error (type)");
        return gensym("error");
    }
    return argv[index].a_w.w_sym;
}

/* Floats are truncated toward zero, -2.7 to -2. A wrong type also yields 0, which the caller can
   tell from a real 0 only by the posted error. */
int get_int(int index, const struct max4_atom* argv, const char* name)
{
    if (argv[index].a_type == A_LONG)
        return (int)argv[index].a_w.w_long;
    if (argv[index].a_type == A_FLOAT)
        return (int)argv[index].a_w.w_float;
    error("%s:wrong  type of argument (int or float)", name);
    return 0;
}

float get_float(int index, const struct max4_atom* argv, const char* name)
{
    if (argv[index].a_type == A_FLOAT)
        return argv[index].a_w.w_float;
    if (argv[index].a_type == A_LONG)
        return (float)argv[index].a_w.w_long;
    error("%s:wrong  type of argument (int or float)", name);
    return 0.0f;
}

/* Exact keyword match of a symbol against a table; -1 when none matches. */
static int keyword(const t_symbol* s, const char* const* words, const int* codes, int n)
{
    char text[16];
    int i;
    strncpy(text, s->s_name, sizeof text - 1);
    text[sizeof text - 1] = 0;
    /* A name cut to 15 characters must not pass for a keyword, so longer ones are refused. */
    if (strlen(s->s_name) >= sizeof text)
        return -1;
    /* The compared length includes the terminating zero, so "gl" does not match a name such as
       "glx". New keywords must fit in text with their zero. */
    for (i = 0; i < n; ++i)
        if (memcmp(text, words[i], strlen(words[i]) + 1) == 0)
            return codes[i];
    return -1;
}

int parse_hlshelf_inlet(const struct max4_atom* a)
{
    static const char* const words[] = { "g0", "G0", "gl", "Gl", "gm", "Gm", "gh", "Gh", "bang" };
    /* Runs parallel to words, so both must change together. 2 is left out because it stands for a
       plain float. */
    static const int codes[] = { 0, 1, 3, 4, 5, 6, 7, 8, 9 };
    int k;
    if (a->a_type == A_FLOAT)
        return 2;
    if (a->a_type != A_SYM) {
        post("parse hlshelf inlet : bad type");
        return -1;
    }
    k = keyword(a->a_w.w_sym, words, codes, 9);
    if (k < 0)
        post("parse hlshelf inlet : bad message");
    return k;
}

int parse_localisation_drop_inlet(const struct max4_atom* a)
{
    static const char* const words[] = { "log2", "linear" };
    static const int codes[] = { 0, 1 };
    int k;
    if (a->a_type == A_FLOAT)
        return 2;
    if (a->a_type != A_SYM) {
        post("parse localisation drop : bad type");
        return -1;
    }
    k = keyword(a->a_w.w_sym, words, codes, 2);
    if (k < 0)
        post("parse localisation drop inlet : bad message");
    return k;
}

int parse_oper_spkrs_param_name(int argc, const struct max4_atom* argv)
{
    static const char* const words[] = { "delay", "G0", "Gl", "Gm", "Gh", "fh", "fl" };
    static const int codes[] = { 1, 2, 3, 4, 5, 6, 7 };
    int k;
    /* argc is tested before argv[1] is touched. An integer atom is refused as a bad type, as in
       the other parsers. */
    if (argc >= 2 && argv[1].a_type == A_FLOAT)
        return 8;
    if (argc < 2 || argv[1].a_type != A_SYM) {
        post("parse dump_oper_speakers : bad type");
        return -1;
    }
    k = keyword(argv[1].a_w.w_sym, words, codes, 7);
    if (k < 0)
        post("parse dump_oper_speakers : bad message");
    return k;
}

/* Returns a writable copy for the caller to free, or null when the allocation fails. */
static int* table(const int* values, int n)
{
    int* t = (int*)sysmem_newptrclear((long)(n * (int)sizeof(int)));
    if (t != 0)
        memcpy(t, values, (size_t)n * sizeof(int));
    return t;
}

/* Points 1 to 8 are the corners and 9 to 14 the face centres. Point n starts at index 3 * (n - 1):
   point 9 at 24 is (1, 0, 0). */
int* load_3Dcorners(void)
{
    static const int v[42] = { 1, 1, -1, 1, -1, -1, -1, -1, -1, -1, 1, -1,
                               1, 1, 1, 1, -1, 1, -1, -1, 1, -1, 1, 1,
                               1, 0, 0, 0, -1, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1 };
    return table(v, 42);
}

/* Numbers count from 1, as in load_3Dcorners: face point 9 goes with corners 1, 2, 5 and 6, which
   all have x = 1. */
int* load_hpvirt(void)
{
    static const int v[30] = { 9, 1, 2, 5, 6, 10, 2, 3, 6, 7, 11, 3, 4, 7, 8,
                               12, 1, 4, 5, 8, 13, 1, 2, 3, 4, 14, 5, 6, 7, 8 };
    return table(v, 30);
}

/* Each face is cut into four triangles that meet at its face point, the third number of each: 6 *
   4 = 24. */
int* load_trlist(void)
{
    static const int v[72] = { 1, 2, 9, 1, 5, 9, 5, 6, 9, 6, 2, 9, 2, 3, 10, 2, 6, 10, 6, 7, 10, 7, 3, 10,
                               4, 3, 11, 3, 7, 11, 7, 8, 11, 8, 4, 11, 1, 4, 12, 4, 8, 12, 8, 5, 12, 5, 1, 12,
                               1, 2, 13, 2, 3, 13, 3, 4, 13, 4, 1, 13, 5, 6, 14, 6, 7, 14, 7, 8, 14, 8, 5, 14 };
    return table(v, 72);
}
