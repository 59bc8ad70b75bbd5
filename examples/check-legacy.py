#!/usr/bin/python3
# Checks examples/legacy.patch: runs maxhost on it in a temporary folder and
# verifies legacy.wav: four channels at 44.1 kHz, 3 s, silent before the
# pulse's first trip through line 8 (62.5 ms after 0.05 s), finite, sounding,
# and decaying (the last second well below the first).
# Rerun: /usr/bin/python3 examples/check-legacy.py build/release/bin/maxhost examples/legacy.patch
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.io import wavfile


def main():
    maxhost, patch = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([maxhost, patch], cwd=folder, check=True)
        rate, data = wavfile.read(os.path.join(folder, "legacy.wav"))
    fail = []
    if rate != 44100 or data.ndim != 2 or data.shape[1] != 4:
        fail.append("shape %s at %d Hz" % (data.shape, rate))
    elif data.shape[0] < 3 * 44100:
        fail.append("%d frames" % data.shape[0])
    else:
        first = int(0.05 * 44100) + 2756
        if not np.all(np.isfinite(data)):
            fail.append("non-finite samples")
        if np.any(data[:first - 64] != 0):
            fail.append("sound before the first arrival")
        early = np.max(np.abs(data[:44100]), axis=0)
        late = np.max(np.abs(data[2 * 44100:]), axis=0)
        if np.any(early < 0.05) or np.any(late > early * 1e-3):
            fail.append("early %s late %s" % (early, late))
    if fail:
        print("FAILED: " + "; ".join(fail))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
