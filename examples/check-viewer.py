#!/usr/bin/python3
# Checks examples/viewer.patch: runs maxhost on it and expects, among the
# source messages on standard output, source 1 at azimuth 90 (turned from 0)
# and source 2 at 0 (turned from -90) after the rotation, then both back at
# 0 and -90 after the recall; distances 2 and 1, elevations 0, within 1e-4
# (single-precision sin and cos of whole degrees).
# Rerun: /usr/bin/python3 examples/check-viewer.py build/release/bin/maxhost examples/viewer.patch
import os
import subprocess
import sys

TOL = 1e-4


def angle_close(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0) <= TOL


def main():
    maxhost, patch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    run = subprocess.run([maxhost, patch], capture_output=True, text=True)
    if run.returncode != 0 or "error" in run.stderr:
        print(run.stdout, run.stderr)
        print("FAILED: maxhost exit status %d" % run.returncode)
        return 1
    sources = [line.split()[2:] for line in run.stdout.splitlines() if line.startswith("viewer: source ")]
    want = {
        "turned": {1: (90.0, 0.0, 2.0), 2: (0.0, 0.0, 1.0)},
        "recalled": {1: (0.0, 0.0, 2.0), 2: (-90.0, 0.0, 1.0)},
    }
    found = []
    for atoms in sources:
        if len(atoms) != 5 or atoms[1] != "aed":
            continue
        index, (az, el, dist) = int(atoms[0]), map(float, atoms[2:])
        for name, table in want.items():
            a, e, d = table.get(index, (None, None, None))
            if a is not None and angle_close(az, a) and abs(el - e) <= TOL and abs(dist - d) <= TOL:
                found.append((name, index))
    failures = []
    for name in ("turned", "recalled"):
        for index in (1, 2):
            if (name, index) not in found:
                failures.append("no source %d %s" % (index, name))
    # The last word is the recall's.
    last = {}
    for atoms in sources:
        if len(atoms) == 5:
            last[int(atoms[0])] = atoms
    for index, (a, e, d) in want["recalled"].items():
        atoms = last.get(index)
        if atoms is None or not angle_close(float(atoms[2]), a) or abs(float(atoms[4]) - d) > TOL:
            failures.append("last source %d is %r" % (index, atoms))
    for f in failures:
        print("FAILED: " + f)
    if failures:
        print(run.stdout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
