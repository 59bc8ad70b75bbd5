#!/usr/bin/python3
# Writes the seed packets of the engine_osc fuzz target (OSC 1.0 encoding,
# one message or bundle per file) into engineOsc/: every address family of
# the engine (filter blocks, single values, the counts, the ignored prefixes,
# the base's /dsp addresses with the automute pair of a state), wrong
# argument counts, a replayed state, extreme values.
# Rerun: /usr/bin/python3 fuzz/reverb/corpus/make-engine-osc-seeds.py
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from oscseeds import bundle, message, write_seeds  # noqa: E402


seeds = {
    "direct_params.osc": message("/direct/filter/params", 0.0, -3.0, 0.0, 3.0, 200.0, 6000.0),
    "room_params_short.osc": message("/room/filter/params", 0.0, -3.0, 0.0, 3.0, 200.0),
    "early_cluster_params.osc": bundle(message("/early/filter/params", -6.0, 0.0, 0.0, 0.0, 177.0, 5657.0),
                                       message("/cluster/filter/params", -200.0, 0.0, 0.0, 0.0, 177.0, 5657.0)),
    "filter_ignored.osc": message("/direct/filter/G0", 3.0),
    "decay.osc": bundle(message("/reverb/tr0", 3.0), message("/reverb/trl", 1.5), message("/reverb/trm", 1.0),
                        message("/reverb/trh", 0.4), message("/reverb/fl", 300.0), message("/reverb/fh", 6000.0)),
    "gain_two_args.osc": message("/reverb/gain", -6.0, 1.0),
    "gain_double.osc": message("/reverb/gain", ("d", -12.0)),
    "air.osc": bundle(message("/reverb/air", 2), message("/reverb/air/enable", True),
                      message("/reverb/air/cutoff", ("h", 8000))),
    "infinite.osc": message("/reverb/infinite", True),
    "structure.osc": bundle(message("/early/min", 5.0), message("/early/max", 2.0), message("/early/distr", 0.95),
                            message("/cluster/min", 3.0), message("/cluster/max", 400.0),
                            message("/cluster/distr", 0.05), message("/reverb/min", 10.0),
                            message("/reverb/density", 5.0)),
    "counts_width_shape.osc": bundle(message("/early/width", 60.0), message("/early/shape", 0.2),
                                     message("/source/number", 4), message("/numinternals", 16)),
    "automute_pair.osc": bundle(message("/dsp/automute/active", False), message("/dsp/automute/attack", 5.0),
                                message("/dsp/automute/attack", 0.0)),
    "viewer.osc": bundle(message("/viewer/zoom", 2.0), message("/reverb/room/size", 1.0, 2.0, 3.0)),
    "dsp.osc": bundle(message("/dsp/mute", 0), message("/dsp/bypass", False), message("/dsp/clear"),
                      message("/dsp/samplerate", 96000.0), message("/dsp/buffersize", 128)),
    "post.osc": bundle(message("/post/version"), message("/post/state")),
    "huge_values.osc": bundle(message("/reverb/tr0", 3.0e38), message("/reverb/gain", 3.0e38),
                              message("/room/filter/params", 3.0e38, 30.0, -30.0, 30.0, 1.0e9, -1.0e9)),
    "tiny_values.osc": bundle(message("/reverb/tr0", 0.01), message("/reverb/density", -1.0),
                              message("/early/max", -100.0)),
    "nested.osc": bundle(bundle(message("/reverb/gain", -3.0)), message("/set/reverb/tr0", 2.0)),
}
write_seeds(__file__, "engineOsc", seeds)
