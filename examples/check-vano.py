#!/usr/bin/python3
# Checks examples/vano.patch: runs maxhost on it and expects, on standard
# output, the lists of two peaks, within 2 Hz (a tenth of the 21.5 Hz
# resolution) of 1000 and 3000 Hz, then the end list, and no error.
# Rerun: /usr/bin/python3 examples/check-vano.py build/release/bin/maxhost examples/vano.patch
import os
import subprocess
import sys


def main():
    maxhost, patch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    run = subprocess.run([maxhost, patch], capture_output=True, text=True)
    if run.returncode != 0 or "error" in run.stderr:
        print(run.stdout, run.stderr)
        print("FAILED: maxhost exit status %d" % run.returncode)
        return 1
    lists = [line.split()[2:] for line in run.stdout.splitlines() if line.startswith("vano: list ")]
    peaks = [(float(a[1]), float(a[2])) for a in lists if int(a[0]) > 0 and float(a[1]) > 0]
    failures = []
    if len(peaks) != 2:
        failures.append("peaks %r, expected two" % peaks)
    else:
        for (f, level), want in zip(peaks, (1000.0, 3000.0)):
            if abs(f - want) > 2.0 or not level > 0:
                failures.append("peak at %g Hz level %g, expected near %g Hz" % (f, level, want))
    if not lists or lists[-1][0] != "-1":
        failures.append("no end list")
    for f in failures:
        print("FAILED: " + f)
    if not failures:
        print("two peaks: %r" % peaks)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
