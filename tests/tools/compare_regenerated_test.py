#!/usr/bin/python3
"""Cases of tools/compare_regenerated.py: what agrees, what does not, and
what a difference report says."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import compare_regenerated as cr  # noqa: E402

CASES = [
    # spec, made line, committed line, expected report ("" when they agree)
    ("rel=1e-11", "1,0.005066263610029209", "1,0.005066263610029265", ""),
    ("rel=1e-11", "1,-1.9797349455598832", "1,-1.979734945559883", ""),
    ("rel=1e-11", "1,-1.9797349455598832", "1,-1.979734955559883",
     "f:1: number 2: made -1.9797349455598832, committed -1.979734955559883"),
    ("rel=1e-11", "9.450409172222162e-14", "0.0", "f:1: number 1: made 9.450409172222162e-14"),
    ("rel=1e-11,abs=1e-7", "9.450409172222162e-14", "0.0", ""),
    ("rel=1", "44100,1", "44101,1", "f:1: number 1: made 44100, committed 44101"),
    ("rel=1e-6", "1", "0.99999999999999989", ""),
    ("rel=1", "lowpass 1", "highpass 1", "f:1: text differs"),
    ("rel=1", "1 2", "1 2 3", "f:1: text differs"),
    ("sig=6", "{0.0309154, 1e-05f},", "{0.0309155, 1.00001e-05f},", ""),
    ("sig=6", "0.00775221", "0.00775212", "f:1: number 1: made 0.00775221, committed 0.00775212"),
    ("sig=6", "9.99999", "10.0", ""),
    ("sig=6", "-0.5", "0.5", "f:1: number 1"),
    ("exact", "nan inf -inf", "nan inf -inf", ""),
    ("rel=1", "inf", "1e308", "f:1: number 1: made inf"),
    # digits inside names are text, not numbers
    ("rel=1", "double a1; sos_n_10.cdl v1.10.1", "double a2; sos_n_10.cdl v1.10.1", "f:1: text differs"),
    ("exact", "double a1; sos_n_10.cdl v1.10.1 x-1", "double a1; sos_n_10.cdl v1.10.1 x-1", ""),
    ("free", "0.1 7", "0.3 7", ""),
    ("free", "0.1 7", "0.3 7 8", "f:1: text differs"),
]


def main():
    failures = 0
    for spec, made, committed, expected in CASES:
        got = cr.compare_lines("f", [made], [committed], lambda _r, _k, s=cr.parse_spec(spec): s)
        text = "\n".join(got)
        ok = (expected in text) if expected else not got
        if not ok or (expected and not got):
            failures += 1
            print("FAIL %-20s %r vs %r: got %r, expected %r" % (spec, made, committed, text, expected))
    # Lines counted; column ranges pick their own tolerance.
    if not cr.compare_lines("f", ["1", ""], ["1"], lambda _r, _k: cr.parse_spec("exact")):
        failures += 1
        print("FAIL a missing line passed")
    lookup = cr.spec_lookup(cr.parse_spec("exact"), {"t.csv": cr.parse_spec("rel=1e-11"),
                                                     "t.csv:3-4": cr.parse_spec("abs=1e-7")}, "/x/t.csv")
    if lookup(1, 2)["rel"] != 1e-11 or lookup(1, 3)["abs"] != 1e-7 or lookup(1, 5)["abs"] != 0.0:
        failures += 1
        print("FAIL column ranges")
    print("%d of %d cases failed" % (failures, len(CASES) + 2))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
