#!/usr/bin/python3
"""reverb~ through maxhost: decay times of its impulse response.

Usage: check-reverb4.py MAXHOST

For Tr = 1 s and 3 s with equal band factors, the Schroeder decay (-5 to
-35 dB) of the energy of the four outputs, the impulse fed to all eight
inputs, lasts Tr within 5 %. With low = 2 the
decay in the 125 Hz octave follows the line filters' loss there (computed
here from the analog shelving prototype), about 2 Tr."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.io import wavfile
from scipy.signal import butter, sosfiltfilt, freqs

SR = 44100
DELAYS = [1000.0 / (2 * k) for k in range(1, 9)]  # the defaults of reverb~ 1000.


def render(maxhost, folder, tr, low, seconds):
    imp = np.zeros(SR // 10, dtype=np.float32)
    imp[2000] = 1.0
    wavfile.write(os.path.join(folder, "imp.wav"), SR, imp)
    lines = ["obj b readwav~ imp.wav", "obj r reverb~ 1000.", "obj w writewav~ out.wav 4",
             ] + ["connect b 0 r %d" % k for k in range(8)] + ["connect r %d w %d" % (k, k) for k in range(4)]
    for k in range(8):
        lines.append("send r 8 list %d %s %.6f %.6f 1. 1. %.6f" % (k + 1, "1.", tr, low, DELAYS[k]))
    lines.append("dsp %g" % seconds)
    patch = os.path.join(folder, "reverb4.patch")
    with open(patch, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([maxhost, patch], cwd=folder, check=True, capture_output=True)
    rate, data = wavfile.read(os.path.join(folder, "out.wav"))
    assert rate == SR and data.shape[1] == 4, data.shape
    return data.astype(np.float64)


def t60(x):
    """Schroeder decay of the energy of all channels, -5 to -35 dB, doubled."""
    energy = np.cumsum(np.sum(x ** 2, axis=1)[::-1])[::-1]
    edc = 10 * np.log10(energy / energy[0] + 1e-300)
    t5 = np.argmax(edc <= -5.0)
    t35 = np.argmax(edc <= -35.0)
    return 2.0 * (t35 - t5) / SR


def shelf_loss_db(f, gl, gm, gh, fl=250.0, fh=8000.0):
    """Loss of one line's filter at f (analog prototype, prewarped)."""
    A = 10 ** ((gl - gm) / 20); B = 10 ** ((gm - gh) / 20); G = 10 ** (gh / 20)
    wl = np.tan(np.pi * fl / SR) / np.sqrt(A); wh = np.tan(np.pi * fh / SR) / np.sqrt(B)
    w = np.tan(np.pi * f / SR)
    _, h = freqs(G * np.polymul([1, A * wl], [1, B * wh]), np.polymul([1, wl], [1, wh]), worN=[w])
    return -20 * np.log10(abs(h[0]))


def main():
    maxhost = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for tr in (1.0, 3.0):
            y = render(maxhost, folder, tr, 1.0, 3 * tr + 1.5)
            got = t60(y[2000:])
            print("Tr %.1f: T60 %.3f s" % (tr, got))
            if abs(got - tr) > 0.05 * tr:
                failures.append("T60 %.3f for Tr %.1f" % (got, tr))
        tr = 1.0
        y = render(maxhost, folder, tr, 2.0, 5.0)
        sos = butter(3, [125 / np.sqrt(2), 125 * np.sqrt(2)], btype="bandpass", fs=SR, output="sos")
        got = t60(sosfiltfilt(sos, y[2000:], axis=0))
        per_second = np.mean([shelf_loss_db(125.0, d * -0.06 / tr / 2.0, d * -0.06 / tr, d * -0.06 / tr) / (d / 1000)
                              for d in DELAYS])
        want = 60.0 / per_second
        print("low 2: T60 at 125 Hz %.3f s, expected %.3f s" % (got, want))
        if abs(got - want) > 0.1 * want or not 1.5 * tr < got < 2.1 * tr:
            failures.append("T60 at 125 Hz %.3f, expected %.3f" % (got, want))
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
