#!/usr/bin/python3
# Writes the seed packets of the pan_osc fuzz target (OSC 1.0 encoding, one
# message or bundle per file) into panOsc/. Rerun: /usr/bin/python3 make-pan-osc-seeds.py
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from oscseeds import bundle, message, write_seeds  # noqa: E402

seeds = {
    "source_aed.osc": message("/source/1/aed", 30.0, 0.0, 2.0),
    "source_increment.osc": message("/source/2/azim++", 15.0),
    "source_mute.osc": message("/source/2/mute", 1),
    "source_spread.osc": message("/source/1/spread", 50.0),
    "speaker_xyz.osc": message("/speaker/3/xyz", 1.0, 1.0, 0.0),
    "speakers_aed.osc": message("/speakers/aed", 45.0, 0.0, 1.0, 135.0, 0.0, 1.0, -135.0, 0.0, 1.0, -45.0, 0.0, 1.0),
    "speakers_wrong_count.osc": message("/speakers/xy", 1.0, 0.0, 0.0, 1.0),
    "counts.osc": bundle(message("/source/number", 2), message("/speaker/number", 5)),
    "listener.osc": bundle(message("/listener/orientation", 0.0, 0.0, 0.0, 1.0), message("/listener/yaw", 90.0)),
    "settings.osc": bundle(message("/itd/type", "woodworth"), message("/interpolation/time", 20.0),
                           message("/crossfade/duration", 5.0), message("/hrtf", "none.sofa")),
    "dsp.osc": message("/dsp/bypass", True),
    "huge_values.osc": message("/source/1/xyz", 3.0e38, -3.0e38, 3.0e38),
    "binaural_settings.osc": bundle(message("/itd/scaling", 150.0), message("/itd/latencymode", "nolatency"),
                                    message("/itd/interpolation/time", 5.0), message("/crossfade/type", "cosine"),
                                    message("/listener/pitch", 30.0)),
    "binaural_at_listener.osc": bundle(message("/source/1/xyz", 0.0, 0.0, 0.0),
                                       message("/source/2/xyz", -0.0875, 0.0, 0.3095)),
}
write_seeds(__file__, "panOsc", seeds)
