#!/usr/bin/python3
"""Makes the reference fixtures of the vano~ analysis tests (numpy, scipy).

fixtures/fht_N.f32      H = Re F - Im F of the frame lcg(N), float32
fixtures/windows.f32    the six periodic windows for N = 128 then 1024
fixtures/decim_D.f32    lfilter of lcg(512) with the filter of D
fixtures/peaks.txt      per frame "frame NAME N WINDOW SINES", the lines
                        "sine BIN AMPLITUDE", then the peaks above 20 dB of a
                        transcription of the peak search: "peak K S[K]
                        RIGHTPOS RIGHTLEVEL LEFTPOS LEFTLEVEL BRANCH AMBIGUOUS"
                        (both cubics; BRANCH R, L or P for a plateau)
fixtures/frame_NAME.f32 the unwindowed samples of each frame
Run from this folder: /usr/bin/python3 make_fixtures.py
"""
import numpy as np
import scipy.signal

def lcg(n, seed=12345):
    """Samples in [-1, 1): the generator the tests share (exact in float32)."""
    out = np.empty(n)
    state = seed
    for i in range(n):
        state = (state * 1103515245 + 12345) % 2**31
        out[i] = (((state >> 8) % 65536) - 32768) / 32768.0
    return out

def window(kind, n):
    k = np.arange(n)
    p = 2 * np.pi * k / n
    if kind == 0: return 0.5 - 0.5 * np.cos(p)
    if kind == 1: return 0.54 - 0.46 * np.cos(p)
    if kind == 2: return 0.42 - 0.5 * np.cos(p) + 0.08 * np.cos(2 * p)
    if kind == 3: return np.sin(np.pi * k / n)
    if kind == 4: return np.where(k <= n // 2, 2.0 * k / n, 2.0 * (n - k) / n)
    return np.ones(n)

for n in (128, 256, 2048, 8192, 16384):
    x = lcg(n).astype(np.float32).astype(np.float64)
    F = np.fft.fft(x)
    (F.real - F.imag).astype('<f4').tofile('fixtures/fht_%d.f32' % n)

np.concatenate([window(t, n) for n in (128, 1024) for t in range(6)]).astype('<f4').tofile('fixtures/windows.f32')

coeffs = {
    2: ([1.0, -1.4811, 3.3448, -3.4836, 3.757, -2.63, 1.5845, -0.6243, 0.1692],
        [0.0261, 0.0869, 0.1943, 0.2948, 0.3406, 0.2948, 0.1943, 0.0869, 0.0261]),
    4: ([1.0, -5.7605, 15.6903, -26.0063, 28.5124, -21.1018, 10.2835, -3.0188, 0.4099],
        [0.0038, -0.0085, 0.0161, -0.0174, 0.0203, -0.0174, 0.0161, -0.0085, 0.0038]),
}
for d, (a, b) in coeffs.items():
    a = np.array(a, dtype=np.float32).astype(np.float64)
    b = np.array(b, dtype=np.float32).astype(np.float64)
    x = lcg(512, seed=777).astype(np.float32).astype(np.float64)
    scipy.signal.lfilter(b, a, x).astype('<f4').tofile('fixtures/decim_%d.f32' % d)

def cubic_max(y0, y1, y2, y3):
    c0 = y0
    c1 = (18 * y1 - 11 * y0 - 9 * y2 + 2 * y3) / 6
    c2 = y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3
    c3 = (3 * (y1 - y2) - y0 + y3) / 6
    p = lambda t: c0 + c1 * t + c2 * t * t + c3 * t ** 3
    d = 4 * c2 * c2 - 12 * c1 * c3
    if d < 0: return None
    r = np.sqrt(d)
    t1 = (r - 2 * c2) / (6 * c3)
    t2 = (-2 * c2 - r) / (6 * c3)
    t = t1 if p(t1) > p(t2) else t2
    return (t, p(t)) if 0 <= t <= 3 else None

def search(S, start, end, w=2, T=2.0):
    """Candidates of the analyser's peak search above 20 dB, each with both
    interpolations: (k, S[k], right, left, branch, ambiguous)."""
    peaks = []
    k = start
    while k < end:
        if not (S[k - 1] < S[k] and S[k + 1] < S[k]):
            k += 1; continue
        if any(S[k - m] > S[k] - T or S[k + m] > S[k] - T for m in range(2, w + 1)):
            k += 1; continue
        right = cubic_max(S[k - 1], S[k], S[k + 1], S[k + 2])
        left = cubic_max(S[k - 2], S[k - 1], S[k], S[k + 1])
        right = (k - 1 + right[0], right[1]) if right else (k + 0.25, S[k])
        left = (k - 2 + left[0], left[1]) if left else (k - 0.25, S[k])
        branch = 'P' if S[k + 1] == S[k - 1] else ('R' if S[k + 1] > S[k - 1] else 'L')
        # Neighbours equal in exact arithmetic: rounding picks the branch.
        ambiguous = abs(S[k + 1] - S[k - 1]) < 1e-4
        if S[k] > 20:
            peaks.append((k, S[k], right, left, branch, ambiguous))
        k += w + 1
    return peaks

frames = [
    ('hann_centred', 1024, 0, [(100.0, 1.0)]),
    ('blackman_centred', 1024, 2, [(100.0, 1.0)]),
    ('hann_offbin', 1024, 0, [(100.3, 0.5)]),
    ('blackman_offbin', 1024, 2, [(57.25, 0.25), (200.7, 0.8)]),
    ('hann_two', 2048, 0, [(300.5, 0.1), (411.15, 0.3)]),
]
with open('fixtures/peaks.txt', 'w') as out:
    for name, n, wtype, sines in frames:
        t = np.arange(n)
        x = sum(a * np.cos(2 * np.pi * b * t / n) for b, a in sines).astype(np.float32)
        x.astype('<f4').tofile('fixtures/frame_%s.f32' % name)
        xw = x.astype(np.float64) * window(wtype, n).astype(np.float32)
        F = np.fft.fft(xw)
        P = 2 * np.abs(F[:n // 2]) ** 2 + 1e-15
        S = 10 * np.log10(P) + 90 - 20 * np.log10(n / 2)
        peaks = search(S, 2, n // 2 - 2)
        out.write('frame %s %d %d %d\n' % (name, n, wtype, len(sines)))
        for b, a in sines:
            out.write('sine %.6f %.6f\n' % (b, a))
        for k, sk, right, left, branch, ambiguous in peaks:
            out.write('peak %d %.9f %.9f %.9f %.9f %.9f %s %d\n'
                      % (k, sk, right[0], right[1], left[0], left[1], branch, ambiguous))

# The orders of the sorting test (VanoKernelsTest.cpp), from Python's stable
# sort: f, L, LX, then WS for the first m positions and L or LX for the rest.
rows = [(0.5, 60, 5, 0.3), (0.2, 70, 5, 0.0), (0.5, 60, 9, 0.3),
        (0.9, 70, 1, 0.5), (0.2, 50, 9, 0.0), (0.7, 60, 1, 0.3)]
idx = range(6)
def two_phases(m, key):
    first = sorted(idx, key=lambda j: -rows[j][3])[:m]
    return first + sorted([j for j in idx if j not in first], key=lambda j: -rows[j][key])
print('sort f', sorted(idx, key=lambda j: rows[j][0]))
print('sort L', sorted(idx, key=lambda j: -rows[j][1]))
print('sort LX', sorted(idx, key=lambda j: -rows[j][2]))
print('sort WS_L m4', two_phases(4, 1), 'WS_LX m4', two_phases(4, 2), 'WS_L m2', two_phases(2, 1))
