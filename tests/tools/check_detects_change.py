#!/usr/bin/python3
"""Shows that a regeneration check fails on a fixture changed by more than its
tolerance: copies a fixture folder into a scratch folder, changes one number
of one file in its N-th significant digit, runs the check on the copy and
expects it to fail naming the file, the line, the number and both values.

Usage: check_detects_change.py FOLDER FILE LINE K DIGIT [REPORT] -- CHECK ARGS...
(@DIR@ in the check's arguments stands for the changed copy). REPORT, when
given, is the text the report must hold after "FILE:LINE: " instead of the
number and the values.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import compare_regenerated as cr  # noqa: E402


def changed(text, digit):
    """text with its digit-th significant digit moved by one (9 -> 8)."""
    mantissa, _, exponent = text.partition("e")
    seen = 0
    for i, ch in enumerate(mantissa):
        if ch.isdigit() and (seen or ch != "0"):
            seen += 1
            if seen == digit:
                new = str(int(ch) + 1) if ch != "9" else "8"
                return mantissa[:i] + new + mantissa[i + 1:] + ("e" + exponent if exponent else "")
    raise SystemExit("%s has fewer than %d significant digits" % (text, digit))


def main(argv):
    cut = argv.index("--")
    folder, name, line, k, digit = argv[:5]
    report = argv[5] if cut == 6 else None
    line, k, digit = int(line), int(k), int(digit)
    command = argv[cut + 1:]
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "fixtures")
        shutil.copytree(folder, copy)
        path = os.path.join(copy, name)
        lines = cr.read_lines(path)
        matches = list(cr.NUMBER.finditer(lines[line - 1]))
        m = matches[k - 1]
        old = m.group(0)
        new = changed(old, digit)
        lines[line - 1] = lines[line - 1][:m.start()] + new + lines[line - 1][m.end():]
        with open(path, "w", newline="\n") as f:
            f.write("\n".join(lines))
        run = subprocess.run([a.replace("@DIR@", copy) for a in command],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # The made value is the original one within the tolerance, not always
    # to the bit (numpy takes other paths on other processors).
    expected = re.compile(r"%s:%d: number %d: made \S+, committed %s "
                          % (re.escape(name), line, k, re.escape(new)))
    if report:
        expected = re.compile(r"%s:%d: %s" % (re.escape(name), line, re.escape(report)))
    print(run.stdout)
    if run.returncode == 0:
        print("FAIL: the check passed with %s changed to %s" % (old, new))
        return 1
    if not expected.search(run.stdout):
        print("FAIL: the check's report does not name %s:%d, number %d (%s)"
              % (name, line, k, new))
        return 1
    print("the check failed as it should, on %s changed to %s" % (old, new))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
