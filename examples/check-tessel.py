#!/usr/bin/python3
# Checks examples/tessel.patch: runs `maxhost tessel.patch` in a temporary
# folder (with out/ made there), reads out/tessel.wav and verifies two
# channels at 44100 Hz, 2 s of frames, every sample finite and within the sum
# of the amplitudes times the volume (0.5 * 0.95), and the chord: partials 5,
# 3 and 1 (554.37, 329.63, 220 Hz) on output 1, partials 4 and 2 (440,
# 277.18 Hz) on output 2; the spectral energy within 3 % of each frequency
# (the vibrato of 0.1 semitone spreads a partial by 0.6 %) is its share
# amplitude^2 / sum of the outlet's amplitudes^2 within 0.01, and the
# outlet's partials hold 99 % of its energy.
# Rerun: /usr/bin/python3 examples/check-tessel.py build/release/bin/maxhost examples/tessel.patch
import os
import subprocess
import sys
import tempfile
import warnings

import numpy as np
from scipy.io import wavfile

# writewav~ adds a PEAK chunk, which scipy skips with a warning.
warnings.filterwarnings("ignore", category=wavfile.WavFileWarning)

RATE = 44100
CHORD = {0: [554.37, 329.63, 220.0], 1: [440.0, 277.18]}
AMPLITUDES = {0: [0.1, 0.2, 0.3], 1: [0.15, 0.2]}


def band_energy(spectrum, hz, width):
    k = np.arange(len(spectrum)) * RATE / (2 * (len(spectrum) - 1))
    return spectrum[(k > hz * (1 - width)) & (k < hz * (1 + width))].sum()


def main():
    maxhost, patch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        os.mkdir(os.path.join(tmp, "out"))
        subprocess.run([maxhost, patch], cwd=tmp, check=True)
        rate, x = wavfile.read(os.path.join(tmp, "out", "tessel.wav"))
    if rate != RATE or x.ndim != 2 or x.shape[1] != 2:
        failures.append("format %r at %d Hz, expected 2 channels at %d" % (x.shape, rate, RATE))
    elif x.shape[0] < 2 * RATE:
        failures.append("%d frames, expected at least %d" % (x.shape[0], 2 * RATE))
    else:
        x = x.astype(np.float64)
        if not np.all(np.isfinite(x)) or np.max(np.abs(x)) > 0.5 * 0.95 + 1e-6:
            failures.append("samples beyond 0.475 or not finite")
        for ch, freqs in CHORD.items():
            spectrum = np.abs(np.fft.rfft(x[:, ch] * np.hanning(len(x)))) ** 2
            total = spectrum.sum()
            shares = [band_energy(spectrum, f, 0.03) / total for f in freqs]
            print("output %d: energy shares %s" % (ch + 1, ", ".join("%.3f" % s for s in shares)))
            if sum(shares) < 0.99:
                failures.append("output %d: %.3f of the energy in its partials" % (ch + 1, sum(shares)))
            amps = np.array(AMPLITUDES[ch])
            for f, share, expected in zip(freqs, shares, amps ** 2 / np.sum(amps ** 2)):
                if abs(share - expected) > 0.01:
                    failures.append("output %d: %g Hz holds %.3f, expected %.3f" % (ch + 1, f, share, expected))
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
