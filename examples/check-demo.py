#!/usr/bin/python3
# Checks examples/demo.patch: writes burst.wav (1 s of silence, then 0.25 s of
# uniform noise at 0.5, one channel of 32-bit float at 48 kHz) into a
# temporary folder, runs `maxhost --sr 48000 demo.patch` there, and reads
# demo.wav: 8 channels at 48 kHz, 4 s of frames, every sample finite, every
# loudspeaker channel carrying sound, and sound both after the click (0 to
# 1 s) and after the burst (1 to 4 s); scipy and soxi read it without a
# warning.
# Rerun: /usr/bin/python3 examples/check-demo.py build/rel/bin/maxhost examples/demo.patch
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

import numpy as np
from scipy.io import wavfile

# The file must read without a warning, in scipy and in soxi.
warnings.simplefilter("error", wavfile.WavFileWarning)

RATE = 48000


def main():
    maxhost, patch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # The patch is copied so that its folder holds this burst only.
        shutil.copy(patch, os.path.join(tmp, "demo.patch"))
        burst = np.zeros(int(1.25 * RATE), dtype=np.float32)
        rng = np.random.default_rng(7)
        burst[RATE:] = rng.uniform(-0.25, 0.25, burst.size - RATE).astype(np.float32)
        wavfile.write(os.path.join(tmp, "burst.wav"), RATE, burst)
        run = subprocess.run([maxhost, "--sr", str(RATE), "demo.patch"], cwd=tmp,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stderr)
            print("FAILED: maxhost exit status %d" % run.returncode)
            return 1
        if "error" in run.stderr:
            failures.append("console: " + run.stderr.strip())
        soxi = subprocess.run(["soxi", os.path.join(tmp, "demo.wav")], capture_output=True, text=True)
        if soxi.returncode != 0 or soxi.stderr.strip():
            failures.append("soxi: " + (soxi.stderr.strip() or "exit status %d" % soxi.returncode))
        rate, x = wavfile.read(os.path.join(tmp, "demo.wav"))
    if rate != RATE or x.dtype != np.float32 or x.ndim != 2 or x.shape[1] != 8:
        print("FAILED: %d Hz, %s, shape %r; expected 48000 Hz float32 with 8 channels" % (rate, x.dtype, x.shape))
        return 1
    x = x.astype(np.float64)
    if x.shape[0] != 4 * RATE:
        failures.append("%d frames, expected %d" % (x.shape[0], 4 * RATE))
    if not np.all(np.isfinite(x)):
        failures.append("non-finite samples")
    else:
        rms = np.sqrt(np.mean(x * x, axis=0))
        print("channel rms: " + " ".join("%.4g" % r for r in rms))
        for c, r in enumerate(rms):
            if not r > 1e-4:
                failures.append("channel %d silent (rms %.3g)" % (c + 1, r))
        click, after = x[:RATE], x[RATE:]
        if not np.max(np.abs(click)) > 1e-3:
            failures.append("nothing after the click")
        if not np.sqrt(np.mean(after * after)) > 1e-3:
            failures.append("nothing after the burst")
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    print("demo patch: 8 channels, finite, not silent")
    return 0


if __name__ == "__main__":
    sys.exit(main())
