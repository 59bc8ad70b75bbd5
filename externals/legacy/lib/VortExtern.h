#ifndef VORT_EXTERN_H
#define VORT_EXTERN_H
/* Vort~ extern lib: routines shared by the Max 4 externals (reverb~,
   dorvan1~, miskel4~): the family banner, a process-wide registry kept in
   the value slots of Max symbols, panning laws, angle conversions, message
   parsers and the tables of an eight-loudspeaker cube layout. Linked into
   each external with hidden visibility: its globals stay per external.
   Angles are in degrees unless said. Thread: the main thread. */

#include "platform/max4/Max4Api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Head and tail of the shared list (one pair per external). */
extern void* TETE;
extern void* QUEUE;

/* ---- banner and registry ---- */
void print_vort(void);
void create_vort_list(void* head);
void store_vort(void* value);
t_symbol* get_vort(void);

/* ---- arithmetic ---- */
float val_abs(float a);
/* a wrapped into [0, b); a itself when b <= 0. */
float modulo(float a, float b);
float split(float a, float lo, float hi);
/* Maps [b, c] onto [e, f]; e when c == b. */
float fonction_SCALE(float a, float b, float c, float e, float f);
long fonction_SCALE_int(long a, long b, long c, long e, long f);
/* 10 log10 x; -999999 for x <= 0. */
float db(float x);

/* ---- atoms (index must be a valid atom) ---- */
t_symbol* get_name(int index, int argc, const struct max4_atom* argv);
int get_int(int index, const struct max4_atom* argv, const char* name);
float get_float(int index, const struct max4_atom* argv, const char* name);

/* ---- geometry (radians) ---- */
void xyz2azdistel(float x, float y, float z, float* az, float* dist, float* el);
void multiply(float a, float b, float c, float e, float f, float g, float h, float l,
              float* az, float* dist, float* el);
void headtrack(float t1, float t2, float t3, float offset, float t4, float* az, float* el);
void lsp_mat(const float* src, const float* gains, float* dst);
void panplus(float* az, float* el, float d, float a, float* az1, float* el1, float* d1,
             float* az2, float* el2, float* d2);

/* ---- panning laws ---- */
void pan(int* az, int* el, float* r);
void pan_degrees(int* az, int* el, float* r);
void pan_minus_bis(void);
void panr4(float x, float y, float* out);
void panr5(float x, float y, float* out);
void panr6(float x, float y, float* out);
void panr7(float x, float y, float* out);
void panr8(float x, float y, float* out);
void panr12(float x, float y, float* out);
void pana2(int az, float r, int el, float* out);
void panc2(int az, float r, int el, float* out);
/* spk: the azimuths of the four loudspeakers. */
int azCONVERT(int az, const float* spk);
float float_azCONVERT(float az, const float* spk);
void panc(int az, int el, float r, const float* spk, float* out);

/* ---- room measures ---- */
void edt_range(float a, float b, float c, float* p, float* q, float* lnp, float* lnq);
void rd1_range(float a, float b, float* g1, float* g2);

/* ---- parsers: a code, or -1 after posting a bad message or type ---- */
int parse_hlshelf_inlet(const struct max4_atom* a);
int parse_localisation_drop_inlet(const struct max4_atom* a);
/* Examines the second of the argc atoms. */
int parse_oper_spkrs_param_name(int argc, const struct max4_atom* argv);

/* ---- cube layout tables (host memory, freed with sysmem_freeptr) ---- */
int* load_3Dcorners(void); /* 14 points x, y, z */
int* load_hpvirt(void);    /* 6 rows of 5: face point, its four corners */
int* load_trlist(void);    /* 24 triangles of three point numbers */

#ifdef __cplusplus
}
#endif
#endif
