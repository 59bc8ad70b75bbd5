/* Vort~ extern lib: geometry, panning laws, angle conversions, room measures. */

#include "VortExtern.h"

#include <math.h>

/* Converts directions and distances, and spreads a source over loudspeakers. The geometry routines
   work in radians on floats; the pan family takes whole degrees and first folds the elevation with
   pan. The panr functions share one scheme: weights turns x and y into fractions, their products
   give four corner shares, and neighbouring shares are merged into the loudspeaker between them.
   The azimuth converters use layout to map a real four-loudspeaker ring onto an even one, which
   panc then pans over. Results go to arrays and pointers of the caller. */
#define VORT_PI 3.14159265358979323846
#define DEG2RAD (VORT_PI / 180.0)

/* Azimuth runs from x toward y: (0, 1, 0) gives pi/2 and elevation 0. At the origin el is left
   untouched to avoid dividing by zero, so the caller should set it beforehand. */
void xyz2azdistel(float x, float y, float z, float* az, float* dist, float* el)
{
    const float d = sqrtf(x * x + y * y + z * z);
    *dist = d;
    if (d != 0.0f)
        *el = asinf(z / d);
    *az = atan2f(y, x);
}

/* Adds the vectors (a, c, f) and (b, e, g), weighted by h and l, and converts the sum. */
void multiply(float a, float b, float c, float e, float f, float g, float h, float l,
              float* az, float* dist, float* el)
{
    xyz2azdistel(a * h + b * l, c * h + e * l, f * h + g * l, az, dist, el);
}

void headtrack(float t1, float t2, float t3, float offset, float t4, float* az, float* el)
{
    const double o = atan2(sin(t3) * sin(t2) + cos(t3) * sin(t1) * cos(t2), cos(t1) * cos(t2));
    const double e = asin(sin(t2) * cos(t3) - sin(t3) * sin(t1) * cos(t2));
    /* Treats o and e as a direction and turns it by t4 in the x-z plane; d below is the elevation
       of the same turned direction. */
    const double k = atan2(sin(o) * cos(e), cos(t4) * cos(o) * cos(e) + sin(t4) * sin(e));
    const double d = asin(cos(t4) * sin(e) - cos(o) * sin(t4) * cos(e));
    /* The offset is added to the azimuth last, and the atan2 below brings the sum back to -pi..pi. */
    const double f = k + offset;
    *az = (float)atan2(sin(f) * cos(d), cos(f) * cos(d));
    *el = (float)asin(sin(d));
}

/* The first component has its own gain; the other three share gains[1]. */
void lsp_mat(const float* src, const float* gains, float* dst)
{
    int i;
    dst[0] = src[0] * gains[0];
    for (i = 1; i < 4; ++i)
        dst[i] = src[i] * gains[1];
}

/* Makes two points at the same distance, turned by a to either side of the given direction. With
   az = el = 0 and a = 0.5 the azimuths are 0.5 and -0.5. */
void panplus(float* az, float* el, float d, float a, float* az1, float* el1, float* d1,
             float* az2, float* el2, float* d2)
{
    const double ca = cos(*az), sa = sin(*az), ce = cos(*el), se = sin(*el);
    const double dx = ca * ce, dy = sa * ce, dz = se;
    /* A horizontal unit vector at right angles to the direction, so the mix with cos(a) and sin(a)
       keeps the length. */
    const double px = -sa, py = ca;
    const double c = cos(a), s = sin(a);
    xyz2azdistel((float)(d * (c * dx + s * px)), (float)(d * (c * dy + s * py)), (float)(d * c * dz), az1, d1, el1);
    xyz2azdistel((float)(d * (c * dx - s * px)), (float)(d * (c * dy - s * py)), (float)(d * c * dz), az2, d2, el2);
}

/* Adds the angle whose cosine is r to the elevation, then folds the result into -90..90 and
   returns the size of its cosine in r. For el = 120 and r = 1 the azimuth turns by 180, el becomes
   60 and r 0.5. */
