#!/usr/bin/python3
"""Writes space/hrtf/BuiltinHrtfTables.cpp, the built-in "kemar" HRTF set.

Source: MIT_KEMAR_normal_pinna.sofa (the MIT KEMAR measurements, normal pinna,
710 directions, 44100 Hz), as shipped by Debian's libmysofa1 package and
installed by libmysofa-utils in /usr/share/libmysofa/.

For each of the 710 directions (14 rings of constant elevation, ring after
ring from -40 degrees) the left-ear response (receiver 0) is made minimum
phase and fitted with six second-order sections (Steiglitz-McBride, poles and
zeros reflected inside the unit circle, pole radius at most 0.99; the
best of fits to the first 512, 256, 128 or 64 samples), the overall
gain carried by the first section; values have six significant digits. The
ITD table is a spherical-head model at the scale of 0.341544 ms at (90, 0):
0.341544 * (b + sin b) / (pi/2 + 1), b = asin(sin a * cos e).

Run from the repository root:
    /usr/bin/python3 scripts/gen_builtin_hrtf.py [OUTPUT]
    /usr/bin/python3 scripts/gen_builtin_hrtf.py --compare MADE COMMITTED
The first writes the table (default OUTPUT: space/hrtf/BuiltinHrtfTables.cpp);
the second says whether a table it made matches a committed one (see
compare() for what must agree; exit 1 on a difference). The test
BuiltinHrtf.GeneratorCheck does both in a scratch folder
(cmake/CheckRegenerate.cmake).
"""
import math
import multiprocessing
import os
import sys

import numpy as np
import scipy.signal as sig

SOFA = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "space", "hrtf", "BuiltinHrtfTables.cpp")
RATE = 44100.0
SECTIONS = 6
RINGS = [(-40, 56), (-30, 60), (-20, 72), (-10, 72), (0, 72), (10, 72), (20, 72),
         (30, 60), (40, 56), (50, 45), (60, 36), (70, 24), (80, 12), (90, 1)]
MAX_RADIUS = 0.99
ITD_SCALE = 0.341544


def sig6(v):
    """v rounded to six significant digits, as the text %.6g reads back."""
    return float("%.6g" % v)


def directions():
    dirs = []
    for elevation, n in RINGS:
        step = 360.0 / n
        for k in range(n):
            a = -k * step if k * step <= 180.0 else 360.0 - k * step
            dirs.append((sig6(a), float(elevation)))
    return dirs


