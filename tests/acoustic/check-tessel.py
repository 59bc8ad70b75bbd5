#!/usr/bin/python3
# Acoustic checks of tessel~: renders short patches with the maxhost command
# at 44100 Hz (sig~ 1 into the volume inlet, writewav~ for the outlets) in a
# temporary folder and measures each channel against closed forms derived from
# the messages alone.
#   single     one partial at 1000 Hz, amplitude 0.5: interpolated spectral
#              peak within 0.5 Hz of 1000 Hz, RMS 0.5/sqrt(2) within 0.5 %, and
#              every sample within 6.3e-4 of 0.5 sin(2 pi 1000 n / sr) (a
#              truncating lookup in a 5000-point table is at most one point
#              late: 0.5 * 2 pi / 5000 = 6.283e-4, plus float slack)
#   roundrobin partials 2, 5 and 9 on two outputs: a least-squares fit of a
#              sine and a cosine at each of the three frequencies finds 9 and 2
#              on output 1, 5 on output 2, each at its amplitude (within 1e-3),
#              and the other frequency of the three below 1e-3 on each output
#   modulation set_transpo 12 gives 2000 Hz, set_shift -1500 gives |1000 -
#              1500| = 500 Hz; a sig~ of 12 into inlet 2 and of -1500 into
#              inlet 3 the same (peaks within 0.5 Hz)
#   lfo        a transposition LFO of 1 semitone at 5 Hz and a shift LFO of
#              100 Hz at 2 Hz on a 1000 Hz partial: the frequency of every
#              vector (the slope of the unwrapped phase of scipy's analytic
#              signal inside the vector) follows the control-rate rule within
#              1 Hz: each LFO steps by f * 64 * 5000 / sr table points per
#              vector, adds depth * sin(2 pi int(phase) / 5000), the ratio is
#              2^(t/12) in single precision, the frequency |ratio * 1000 + h|
#   inplace    three outputs, rendered with and without `maxhost --inplace`:
#              the two files are identical
# Usage: check-tessel.py MAXHOST CASE
import os
import subprocess
import sys
import tempfile
import warnings

import numpy as np
from scipy.io import wavfile
from scipy.signal import hilbert

# writewav~ adds a PEAK chunk, which scipy skips with a warning.
warnings.filterwarnings("ignore", category=wavfile.WavFileWarning)

SR = 44100
VS = 64