void pan(int* az, int* el, float* r)
{
    float rr = *r;
    int e;
    double c;
    /* acos is defined for -1..1 only. */
    if (rr > 1.0f)
        rr = 1.0f;
    if (rr < -1.0f)
        rr = -1.0f;
    e = (int)(*el + acos(rr) / DEG2RAD);
    while (e > 180)
        e -= 360;
    while (e <= -180)
        e += 360;
    /* Taken before the fold, since its sign tells whether the direction has passed over the top or
       bottom. The azimuth may leave 0..359; the callers here use it in sines and cosines or wrap
       it. */
    c = cos(e * DEG2RAD);
    if (c < 0.0)
        *az += 180;
    if (e > 90)
        e = 180 - e;
    else if (e < -90)
        e = -180 - e;
    *el = e;
    *r = (float)fabs(c);
}

void pan_degrees(int* az, int* el, float* r)
{
    pan(az, el, r);
}

void pan_minus_bis(void)
{
}

static float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

/* Limits both coordinates to -1..1 and maps them to 0..1, so the four corner products add up to 1. */
static void weights(float x, float y, float* X, float* Y)
{
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    y = y < -1.0f ? -1.0f : (y > 1.0f ? 1.0f : y);
    *X = (1.0f + x) / 2.0f;
    *Y = (1.0f + y) / 2.0f;
}

/* Splits a pair (u, v) over three loudspeakers. */
static void split3(float u, float v, float* a, float* b, float* c)
{
    *a = clamp01(u - v);
    *c = clamp01(v - u);
    *b = u + v - *a - *c;
}

/* The outputs go round the square from the corner x = -1, y = 1, through x = 1, y = 1. At a corner
   one gain is 1 and the others 0. */
void panr4(float x, float y, float* o)
{
    float X, Y;
    weights(x, y, &X, &Y);
    o[0] = (1 - X) * Y;
    o[1] = X * Y;
    o[2] = X * (1 - Y);
    o[3] = (1 - X) * (1 - Y);
}

void panr5(float x, float y, float* o)
{
    float X, Y;
    weights(x, y, &X, &Y);
    /* The middle output gets twice the smaller share and the larger side keeps the rest: 0.6 and
       0.2 become 0.4, 0.4, 0. */
    split3(Y * (1 - X), Y * X, &o[0], &o[1], &o[2]);
    o[3] = X * (1 - Y);
    o[4] = (1 - X) * (1 - Y);
}

void panr6(float x, float y, float* o)
{
    float X, Y, g, h, m, f;
    weights(x, y, &X, &Y);
    g = (1 - X) * (1 - Y);
    h = (1 - X) * Y;
    m = X * Y;
    f = X * (1 - Y);
    o[4] = clamp01(g - h);
    o[0] = clamp01(h - g);
    /* The sum minus both leftovers keeps the total of the pair, so the six gains still add up to
       1. */
    o[5] = g + h - o[4] - o[0];
    o[1] = clamp01(m - f);
    o[3] = clamp01(f - m);
    o[2] = m + f - o[1] - o[3];
}

void panr7(float x, float y, float* o)
{
    float X, Y, g, h, l, m, q, f;
    weights(x, y, &X, &Y);
    g = Y * (1 - X);
    h = Y * X;
    /* What the upper pair leaves after output 1 is l or m, not both. It is then merged with the
       lower corner on its own side. */
    l = clamp01(g - h);
    m = clamp01(h - g);
    q = (1 - X) * (1 - Y);
    f = X * (1 - Y);
    o[5] = clamp01(q - l);
    o[0] = clamp01(l - q);
    o[6] = q + l - o[5] - o[0];
    o[2] = clamp01(m - f);
    o[4] = clamp01(f - m);
    o[3] = f + m - o[2] - o[4];
    o[1] = g + h - (l + m);
}

/* Corner shares first merge along the left and right sides into outputs 7 and 3; the leftovers
   then merge along the top into 1 and the bottom into 5. At x = y = 0 outputs 3 and 7 get 0.5
   each. */
