#!/usr/bin/python3
# Checks examples/markers.patch: runs maxhost on it and compares what print
# shows with the traffic scripts/make-marker-files wrote for cues.wav, in ms
# (to the float precision of the atoms) and then in sample positions; the
# banner carries the version of ferlin~.info, and "(unknown version!)" for a
# copy of ferlin~.so without its info file.
# Rerun: /usr/bin/python3 examples/check-markers.py build/release/bin/maxhost \
#        examples/markers.patch build/release/externals-bin/ferlin~.so
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "..", "tests", "externals", "ferlin", "fixtures", "cues.wav.expected")


def run(maxhost, patch, extra=()):
    r = subprocess.run([maxhost, *extra, patch], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise SystemExit("maxhost failed: %s" % r.stderr)
    return r.stdout, r.stderr


def printed(stdout):
    counts, pairs = [], []
    for line in stdout.splitlines():
        if line.startswith("count: int "):
            counts.append(int(line.split()[-1]))
        elif line.startswith("marker: list "):
            m = re.match(r'marker: list (".*"|\S+) (\S+)$', line)
            pairs.append((m.group(1).strip('"'), m.group(2)))
    return counts, pairs


def main():
    maxhost, patch, external = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    count, expected = 0, []
    with open(EXPECTED) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "count":
                count = int(fields[1])
            elif fields[0] == "pair":
                expected.append((fields[1], int(fields[2]), float(fields[3])))
    fail = []
    stdout, stderr = run(maxhost, patch)
    counts, pairs = printed(stdout)
    n = len(expected)
    if counts != [count, count] or len(pairs) != 2 * n:
        fail.append("counts %s, %d pairs" % (counts, len(pairs)))
    else:
        for (name, position, ms), (got_name, got_ms), (got_name2, got_pos) in zip(expected, pairs[:n], pairs[n:]):
            if got_name != name or got_name2 != name:
                fail.append("name %r: %r %r" % (name, got_name, got_name2))
            if abs(float(got_ms) - ms) > 1e-6 * abs(ms) + 1e-9:
                fail.append("%s: %s ms, expected %r" % (name, got_ms, ms))
            if got_pos != str(position):
                fail.append("%s: position %s, expected %d" % (name, got_pos, position))
    if not re.search(r"ferlin~ \d+\.\d+\.\d+ - marker reader - ORVEL", stderr):
        fail.append("banner with the info file: %r" % stderr)
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(external, folder)
        _, stderr = run(maxhost, patch, ("--path", folder))
    if "ferlin~ (unknown version!) - marker reader - ORVEL" not in stderr:
        fail.append("banner without the info file: %r" % stderr)
    if fail:
        print("FAILED: " + "; ".join(fail))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
