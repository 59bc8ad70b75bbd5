#pragma once
/** The spectral-peak analysis of one vano~ frame: windows, decimation by 2
    or 4, windowed collection, the fast Hartley transform, power and level
    spectra, the resumable peak search with cubic interpolation, the
    psychoacoustic values of each peak and the sorting of the peak tables.

    Plain functions on caller-owned buffers; nothing here allocates, posts or
    knows the host. Frequencies are in kHz, levels in dB SPL relative to the
    reference level. The frame, transform and levels are single precision,
    the per-peak values double. Every range is [start, end), 0-based. */

#include <cstddef>

/** Largest number of peaks of one frame. */
constexpr int kVanoMaxPeaks = 200;
/** Samples of filter history kept before each vector. */
constexpr int kVanoHistory = 9;
/** Largest vector size the decimation histories hold. */
constexpr int kVanoMaxVector = 4096;
/** Smallest and largest transform sizes. */
constexpr int kVanoMinN = 128;
constexpr int kVanoMaxN = 16384;

/** One peak: the ten values in record order. */
struct VanoPeak
{
    double f;        ///< frequency, kHz
    double L;        ///< level, dB SPL
    double linear;   ///< 10^((L - reference) / 20)
    double z;        ///< critical-band rate, Bark
    double s;        ///< upper masking slope, dB/Bark
    double TQ;       ///< threshold in quiet, dB
    double lowerSum; ///< masking by the preceding peaks (linear)
    double upperSum; ///< masking by the following peaks (linear)
    double LX;       ///< SPL excess over masking, dB
    double WS;       ///< spectral-pitch weight
};

// ---- windows ----------------------------------------------------------------

/** Number of window types (0 Hanning, 1 Hamming, 2 Blackman, 3 Cosine,
    4 Triangle, 5 Rectangle). */
constexpr int kVanoWindowCount = 6;
/** The window names, matched exactly by name lookups. */
const char* vano_window_name (int type) noexcept;
/** The type of an exactly matching name, or -1. */
int vano_window_index (const char* name) noexcept;
/** Fills w[0..N) with the periodic window of the type (double arithmetic,
    stored as floats, filled from both ends so w[k] == w[N - k]). Another
    type leaves w unchanged. */
void vano_make_window (float* w, int type, int N) noexcept;

// ---- decimation ---------------------------------------------------------------

/** Coefficient sets of the 8th-order decimation filters (feedback a, a[0]
    unused, and feed-forward b) for D = 2 and D = 4. */
extern const float kVanoDecimA2[9], kVanoDecimB2[9], kVanoDecimA4[9], kVanoDecimB4[9];

/** The decimation filter: the selected set and two histories, each
    kVanoHistory + kVanoMaxVector floats owned by the caller. */
struct VanoDecimator
{
    const float* a = nullptr;
    const float* b = nullptr;
    float* x = nullptr; ///< input history, then the new samples
    float* y = nullptr; ///< output history, then the new outputs
};

/** Selects the set of D (2 or 4; the caller's copies a and b) and clears
    both histories (at the start of a frame). */
void vano_decim_init (VanoDecimator& d, const float* a, const float* b) noexcept;
/** Filters one vector of vs (<= kVanoMaxVector) samples in single
    precision: the outputs are d.y[kVanoHistory .. kVanoHistory + vs); the
    last nine samples are carried to the next vector. */
void vano_decim_filter (VanoDecimator& d, const double* in, int vs) noexcept;
/** Moves the last nine samples of the vector just filtered to the front. */
void vano_decim_carry (VanoDecimator& d, int vs) noexcept;

// ---- collection -----------------------------------------------------------------

/** Windows min(vs, N - pos) input samples into frame[pos..]; returns the
    new position. */
int vano_collect_input (float* frame, const float* w, int pos, int N, const double* in, int vs) noexcept;
/** Filters the vector, then windows y[0], y[D], ... (vs / D of them, at
    most N - pos) into frame[pos..]; returns the new position. */
int vano_collect_decimated (VanoDecimator& d, int D, float* frame, const float* w, int pos, int N,
                            const double* in, int vs) noexcept;

// ---- transform ---------------------------------------------------------------------