def render(maxhost, body, channels, options=()):
    """Runs a patch of tessel~ statements and returns (channels x frames) and the file bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        patch = os.path.join(tmp, "t.patch")
        lines = ["obj vol sig~ 1", "obj w writewav~ out.wav %d" % channels] + body
        lines += ["connect vol 0 t 0"] + ["connect t %d w %d" % (c, c) for c in range(channels)]
        lines += ["dsp 1"]
        with open(patch, "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([maxhost, "--sr", str(SR)] + list(options) + [patch], cwd=tmp, check=True)
        path = os.path.join(tmp, "out.wav")
        rate, x = wavfile.read(path)
        raw = open(path, "rb").read()
    if rate != SR:
        raise SystemExit("rate %d" % rate)
    x = np.asarray(x, dtype=np.float64).reshape(len(x), -1)
    return x.T, raw


def peak_hz(x):
    """Spectral peak of a Hann-windowed signal, interpolated by a parabola on the log magnitudes."""
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-300)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * SR / len(x)


def fit_amplitudes(x, freqs):
    """Least-squares amplitudes of sines at freqs in x."""
    n = np.arange(len(x))
    basis = []
    for f in freqs:
        basis += [np.sin(2 * np.pi * f * n / SR), np.cos(2 * np.pi * f * n / SR)]
    coef, *_ = np.linalg.lstsq(np.array(basis).T, x, rcond=None)
    return [float(np.hypot(coef[2 * i], coef[2 * i + 1])) for i in range(len(freqs))]


def case_single(maxhost, failures):
    (x,), _ = render(maxhost, ["obj t tessel~ 4 1", "send t list 1 1000.0 0.5"], 1)
    hz, rms = peak_hz(x), np.sqrt(np.mean(x * x))
    n = np.arange(len(x))
    error = np.max(np.abs(x - 0.5 * np.sin(2 * np.pi * 1000.0 * n / SR)))
    print("peak %.4f Hz, rms %.6f, largest sample error %.3g" % (hz, rms, error))
    if abs(hz - 1000.0) > 0.5:
        failures.append("peak %g Hz" % hz)
    if abs(rms / (0.5 / np.sqrt(2)) - 1) > 0.005:
        failures.append("rms %g" % rms)
    if error > 6.3e-4:
        failures.append("sample error %g" % error)


def case_roundrobin(maxhost, failures):
    body = ["obj t tessel~ 10 2", "send t list 2 220.0 0.1", "send t list 5 550.0 0.2", "send t list 9 990.0 0.3"]
    x, _ = render(maxhost, body, 2)
    freqs = [220.0, 550.0, 990.0]
    expected = [[0.1, 0.0, 0.3], [0.0, 0.2, 0.0]]
    for ch in range(2):
        amps = fit_amplitudes(x[ch], freqs)
        print("output %d: amplitudes %s" % (ch + 1, ", ".join("%.5f" % a for a in amps)))
        for f, a, e in zip(freqs, amps, expected[ch]):
            if abs(a - e) > 1e-3:
                failures.append("output %d: %g Hz at %g, expected %g" % (ch + 1, f, a, e))


def case_modulation(maxhost, failures):
    renders = [
        ("set_transpo 12", ["send t set_transpo 12.0"], 2000.0),
        ("set_shift -1500", ["send t set_shift -1500.0"], 500.0),
        ("sig~ 12 into inlet 2", ["obj tr sig~ 12", "connect tr 0 t 1"], 2000.0),
        ("sig~ -1500 into inlet 3", ["obj sh sig~ -1500", "connect sh 0 t 2"], 500.0),
    ]
    for name, extra, hz in renders:
        (x,), _ = render(maxhost, ["obj t tessel~ 4 1", "send t list 1 1000.0 0.5"] + extra, 1)
        got = peak_hz(x)
        rms = np.sqrt(np.mean(x * x))
        print("%s: peak %.4f Hz (expected %g), rms %.5f" % (name, got, hz, rms))
        if abs(got - hz) > 0.5:
            failures.append("%s: peak %g Hz, expected %g" % (name, got, hz))
        if abs(rms / (0.5 / np.sqrt(2)) - 1) > 0.005:
            failures.append("%s: rms %g" % (name, rms))


def expected_vector_hz(vectors):
    """The control-rate rule, vector by vector, from the messages alone."""
    table = np.sin(2 * np.pi * np.arange(5000) / 5000).astype(np.float32)
    step = VS * 5000.0 / SR
    phase_t = phase_h = 0.0
    out = []
    for _ in range(vectors):
        phase_t = np.fmod(np.float32(5.0) * step + phase_t, 5000.0)
        t = np.float32(np.float32(1.0) * table[int(phase_t)])
        phase_h = np.fmod(np.float32(2.0) * step + phase_h, 5000.0)
        h = np.float32(np.float32(100.0) * table[int(phase_h)])
        ratio = np.float32(np.power(np.float32(2.0), np.float32(t / np.float32(12.0))))
        out.append(abs(float(ratio) * 1000.0 + float(h)))
    return np.array(out)


def case_lfo(maxhost, failures):
    body = ["obj t tessel~ 4 1", "send t list 1 1000.0 0.5", "send t set_transpo_lfo_f 5.0",
            "send t set_transpo_lfo_depth 1.0", "send t set_shift_lfo_f 2.0", "send t set_shift_lfo_depth 100.0"]
    (x,), _ = render(maxhost, body, 1)
    vectors = len(x) // VS
    expected = expected_vector_hz(vectors)
    phase = np.unwrap(np.angle(hilbert(x)))
    measured = np.array([(phase[v * VS + VS - 1] - phase[v * VS]) / (VS - 1) * SR / (2 * np.pi)
                         for v in range(vectors)])
    inner = slice(20, vectors - 20)  # the analytic signal is poor near the ends
    error = np.abs(measured[inner] - expected[inner])
    print("%d vectors, expected %.1f .. %.1f Hz, largest error %.3f Hz" %
          (vectors, expected.min(), expected.max(), error.max()))
    if error.max() > 1.0:
        failures.append("vector frequency off by %g Hz" % error.max())
    if expected.max() - expected.min() < 150.0:
        failures.append("the LFOs did not move the frequency")


def case_inplace(maxhost, failures):
    body = ["obj t tessel~ 9 3", "obj tr sig~ 2", "obj sh sig~ -30", "connect tr 0 t 1", "connect sh 0 t 2"]
    body += ["send t list %d %.1f 0.1" % (n, 200.0 * n) for n in range(1, 10)]
    body += ["send t set_transpo_lfo_depth 0.5", "send t set_shift_lfo_depth 20.0"]
    x_off, raw_off = render(maxhost, body, 3)
    x_on, raw_on = render(maxhost, body, 3, ["--inplace"])
    print("off: rms %s; on: rms %s" % (np.sqrt(np.mean(x_off ** 2, axis=1)), np.sqrt(np.mean(x_on ** 2, axis=1))))
    if raw_off != raw_on:
        failures.append("the files differ with the aliasing mode on")
    if np.min(np.sqrt(np.mean(x_off ** 2, axis=1))) < 0.05:
        failures.append("an output is silent")


CASES = {"single": case_single, "roundrobin": case_roundrobin, "modulation": case_modulation,
         "lfo": case_lfo, "inplace": case_inplace}


def main():
    maxhost, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    failures = []
    CASES[case](maxhost, failures)
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    print("%s passed" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
