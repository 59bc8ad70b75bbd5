#!/usr/bin/python3
# Checks examples/noise.patch: runs `maxhost --sr 48000 noise.patch` in a
# temporary folder, reads noise.wav (RIFF parsed here, samples with numpy) and
# verifies 96000 frames of one-channel 32-bit float at 48 kHz, |mean| < 0.01,
# RMS within 1 % of 1/sqrt(3) (uniform noise in [-1, 1)), |x| <= 1 and a
# lag-1 autocorrelation below 0.02.
# Rerun: /usr/bin/python3 examples/check-noise.py build/rel/bin/maxhost examples/noise.patch
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np


def read_float_wav(path):
    data = open(path, "rb").read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("not a RIFF WAVE file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            samples = np.frombuffer(body, dtype="<f4")
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit("missing fmt or data chunk")
    return fmt, samples


def main():
    maxhost, patch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([maxhost, "--sr", "48000", patch], cwd=tmp, check=True)
        (tag, channels, rate, _, _, bits), x = read_float_wav(os.path.join(tmp, "noise.wav"))
    failures = []
    if (tag, channels, rate, bits) != (3, 1, 48000, 32):
        failures.append("format %r, expected float (3), 1 channel, 48000 Hz, 32 bits" % ((tag, channels, rate, bits),))
    if x.size != 96000:
        failures.append("%d frames, expected 96000" % x.size)
    x = x.astype(np.float64)
    mean, rms = x.mean(), np.sqrt(np.mean(x * x))
    r1 = np.dot(x[:-1] - mean, x[1:] - mean) / np.dot(x - mean, x - mean)
    if abs(mean) >= 0.01:
        failures.append("mean %g" % mean)
    if abs(rms / (1 / np.sqrt(3)) - 1) > 0.01:
        failures.append("rms %g, expected %g" % (rms, 1 / np.sqrt(3)))
    if np.max(np.abs(x)) > 1:
        failures.append("peak %g above 1" % np.max(np.abs(x)))
    if abs(r1) >= 0.02:
        failures.append("lag-1 autocorrelation %g" % r1)
    print("frames %d mean %.5f rms %.5f r1 %.5f" % (x.size, mean, rms, r1))
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
