#!/usr/bin/python3
# Checks examples/control.patch on a display: runs `maxhost control.patch`
# with its wait shortened to 3 s (a copy in a temporary folder; long enough
# for a loaded machine to list the window) and, while it
# runs, looks for its window: a top-level window titled "window", 935 x 462
# at x 800, y 50 (xwininfo -root -tree). Then maxhost must end with status 0.
# Rerun (under a display): /usr/bin/python3 examples/check-control.py build/release/bin/maxhost examples/control.patch
import os
import re
import subprocess
import sys
import tempfile
import time

WINDOW = re.compile(r'"window":.*\s935x462\+800\+50\s')


def main():
    maxhost, patch = sys.argv[1], sys.argv[2]
    with open(patch) as f:
        text = f.read()
    assert "wait 10" in text, "the patch waits 10 s"
    with tempfile.TemporaryDirectory() as folder:
        short = os.path.join(folder, "control.patch")
        with open(short, "w") as f:
            f.write(text.replace("wait 10", "wait 3"))
        run = subprocess.Popen([maxhost, short], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        found = False
        deadline = time.monotonic() + 60  # a generous bound for a slow machine
        while not found and run.poll() is None and time.monotonic() < deadline:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            found = any(WINDOW.search(line + " ") for line in tree.splitlines())
            if not found:
                time.sleep(0.02)
        out, err = run.communicate(timeout=120)
    if not found:
        print("no window \"window\" 935x462+800+50 while maxhost ran", file=sys.stderr)
        print(err, file=sys.stderr)
        return 1
    if run.returncode != 0:
        print("maxhost failed (%d):\n%s" % (run.returncode, err), file=sys.stderr)
        return 1
    print("window found; maxhost ended normally")
    return 0


if __name__ == "__main__":
    sys.exit(main())
