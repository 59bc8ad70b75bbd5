#!/usr/bin/python3
"""Fails unless each shared library given exports only main / ext_main."""
import subprocess
import sys

bad = []
for lib in sys.argv[1:]:
    out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
    names = [line.split()[-1] for line in out.splitlines() if line.strip()]
    extra = [n for n in names if n not in ("main", "ext_main")]
    if "main" not in names or extra:
        bad.append("%s: %s" % (lib, " ".join(extra) or "no main"))
if bad:
    print("FAILED: " + "; ".join(bad))
    sys.exit(1)