void panr8(float x, float y, float* o)
{
    float X, Y, g, h, l, m, q, f, r, t;
    weights(x, y, &X, &Y);
    g = (1 - X) * (1 - Y);
    h = (1 - X) * Y;
    l = clamp01(g - h);
    m = clamp01(h - g);
    q = X * Y;
    f = X * (1 - Y);
    r = clamp01(q - f);
    t = clamp01(f - q);
    o[6] = clamp01(l - t);
    o[4] = clamp01(t - l);
    o[5] = l + t - o[6] - o[4];
    o[0] = clamp01(m - r);
    o[2] = clamp01(r - m);
    o[1] = r + m - o[0] - o[2];
    o[3] = q + f - (t + r);
    o[7] = h + g - (m + l);
}

/* Refines the panr8 gains: its three top and three bottom outputs become five each, while 3 and 7
   pass through as 5 and 11. The total is unchanged. */
void panr12(float x, float y, float* o)
{
    float p[8], u, w;
    panr8(x, y, p);
    o[6] = clamp01(p[4] - p[5]);
    u = clamp01(p[5] - p[4]);
    o[7] = p[5] + p[4] - u - o[6];
    o[10] = clamp01(p[6] - u);
    o[8] = clamp01(u - p[6]);
    o[9] = u + p[6] - o[10] - o[8];
    o[0] = clamp01(p[0] - p[1]);
    /* The part of the middle gain not shared with its first neighbour goes on to be split with the
       second. At x = 0, y = 1 it is 1 and ends up in output 2. */
    w = clamp01(p[1] - p[0]);
    o[1] = p[0] + p[1] - w - o[0];
    o[2] = clamp01(w - p[2]);
    o[4] = clamp01(p[2] - w);
    o[3] = w + p[2] - o[2] - o[4];
    o[5] = p[3];
    o[11] = p[7];
}

void pana2(int az, float r, int el, float* out)
{
    double a;
    /* Changes the local copies of the arguments, not the caller's values. */
    pan(&az, &el, &r);
    a = az * DEG2RAD;
    out[0] = (float)((1.0 + r * cos(a)) * 0.5);
    out[1] = (float)(r * sin(a) * 0.5);
}

/* Two gains aimed 45 degrees to either side. With el = 0 and r = 1, azimuth 45 gives about 0.83
   and 0.41. */
void panc2(int az, float r, int el, float* out)
{
    pan(&az, &el, &r);
    out[0] = (float)((1.0 + r * cos((45.0 - az) * DEG2RAD)) * 0.41421);
    out[1] = (float)((1.0 + r * cos((az + 45.0) * DEG2RAD)) * 0.41421);
}

static double wrap360(double a)
{
    a = fmod(a, 360.0);
    if (a < 0.0)
        a += 360.0;
    /* A tiny negative remainder plus 360 can round to 360 itself, which must become 0. */
    if (a >= 360.0)
        a -= 360.0;
    return a;
}

static int iwrap360(int a)
{
    a %= 360;
    return a < 0 ? a + 360 : a;
}

/* The unwrapped loudspeaker angles a1 <= a4 <= a3 <= a2 (truncated). */
static void layout(const float* spk, int* a1, int* a2, int* a3, int* a4)
{
    /* The rising order holds when the loudspeakers follow each other round the circle as spk[0],
       spk[3], spk[2], spk[1]. Azimuths 315, 225, 135, 45 unwrap to a1 = 315, a4 = 405, a3 = 495,
       a2 = 585. */
    const double l1 = wrap360(spk[0]), l2 = wrap360(spk[1]), l3 = wrap360(spk[2]), l4 = wrap360(spk[3]);
    *a1 = (int)l1;
    *a4 = (int)(l4 < l1 ? l4 + 360.0 : l4);
    *a3 = (int)(l3 < *a4 ? l3 + 360.0 : l3);
    *a2 = (int)(l2 < *a3 ? l2 + 360.0 : l2);
}

/* Stretches each gap between neighbouring loudspeakers to 90 degrees, so they land on 45, 135, 225
   and 315. With spk 30, 330, 250, 110, azimuth 70 lies midway between 30 and 110 and gives (70 -
   110) * 90 / 80 + 135 = 90. */
