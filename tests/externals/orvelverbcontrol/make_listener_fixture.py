#!/usr/bin/python3
"""Makes fixtures/listener_formats.txt, the reference of the control's
outgoing coordinate conversions (numpy, double precision).

One line per point: "FORMAT x y z v1 [v2 [v3]]", 50 points for each of the
nine output formats. The points are float32 numbers in [-10, 10) (written
with 9 significant digits, so they read back exactly); the values follow
from the closed forms, with azimuths in navigation degrees:
    azimuth  = w(270 - deg(atan2(y, x))) - 180    in [-180, 180)
    wfs      = w(deg(atan2(y, x)) + 270)          in [0, 360)
    elevation = deg(asin(z / r)), r = |p|
w() wraps into [0, 360). Points within 0.01 degree of a wrap (the -y axis
for the azimuth, the +y axis for the wfs angle) are drawn again, so that a
rounding cannot move a value across it.
Run from this folder: /usr/bin/python3 make_listener_fixture.py
"""
import numpy as np

FORMATS = ["xyz", "xy", "ade", "aed", "ae", "ad", "az", "vort3", "wfs"]

def wrap(d):
    return np.mod(d, 360.0)

def values(fmt, p):
    x, y, z = (float(v) for v in p)
    r = np.sqrt(x * x + y * y + z * z)
    theta = np.degrees(np.arctan2(y, x))
    az = wrap(270.0 - theta) - 180.0
    el = np.degrees(np.arcsin(z / r)) if r > 0 else 0.0
    return {
        "xyz": [x, y, z], "xy": [x, y],
        "ade": [az, r, el], "aed": [az, el, r],
        "ae": [az, el], "ad": [az, r], "az": [az],
        "vort3": [-az, r, el],
        "wfs": [wrap(theta + 270.0), r],
    }[fmt]

def near_wrap(p):
    theta = np.degrees(np.arctan2(float(p[1]), float(p[0])))
    return min(abs(theta - 90.0), abs(theta + 90.0)) < 0.01

def main():
    rng = np.random.default_rng(20261219)
    lines = []
    for fmt in FORMATS:
        count = 0
        while count < 50:
            p = rng.uniform(-10.0, 10.0, 3).astype(np.float32)
            if near_wrap(p):
                continue
            v = values(fmt, p)
            lines.append(" ".join([fmt] + ["%.9g" % c for c in p] + ["%.9g" % c for c in v]))
            count += 1
    with open("fixtures/listener_formats.txt", "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
