/* miskel4~: four inputs into four outputs through a sum-and-difference matrix. */

#include "externals/legacy/lib/VortExtern.h"

#include <stdio.h>

/* Mixes four signals sample by sample: each output is a signed sum of all four inputs times
   x_gain. miskel4_new creates the object and sets the gain, miskel4_dsp puts miskel4_perform into
   the signal chain, and miskel4_perform reads the vectors and the object back from its argument
   array. The order of the dsp_add arguments and the w indices form one contract and have to change
   together. */
typedef struct _miskel4 {
    t_pxobject x_obj;
    float x_gain;
} t_miskel4;

static t_messlist* miskel4_class;

static t_int* miskel4_perform(t_int* w)
{
    float* in1 = (float*)w[1];
    float* in2 = (float*)w[2];
    float* in3 = (float*)w[3];
    float* in4 = (float*)w[4];
    float* out1 = (float*)w[5];
    float* out2 = (float*)w[6];
    float* out3 = (float*)w[7];
    float* out4 = (float*)w[8];
    int n = (int)w[9];
    t_miskel4* x = (t_miskel4*)w[10];
    long* disabled = (long*)w[11];
    float g = x->x_gain;
    int i;
    /* The flag is read through a pointer on each block, so switching the object off or on needs no
       new dsp call. */
    if (*disabled) {
        for (i = 0; i < n; ++i)
            out1[i] = out2[i] = out3[i] = out4[i] = 0.0f;
        return w + 12;
    }
    for (i = 0; i < n; ++i) {
        float i1 = in1[i], i2 = in2[i], i3 = in3[i], i4 = in4[i];
        out1[i] = ((i1 - i2) - (i3 - i4)) * g;
        out2[i] = ((i1 - i2) + (i3 - i4)) * g;
        out3[i] = ((i1 + i2) + (i3 + i4)) * g;
        out4[i] = ((i1 + i2) - (i3 + i4)) * g;
    }
    return w + 12;
}

static void miskel4_dsp(t_miskel4* x, t_signal** sp, short* count)
{
    (void)count;
    /* Eleven arguments fill w[1] to w[11]; the routine itself takes one slot more, which is why it
       returns w + 12. */
    dsp_add(miskel4_perform, 11, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec,
            sp[4]->s_vec, sp[5]->s_vec, sp[6]->s_vec, sp[7]->s_vec, sp[0]->s_n, x,
            &x->x_obj.z_disabled);
}

static void miskel4_assist(t_miskel4* x, void* b, long m, long a, char* s)
{
    static const char* const outs[4] = { "out1 = (1+2-3-4)/sqrt(4)", "out2 = (1-2+3-4)/sqrt(4)",
                                         "out3 = (1-2-3+4)/sqrt(4)", "out4 = (1+2+3+4)/sqrt(4)" };
    (void)x;
    (void)b;
    if (m == 1) {
        if (a >= 0 && a < 4)
            sprintf(s, "in%ld", a + 1);
        else
            s[0] = 0;
    } else if (a >= 0 && a < 4)
        sprintf(s, "%s", outs[a]);
}

static void* miskel4_new(void)
{
    t_miskel4* x = (t_miskel4*)newobject(miskel4_class);
    int i;
    if (x == 0)
        return 0;
    z_dsp_setup((t_pxobject*)x, 4);
    for (i = 0; i < 4; ++i)
        outlet_new(x, "signal");
    /* Each output sums four terms with factors of 1 or -1, so 0.5 scales a matrix row to unit
       length (4 x 0.25 = 1) and the total power of the inputs is kept. */
    x->x_gain = 0.5f;
    x->x_obj.z_misc = Z_NO_INPLACE;
    return x;
}

MAXAPI_EXPORT int main(void)
{
    setup(&miskel4_class, (method)miskel4_new, (method)z_dsp_free, (short)sizeof(t_miskel4), 0L, 0);
    addmess((method)miskel4_dsp, "dsp", A_CANT, 0);
    addmess((method)miskel4_assist, "assist", A_CANT, 0);
    print_vort();
    post("- Vort~ extern lib : miskel4~ - ");
    z_add_signalmethod();
    return 0;
}