float float_azCONVERT(float az, const float* spk)
{
    int a1, a2, a3, a4;
    double z, g;
    layout(spk, &a1, &a2, &a3, &a4);
    z = a1 + wrap360(az - a1);
    /* Strict comparisons keep an empty gap from being chosen, so the divisor in the chosen branch
       is above zero. */
    if (z < a4)
        g = (z - a4) * 90.0 / (a4 - a1) + 135.0;
    else if (z < a3)
        g = (z - a3) * 90.0 / (a3 - a4) + 225.0;
    else if (z < a2)
        g = (z - a2) * 90.0 / (a2 - a3) + 315.0;
    else if (z < a1 + 360)
        g = (z - (a1 + 360)) * 90.0 / (a1 + 360 - a2) + 405.0;
    else
        g = z;
    return (float)wrap360(g);
}

/* The integer form truncates toward zero before the anchor is added, so it can land higher: with
   the same loudspeakers, 71 gives 92 where the float form gives 91.125. */
int azCONVERT(int az, const float* spk)
{
    int a1, a2, a3, a4, z, g;
    layout(spk, &a1, &a2, &a3, &a4);
    z = a1 + iwrap360(az - a1);
    if (z < a4)
        g = (z - a4) * 90 / (a4 - a1) + 135;
    else if (z < a3)
        g = (z - a3) * 90 / (a3 - a4) + 225;
    else if (z < a2)
        g = (z - a2) * 90 / (a2 - a3) + 315;
    else if (z < a1 + 360)
        g = (z - (a1 + 360)) * 90 / (a1 + 360 - a2) + 405;
    else
        g = z;
    return iwrap360(g);
}

static float pancGain(double g, float f)
{
    /* A trapezoid over the circle: 1 up to 45 degrees, falling through 0 at 90 to -1 at 135, and
       rising from 225 back to 1 at 315. The switch at 179 falls in the flat part, where both
       formulas clamp to -1. */
    double v = g > 179.0 ? g / 45.0 - 6.0 : 2.0 - g / 45.0;
    if (v > 1.0)
        v = 1.0;
    if (v < -1.0)
        v = -1.0;
    return (float)(v * f);
}

void panc(int az, int el, float r, const float* spk, float* out)
{
    double f;
    pan(&az, &el, &r);
    f = float_azCONVERT((float)az, spk);
    /* Both outputs use the same curve, a quarter turn apart: f = 0 gives 0 and r, f = 270 gives r
       and 0. */
    out[0] = pancGain(wrap360(f + 90.0), r);
    out[1] = pancGain(f, r);
}

void edt_range(float a, float b, float c, float* p, float* q, float* lnp, float* lnq)
{
    const double x = a == 0.0f ? b : (double)b / a;
    /* At x = 30.622 the logarithm is 1.5, where the linear term reaches 0 and 0.6 / 1.5 is also
       0.4, so the two formulas join without a jump. p follows the same curve at twice the ratio. */
    const double e = log10(x + 1.0), f = log10(2.0 * x + 1.0);
    *q = (float)(x > 30.622 ? 0.6 / e : c * (1.0 - 0.666667 * e) + 0.4);
    *p = (float)(2.0 * x >= 30.622 ? 0.6 / f : c * (1.0 - 0.666667 * f) + 0.4);
    *lnp = logf(*p);
    *lnq = logf(*q);
}

void rd1_range(float a, float b, float* g1, float* g2)
{
    double v;
    if (b == 0.0f) {
        post("rd1 range divide by 0 (es)");
        /* A zero b is treated as 1 after the message, so the outputs are still set. */
        v = 0.05 * a;
    } else
        v = 0.05 * a / b;
    if (v <= 0.0)
        *g1 = -30.0f;
    else {
        /* g1 is held to -30..0 dB while g2 has no such limits: a = 20, b = 10 gives v = 0.1, g1 =
           -10 and g2 about -4.3. */
        double g = 10.0 * log10(v);
        *g1 = (float)(g < -30.0 ? -30.0 : (g > 0.0 ? 0.0 : g));
    }
    *g2 = v + 0.27 <= 0.0 ? -999999.0f : (float)(10.0 * log10(v + 0.27));
}
