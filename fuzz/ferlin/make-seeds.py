#!/usr/bin/python3
"""Seeds of the ferlin~ fuzz targets from the test fixtures: the MARK chunks
of the AIFF fixtures (corpus/aiff_mark), the WAVE fixtures after their RIFF
header (corpus/wave_chunks) and the 'sdML' and 'STR ' resources of the SD2
forks (corpus/sd2_resources). Rerun from the repository root:
fuzz/ferlin/make-seeds.py
"""
import glob
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.join(ROOT, "fuzz", "ferlin", "corpus")


def out(kind, name, data):
    os.makedirs(os.path.join(HERE, kind), exist_ok=True)
    open(os.path.join(HERE, kind, name), "wb").write(data)


for path in glob.glob(os.path.join(ROOT, "tests/externals/ferlin/fixtures/*")):
    name = os.path.basename(path)
    data = open(path, "rb").read()
    if name.endswith(".wav"):
        out("wave_chunks", name, data[12:])
    elif name.endswith((".aif", ".aifc")):
        at = data.index(b"MARK")
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        out("aiff_mark", name, data[at:at + 8 + size])

def forks():
    for path in glob.glob(os.path.join(ROOT, "tests/resources/fixtures/*.rsrc")):
        yield path, open(path, "rb").read()
    for path in glob.glob(os.path.join(ROOT, "tests/resources/fixtures/._*")):
        data = open(path, "rb").read()
        count = struct.unpack(">H", data[24:26])[0]
        for i in range(count):
            eid, at, length = struct.unpack(">III", data[26 + 12 * i:38 + 12 * i])
            if eid == 2 and at + length <= len(data):
                yield path, data[at:at + length]


for path, fork in forks():
    data_off, map_off = struct.unpack(">II", fork[:8])
    try:
        tl = map_off + struct.unpack(">H", fork[map_off + 24:map_off + 26])[0]
        for t in range(struct.unpack(">H", fork[tl:tl + 2])[0] + 1):
            rtype, count, ref = struct.unpack(">4sHH", fork[tl + 2 + 8 * t:tl + 10 + 8 * t])
            for r in range(count + 1):
                e = tl + ref + 12 * r
                rid = struct.unpack(">h", fork[e:e + 2])[0]
                at = data_off + int.from_bytes(fork[e + 5:e + 8], "big")
                length = struct.unpack(">I", fork[at:at + 4])[0]
                if rtype in (b"sdML", b"STR "):
                    out("sd2_resources", "%s-%s-%d" % (os.path.basename(path).replace("._", "ad-"), rtype.decode().strip(), rid),
                        fork[at + 4:at + 4 + length])
    except struct.error:
        pass  # the damaged forks
