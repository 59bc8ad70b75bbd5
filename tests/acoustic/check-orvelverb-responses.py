#!/usr/bin/python3
# Acoustic checks of orvelverb~: renders impulse responses through the maxhost
# command (click~ -> orvelverb~ -> writewav~, 48 kHz, 64-sample vectors) and
# compares them with values derived from the object's attributes alone:
#   direct   1 source on 8 loudspeakers (8 internals): the direct sound at
#            the impulse's sample on loudspeaker 2 (the default source in
#            front, the default 8-loudspeaker layout has loudspeaker 2 at 0
#            degrees), amplitude sqrt(1/numinternals) (distance 1 m, gain
#            0 dB, sqrt(numsources) = 1), on no other loudspeaker, and
#            nothing in the 5 ms after it (flat direct filter);
#   early    direct G0 -200 dB: the pulses at the early delay set (the
#            16-value table with its ranks, the centroid power law, computed
#            here in float32) and the energy before cluster_start inside
#            [early_start, early_end];
#   cluster  direct and early G0 -200 dB, late gain -30 dB: nothing before
#            cluster_start and 95 % of the energy up to 200 ms inside
#            [cluster_start, cluster_end] (cluster delays are measured from
#            the early reflections that feed the cluster);
#   decay    1 source, 2 loudspeakers, 8 internals: the decay time of the
#            tail after cluster_end in the 1 kHz octave band (Schroeder
#            backward integration, line fitted from -5 to -25 dB, extrapolated
#            to -60 dB) within 10 % of tr0 (1 kHz lies in the mid band, whose
#            relative decay trm is 1; air absorption is off by default).
# Rerun: /usr/bin/python3 tests/acoustic/check-orvelverb-responses.py \
#            build/rel/bin/maxhost CASE      (CASE: direct early cluster decay1 decay3)
import os
import subprocess
import sys
import tempfile
import warnings

import numpy as np
from scipy import signal
from scipy.io import wavfile

# writewav~ adds a PEAK chunk, which scipy skips with a warning.
warnings.filterwarnings("ignore", category=wavfile.WavFileWarning)

RATE = 48000
VECTOR = 64
MUTED = "-200 0 0 0 177 5657"
f32 = np.float32

# The object's attribute defaults (the class's attribute table).
DEFAULTS = {
    "early_start": 22.22, "early_end": 39.71, "early_distr": 0.5,
    "cluster_start": 42.47, "cluster_end": 105.64, "cluster_distr": 0.5,
    "reverb_start": 95.37, "tr0": 1.995,
}

# name: (sources, loudspeakers, internals, extra attributes, seconds rendered)
CASES = {
    "direct": (1, 8, 8, {}, 0.1),
    "early": (1, 8, 8, {"direct": MUTED}, 0.2),
    "cluster": (1, 8, 8, {"direct": MUTED, "early": MUTED, "gain": -30}, 0.3),
    "decay1": (1, 2, 8, {"tr0": 1}, 2.0),
    "decay3": (1, 2, 8, {"tr0": 3}, 5.0),
}

TABLE = [2, 5, 7, 11, 18, 23, 29, 37, 46, 59, 71, 82, 97, 113, 127, 145]
RANKS = [1, 8, 7, 4, 6, 3, 5, 2, 9, 10, 11, 12, 13, 14, 15, 16]


def delay_set(n, low, high, distr):
    """The delay-set generator's min/max law for n <= 16 delays, in float32."""
    low = max(f32(low), f32(1))
    high = max(f32(high), low)
    distr = min(max(f32(distr), f32(0.1)), f32(0.9))
    first, last = f32(TABLE[0]), f32(TABLE[n - 1] if n >= 8 else TABLE[7])
    used = [(f32(v) - first) / (last - first) for v, r in zip(TABLE, RANKS) if r <= n]
    mean = f32(sum(used, f32(0)) / f32(n))
    if high - low <= f32(3.2879817):
        high = f32(low + f32(3.2879817))
    exponent = f32((f32(1) / distr - f32(1)) / (f32(1) / mean - f32(1)))
    return [min(max(f32(low + (high - low) * np.power(x, exponent)), low), high) for x in used]


def structure(attrs, n):
    """Early taps and cluster delays (ms) as the engine derives them."""
    a = dict(DEFAULTS, **attrs)
    lo = min(max(a["early_start"], 1), 120)
    hi = min(max(a["early_end"], lo), 120)
    early = delay_set(n, lo, hi, a["early_distr"])
    clo = min(max(a["cluster_start"] - a["early_start"], 1), 300)
    chi = min(max(a["cluster_end"] - a["early_end"], clo), 300)
    cluster = delay_set(n, clo, chi, a["cluster_distr"])
    return a, early, cluster