/** Work copies of the sine and cosine tables of the transform; one per
    object, so transforms of several objects may run at once. */
struct VanoFhtWork
{
    float c[20];
    float s[20];
};

/** In-place unnormalised Hartley transform of N floats (a power of two from
    kVanoMinN to kVanoMaxN): H[k] = sum x[n] (cos(2 pi n k / N) + sin(2 pi n k / N)).
    Bit reversal, a radix-4 (even log2 N) or radix-8 first pass, then radix-4
    passes with Buneman's twiddle recurrence. */
void vano_fht (float* x, int N, VanoFhtWork& work) noexcept;

// ---- spectra -------------------------------------------------------------------------

/** P[k] = H[k]^2 + H[N - k]^2 + 1e-15 over [start, end), over H; bin 0 is
    2 H[0]^2 + 1e-15. */
void vano_power_spectrum (float* H, int N, int start, int end) noexcept;
/** S[k] = 10 log10(P[k]) + reference - 20 log10(N / 2) over [start, end);
    raises *maxLevel to the largest S. */
void vano_spl_spectrum (const float* P, float* S, int N, int start, int end, float reference,
                        float* maxLevel) noexcept;

// ---- peak search -------------------------------------------------------------------------

/** Cubic through y0..y3 at 0..3: the position t of its maximum in [0, 3]
    and the level there; false when there is none. When |c3| is at most
    kVanoCubicEpsilon times |c1| + |c2| the parabola's vertex is used. */
bool vano_lagrange_max (double y0, double y1, double y2, double y3, double* t, double* level) noexcept;
constexpr double kVanoCubicEpsilon = 1e-9;

/** Threshold in quiet at f kHz, dB. */
double vano_threshold_in_quiet (double fKHz) noexcept;
/** Critical-band rate at f kHz, Bark. */
double vano_bark (double fKHz) noexcept;
/** Upper masking slope of a peak of level L at f kHz, dB/Bark. */
double vano_slope (double L, double fKHz) noexcept;
/** Spectral-pitch weight of a peak at f kHz with excess LX dB. */
double vano_weight (double fKHz, double LX) noexcept;

/** The resumable search: parameters, the level spectrum and the peaks. */
struct VanoSearch
{
    const float* S = nullptr;   ///< levels, indexed by bin
    int width = 2;              ///< w
    float threshold = 2.0f;     ///< T, dB
    double resolution = 0.0;    ///< kHz per bin
    double reference = 90.0;    ///< dB
    bool keepUnderThreshold = false;
    int maxPeaks = 100;
    VanoPeak* peaks = nullptr;  ///< kVanoMaxPeaks records
    int count = 0;              ///< peaks found
    int bin = 0;                ///< next bin to examine
    /** Failed interpolations: called with the number of peaks at the time. */
    void (*onFailure) (void* context, int peakNumber) = nullptr;
    void* failureContext = nullptr;
};

/** Searches from s.bin up to end (exclusive) while s.count < s.maxPeaks. */
void vano_find_peaks (VanoSearch& s, int end) noexcept;

// ---- psychoacoustics ---------------------------------------------------------------------

/** z and s of the peaks [first, last) of the table; WS = 0. */
void vano_bark_and_slope (VanoPeak* const* table, int first, int last) noexcept;
/** Masking sums of the peaks [first, last), over the n peaks of the table
    in bin order (at most 15 below, 4 above). */
void vano_masking (VanoPeak* const* table, int n, int first, int last) noexcept;
/** LX of the peaks [first, last); those with LX > 0 are appended to sp. */
void vano_spl_excess (VanoPeak* const* table, int first, int last, VanoPeak** sp, int* spCount) noexcept;
/** WS of the SP peaks [first, last). */
void vano_peak_weights (VanoPeak* const* sp, int first, int last) noexcept;

/** Sort keys. */
enum VanoSortKey { kVanoSortF = 0, kVanoSortL, kVanoSortLX, kVanoSortWSL, kVanoSortWSLX };
/** Stable selection sort of the n pointers: at each position the first
    strictly best remaining entry moves in, the others keep their order.
    Keys 3 and 4 sort positions [0, spCount) by WS, then the rest by L or LX. */
void vano_sort_peaks (VanoPeak** table, int n, int key, int spCount) noexcept;
