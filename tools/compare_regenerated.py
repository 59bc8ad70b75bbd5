#!/usr/bin/python3
"""Compares files a generator has just made with the committed ones, numbers
as numbers.

Usage:
  compare_regenerated.py [--tolerance SPEC] [--tolerance-for NAME SPEC]...
                         MADE COMMITTED [MADE COMMITTED ...]

Every line is cut into numbers and the text between them. The text, the
number of lines and the count of numbers on each line must be equal; two
integers (digits only) must be equal; any other pair of numbers must agree
within the tolerance of the file:

  SPEC   comma-separated terms, the loosest one wins:
         rel=R   |made - committed| <= R * max(|made|, |committed|)
         abs=A   |made - committed| <= A
         sig=N   one unit in the N-th significant digit of the larger value
                 (tables printed with N significant digits)
         exact   the two values are equal (the default)
         free    the values are not compared here (the caller checks them
                 another way); text and counts still are

--tolerance-for applies SPEC to the committed files named NAME (the last
component of the path), or with NAME:K-L to the K-th to L-th numbers of each
line of those files (1-based; a column range of a table). Exit status 0 when
every pair agrees, 1 otherwise; each difference is printed as
file:line: number k: made M, committed C.
"""
import math
import os
import re
import sys

NUMBER = re.compile(
    r"(?<![\w.])[-+]?(?:(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?|inf|nan)(?=f?(?![\w.]))")
INTEGER = re.compile(r"[-+]?\d+$")
MAX_REPORTS = 20


def parse_spec(text):
    spec = {"rel": 0.0, "abs": 0.0, "sig": None, "free": False}
    for term in filter(None, (t.strip() for t in text.split(","))):
        if term == "exact":
            continue
        if term == "free":
            spec["free"] = True
            continue
        key, _, value = term.partition("=")
        if key not in ("rel", "abs", "sig") or not value:
            raise SystemExit("bad tolerance term '%s'" % term)
        spec[key] = int(value) if key == "sig" else float(value)
    return spec


def allowed(spec, a, b):
    big = max(abs(a), abs(b))
    limit = max(spec["abs"], spec["rel"] * big)
    if spec["sig"] is not None and big > 0.0:
        limit = max(limit, 10.0 ** (math.floor(math.log10(big)) - spec["sig"] + 1))
    return limit


def split(line):
    numbers = [m.group(0) for m in NUMBER.finditer(line)]
    return NUMBER.sub("#", line), numbers


def agree(spec, made, committed):
    """None when the two texts agree, else the tolerance they exceed."""
    if INTEGER.match(made) and INTEGER.match(committed):
        return None if int(made) == int(committed) else 0.0
    a, b = float(made), float(committed)
    if math.isnan(a) or math.isnan(b):
        return None if math.isnan(a) and math.isnan(b) else 0.0
    if math.isinf(a) or math.isinf(b):
        return None if a == b else 0.0
    limit = allowed(spec, a, b)
    return None if abs(a - b) <= limit * (1.0 + 1e-9) else limit


def read_lines(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return f.read().split("\n")


def compare_lines(name, made, committed, spec_at):
    """The differences between two lists of lines, as printable lines;
    spec_at(line, k) is the tolerance of the k-th number of a line."""
    if len(made) != len(committed):
        return ["%s: %d lines made, %d committed" % (name, len(made), len(committed))]
    out = []
    for row, (m, c) in enumerate(zip(made, committed), 1):
        m_text, m_numbers = split(m)
        c_text, c_numbers = split(c)
        if m_text != c_text or len(m_numbers) != len(c_numbers):
            out.append("%s:%d: text differs\n  made:      %s\n  committed: %s"
                       % (name, row, m, c))
            break
        for k, (x, y) in enumerate(zip(m_numbers, c_numbers), 1):
            spec = spec_at(row, k)
            limit = None if spec["free"] else agree(spec, x, y)
            if limit is not None:
                out.append("%s:%d: number %d: made %s, committed %s (tolerance %g)"
                           % (name, row, k, x, y, limit))
    return out


def spec_lookup(default, per_name, committed_path):
    """spec_at(line, k) for one committed file from the --tolerance-for table."""
    base = os.path.basename(committed_path)
    whole = per_name.get(base, default)
    ranges = []
    for key, spec in per_name.items():
        name, _, span = key.partition(":")
        if name == base and span:
            first, _, last = span.partition("-")
            ranges.append((int(first), int(last or first), spec))

    def spec_at(_row, k):
        for first, last, spec in ranges:
            if first <= k <= last:
                return spec
        return whole
    return spec_at


def main(argv):
    default = parse_spec("exact")
    per_name = {}
    files = []
    i = 0
    while i < len(argv):
        if argv[i] == "--tolerance" and i + 1 < len(argv):
            default = parse_spec(argv[i + 1])
            i += 2
        elif argv[i] == "--tolerance-for" and i + 2 < len(argv):
            per_name[argv[i + 1]] = parse_spec(argv[i + 2])
            i += 3
        else:
            files.append(argv[i])
            i += 1
    if not files or len(files) % 2:
        print(__doc__)
        return 2
    problems = []
    for made, committed in zip(files[0::2], files[1::2]):
        if not os.path.isfile(committed):
            problems.append("%s: made by the generator, but not committed" % committed)
            continue
        problems += compare_lines(committed, read_lines(made), read_lines(committed),
                                  spec_lookup(default, per_name, committed))
    for p in problems[:MAX_REPORTS]:
        print(p)
    if len(problems) > MAX_REPORTS:
        print("... and %d more" % (len(problems) - MAX_REPORTS))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