def render(maxhost, sources, speakers, internals, attrs, seconds, folder):
    box = "orvelverb~ @numsources %d @numspeakers %d @numinternals %d" % (sources, speakers, internals)
    for key, value in attrs.items():
        box += " @%s %s" % (key, value)
    lines = ["obj c click~", "obj r " + box, "obj w writewav~ ir.wav %d" % speakers, "connect c 0 r 0"]
    lines += ["connect r %d w %d" % (k, k) for k in range(speakers)]
    lines.append("dsp %g" % seconds)
    patch = os.path.join(folder, "ir.patch")
    with open(patch, "w") as f:
        f.write("\n".join(lines) + "\n")
    run = subprocess.run([maxhost, "--sr", str(RATE), "--vs", str(VECTOR), patch], cwd=folder,
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("maxhost failed (%d): %s" % (run.returncode, run.stderr))
    rate, x = wavfile.read(os.path.join(folder, "ir.wav"))
    if rate != RATE or x.ndim != 2 or x.shape[1] != speakers:
        raise SystemExit("unexpected file: %d Hz, shape %r" % (rate, x.shape))
    return x.astype(np.float64), run.stderr


def samples(ms):
    return ms * RATE / 1000.0


def check_direct(x, attrs, internals, fail):
    expected = np.sqrt(1.0 / internals)
    got = x[0, 1]
    print("direct: loudspeaker 2 at sample 0 = %.6f, expected %.6f" % (got, expected))
    if abs(got - expected) > 1e-3 * expected:
        fail("direct amplitude %.6f on loudspeaker 2, expected sqrt(1/%d) = %.6f" % (got, internals, expected))
    others = np.delete(x[0], 1)
    if np.max(np.abs(others)) > 1e-4 * expected:
        fail("loudspeakers other than 2 at sample 0: %r" % others)
    # What comes before early_start apart from the direct sound is the
    # early case's concern (its energy window starts at early_start).
    tail = np.max(np.abs(x[1:int(samples(5))]))
    print("direct: peak over the 5 ms after the impulse %.3g" % tail)
    if tail > 1e-4 * expected:
        fail("signal %.3g right after the direct sound (the direct path is no pure gain)" % tail)


def check_early(x, attrs, internals, fail):
    a, early, _ = structure(attrs, internals)
    energy = np.sum(x * x, axis=1)
    before = energy[:int(np.floor(samples(a["cluster_start"]))) - 1]
    total = np.sum(before)
    if total <= 0:
        fail("no energy before cluster_start")
        return
    expected = [int(round(samples(d))) for d in early]
    print("early: expected pulses at %s ms = samples %s" % (["%.2f" % d for d in early], expected))
    near = np.zeros(before.size, dtype=bool)
    for n in expected:
        near[max(n - 1, 0):n + 2] = True
        pulse = np.sum(before[max(n - 1, 0):n + 2])
        if pulse < 0.25 * total / len(expected):
            fail("no early pulse near sample %d (%.3g of %.3g)" % (n, pulse, total))
    at_taps = np.sum(before[near]) / total
    lo = int(np.floor(samples(a["early_start"]))) - 1
    hi = int(np.ceil(samples(a["early_end"]))) + 1
    inside = np.sum(before[lo:hi + 1]) / total
    print("early: %.6f of the energy before cluster_start at the taps, %.6f inside [early_start, early_end]"
          % (at_taps, inside))
    if at_taps < 0.999:
        fail("only %.6f of the early energy at the expected tap samples" % at_taps)
    if inside < 0.999:
        fail("only %.6f of the energy before cluster_start inside [early_start, early_end]" % inside)


def check_cluster(x, attrs, internals, fail):
    a, early, cluster = structure(attrs, internals)
    energy = np.sum(x * x, axis=1)
    up_to = energy[:int(samples(200))]
    total = np.sum(up_to)
    if total <= 0:
        fail("no energy up to 200 ms")
        return
    start = int(np.floor(samples(a["cluster_start"]))) - 1
    end = int(np.ceil(samples(a["cluster_end"]))) + 1
    first = min(early) + min(cluster)
    last = max(early) + max(cluster)
    print("cluster: arrivals from %.2f to %.2f ms (cluster_start %.2f, cluster_end %.2f)"
          % (first, last, a["cluster_start"], a["cluster_end"]))
    early_part = np.sum(up_to[:start]) / total
    inside = np.sum(up_to[start:end + 1]) / total
    print("cluster: %.3g of the energy before cluster_start, %.4f inside [cluster_start, cluster_end]"
          % (early_part, inside))
    if early_part > 1e-9:
        fail("%.3g of the energy before cluster_start" % early_part)
    if inside < 0.95:
        fail("only %.4f of the energy up to 200 ms inside [cluster_start, cluster_end]" % inside)


def check_decay(x, attrs, internals, fail):
    a = dict(DEFAULTS, **attrs)
    tr0 = float(a["tr0"])
    sos = signal.butter(3, [1000 / np.sqrt(2), 1000 * np.sqrt(2)], btype="bandpass", fs=RATE, output="sos")
    band = signal.sosfilt(sos, x, axis=0)
    energy = np.sum(band * band, axis=1)[int(np.ceil(samples(a["cluster_end"]))):]
    edc = np.cumsum(energy[::-1])[::-1]
    if edc[0] <= 0:
        fail("silent tail")
        return
    db = 10 * np.log10(np.maximum(edc / edc[0], 1e-300))
    fit = np.nonzero((db <= -5) & (db >= -25))[0]
    if fit.size < 100 or fit[-1] > 0.7 * db.size:
        fail("the tail does not fall through -5..-25 dB early enough in the render (%d points)" % fit.size)
        return
    t = fit / RATE
    slope = np.polyfit(t, db[fit], 1)[0]
    measured = -60.0 / slope
    print("decay: 1 kHz octave decay time %.3f s, tr0 %.3f s (%.1f %%)"
          % (measured, tr0, 100 * (measured / tr0 - 1)))
    if abs(measured / tr0 - 1) > 0.10:
        fail("decay time %.3f s not within 10 %% of tr0 %.3f s" % (measured, tr0))


CHECKS = {"direct": check_direct, "early": check_early, "cluster": check_cluster,
          "decay1": check_decay, "decay3": check_decay}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        raise SystemExit("usage: check-orvelverb-responses.py MAXHOST {%s}" % "|".join(CASES))
    maxhost, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    sources, speakers, internals, attrs, seconds = CASES[case]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        x, console = render(maxhost, sources, speakers, internals, attrs, seconds, tmp)
    if "error" in console:
        failures.append("console: " + console.strip())
    if not np.all(np.isfinite(x)):
        failures.append("non-finite samples")
    else:
        CHECKS[case](x, attrs, internals, failures.append)
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    print("%s passed" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