def min_phase(h, nfft=8192):
    spec = np.fft.fft(h, nfft)
    logmag = np.log(np.maximum(np.abs(spec), 1e-8))
    cep = np.fft.ifft(logmag).real
    fold = np.zeros(nfft)
    fold[0] = cep[0]
    fold[1:nfft // 2] = 2.0 * cep[1:nfft // 2]
    fold[nfft // 2] = cep[nfft // 2]
    return np.fft.ifft(np.exp(np.fft.fft(fold))).real[:len(h)]


def reflect_inside(roots):
    out = np.array(roots, dtype=complex)
    gain = 1.0
    for i, r in enumerate(out):
        if abs(r) > 1.0:
            gain *= abs(r)
            out[i] = 1.0 / np.conj(r)
    return out, gain


def stmcb(h, order, iterations=12):
    n = len(h)
    x = np.zeros(n)
    x[0] = 1.0
    # Prony start: linear prediction of the tail.
    rows = np.array([h[i - order:i][::-1] for i in range(order, n)])
    a = np.concatenate(([1.0], np.linalg.lstsq(rows, -h[order:n], rcond=None)[0]))
    b = None
    for _ in range(iterations):
        p, _g = reflect_inside(np.roots(a))
        a = np.real(np.poly(p))
        hf = sig.lfilter([1.0], a, h)
        xf = sig.lfilter([1.0], a, x)
        cols = []
        for k in range(1, order + 1):
            cols.append(-np.concatenate((np.zeros(k), hf[:n - k])))
        for k in range(0, order + 1):
            cols.append(np.concatenate((np.zeros(k), xf[:n - k])))
        m = np.array(cols).T
        sol = np.linalg.lstsq(m, hf, rcond=None)[0]
        a = np.concatenate(([1.0], sol[:order]))
        b = sol[order:]
    return b, a


def fit(h):
    """The best of the fits to the first 512, 256, 128 and 64 samples."""
    mp = min_phase(h)
    best = None
    for length in (512, 256, 128, 64):
        row = fit_length(mp[:length])
        err = third_octave_error(h, row)
        if best is None or err < best[0]:
            best = (err, row)
    return best[1]


def fit_length(mp):
    b, a = stmcb(mp, 2 * SECTIONS)
    z, k = np.roots(b), b[0]
    z, gz = reflect_inside(z)
    p, _g = reflect_inside(np.roots(a))
    p = np.array([r * (MAX_RADIUS / abs(r)) if abs(r) > MAX_RADIUS else r for r in p])
    sos = sig.zpk2sos(z, p, k * gz, pairing="nearest")
    rows = []
    for s in sos:
        rows.append([s[0] / s[3], s[1] / s[3], s[2] / s[3], s[4] / s[3], s[5] / s[3]])
    # Gain in the first section only: every later section has b0 = 1.
    g = 1.0
    for r in rows[1:]:
        g *= r[0]
        r[1] /= r[0]
        r[2] /= r[0]
        r[0] = 1.0
    rows[0][0] *= g
    rows[0][1] *= g
    rows[0][2] *= g
    flat = []
    for r in rows:
        r = [sig6(v) for v in r]
        # Rounding may push a pole just past the bound: shrink the pair.
        while max(abs(np.roots([1.0, r[3], r[4]]))) > MAX_RADIUS:
            a = np.real(np.poly(np.roots([1.0, r[3], r[4]]) * 0.9995))
            r[3], r[4] = sig6(a[1]), sig6(a[2])
        flat.extend(r)
    return flat


def response(flat, freqs):
    sos = np.array([[flat[5 * s], flat[5 * s + 1], flat[5 * s + 2], 1.0,
                     flat[5 * s + 3], flat[5 * s + 4]] for s in range(SECTIONS)])
    _w, hh = sig.sosfreqz(sos, worN=freqs, fs=RATE)
    return hh


BAND_FFT = 4096
BAND_FREQS = np.arange(1, BAND_FFT // 2) * RATE / BAND_FFT


def band_powers(power):
    """Mean power in the third-octave bands from 100 Hz to 16 kHz of a power
    spectrum at BAND_FREQS."""
    out = []
    centre = 100.0
    while centre <= 16000.0:
        lo, hi = centre / 2 ** (1 / 6), centre * 2 ** (1 / 6)
        sel = (BAND_FREQS >= lo) & (BAND_FREQS < hi)
        if sel.any():
            out.append(power[sel].mean())
        centre *= 2 ** (1 / 3)
    return out


def third_octave_error(h, flat):
    """Median absolute difference in dB of third-octave band levels, 100 Hz to 16 kHz."""
    ref = band_powers(np.abs(np.fft.rfft(h, BAND_FFT))[1:BAND_FFT // 2] ** 2)
    got = band_powers(np.abs(response(flat, BAND_FREQS)) ** 2)
    errs = [abs(10 * math.log10(g / r)) for g, r in zip(got, ref)]
    return float(np.median(errs))


def itd(a, e):
    beta = math.asin(math.sin(math.radians(a)) * math.cos(math.radians(e)))
    return sig6(ITD_SCALE * (beta + math.sin(beta)) / (math.pi / 2 + 1))


def build():
    import netCDF4
    ds = netCDF4.Dataset(SOFA)
    pos = np.array(ds.variables["SourcePosition"][:])
    ir = np.array(ds.variables["Data.IR"][:])
    if float(ds.variables["Data.SamplingRate"][:][0]) != RATE:
        raise SystemExit("unexpected sampling rate")
    dirs = directions()
    if len(dirs) != 710 or pos.shape[0] != 710:
        raise SystemExit("expected 710 directions")
    for i, (a, e) in enumerate(dirs):
        sofa_az = (-a) % 360.0
        diff = abs((pos[i, 0] - sofa_az + 180.0) % 360.0 - 180.0)
        if diff > 6e-4 or abs(pos[i, 1] - e) > 1e-6:
            raise SystemExit("direction %d (%g, %g) differs from the file" % (i, a, e))
    filters, itds, worst = [], [], 0.0
    with multiprocessing.Pool(4) as pool:
        rows = pool.map(fit, [ir[i, 0, :] for i in range(len(dirs))], chunksize=16)
    for i, (a, e) in enumerate(dirs):
        row = rows[i]
        err = third_octave_error(ir[i, 0, :], row)
        worst = max(worst, err)
        if err >= 2.0:
            raise SystemExit("direction %d: median third-octave error %.2f dB" % (i, err))
        filters.append(row)
        itds.append(0.0 if a in (0.0, -180.0) or e == 90.0 else itd(a, e))
    return dirs, filters, itds, worst


def fmt(v):
    t = "%.6g" % v
    if t == "-0":
        t = "0"
    if "." not in t and "e" not in t and "inf" not in t:
        t += ".0"
    return t


def render(dirs, filters, itds):
    out = []
    out.append("// Built-in HRTF set \"kemar\": directions, left-ear filters and ITDs.")
    out.append("// Generated by scripts/gen_builtin_hrtf.py from MIT_KEMAR_normal_pinna.sofa")
    out.append("// (MIT KEMAR measurements, normal pinna; Debian libmysofa1). Do not edit.")
    out.append('#include "space/hrtf/BuiltinHrtfTables.h"')
    out.append("")
    out.append("namespace Vort {")
    out.append("namespace BuiltinHrtf {")
    out.append("")
    out.append("const double directions[numDirections][2] = {")
    for a, e in dirs:
        out.append("    {%s, %s}," % (fmt(a), fmt(e)))
    out.append("};")
    out.append("")
    out.append("const double filters[numDirections][numFilterValues] = {")
    for row in filters:
        out.append("    {" + ", ".join(fmt(v) for v in row) + "},")
    out.append("};")
    out.append("")
    out.append("const double itds[numDirections] = {")
    for i in range(0, len(itds), 8):
        out.append("    " + ", ".join(fmt(v) for v in itds[i:i + 8]) + ",")
    out.append("};")
    out.append("")
    out.append("} // namespace BuiltinHrtf")
    out.append("} // namespace Vort")
    return "\n".join(out) + "\n"


# The fit (Steiglitz-McBride iterations, polynomial roots, the best of four
# lengths, section pairing) does not follow its input continuously: where two
# fits are nearly as good or two poles nearly as far out, an ulp of
# difference in numpy's log and exp paths picks the other one, so
# coefficients move in their third digit and sections change places (17 of
# the 710 rows between numpy's baseline and AVX-512 paths). What stays is the
# filter: those rows' third-octave band levels (the measure the fit is
# judged by) agree within 0.11 dB. A regenerated table matches the committed
# one when its text and counts are equal, its directions and ITDs (closed
# forms printed with six significant digits) agree within one unit in the
# sixth digit, and every row's band levels within BAND_TOLERANCE_DB.
BAND_TOLERANCE_DB = 0.5


def filter_rows(lines):
    """{line number: row of values} of the filters table of a table text."""
    rows, inside = {}, False
    for number, line in enumerate(lines, 1):
        if line.startswith("const double filters["):
            inside = True
        elif inside and line.startswith("};"):
            break
        elif inside:
            rows[number] = [float(v) for v in line.strip().strip("{},").split(",")]
    return rows


def compare(made_path, committed_path):
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    import compare_regenerated as cr
    made, committed = cr.read_lines(made_path), cr.read_lines(committed_path)
    rows = filter_rows(committed)
    closed, free = cr.parse_spec("sig=6"), cr.parse_spec("free")
    problems = cr.compare_lines(committed_path, made, committed,
                                lambda line, _k: free if line in rows else closed)
    if not problems:
        made_rows = filter_rows(made)
        for number, row in rows.items():
            a = band_powers(np.abs(response(made_rows[number], BAND_FREQS)) ** 2)
            b = band_powers(np.abs(response(row, BAND_FREQS)) ** 2)
            worst = max(abs(10 * math.log10(x / y)) for x, y in zip(a, b))
            if worst > BAND_TOLERANCE_DB:
                problems.append("%s:%d: third-octave levels of the filters differ by %.3f dB"
                                " (tolerance %g dB)" % (committed_path, number, worst,
                                                        BAND_TOLERANCE_DB))
    for p in problems[:20]:
        print(p)
    return 1 if problems else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        return compare(sys.argv[2], sys.argv[3])
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    dirs, filters, itds, worst = build()
    text = render(dirs, filters, itds)
    with open(out, "w") as f:
        f.write(text)
    print("wrote %s; worst median third-octave error %.2f dB" % (out, worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
