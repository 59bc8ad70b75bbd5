# OSC 1.0 encoding for the seed scripts of the OSC fuzz targets: messages,
# bundles, and writing one packet per file into a corpus folder.
# Used by fuzz/*/corpus/make-*-osc-seeds.py (imported, not run alone).
import os
import struct


def pad(b):
    """b followed by 1 to 4 zero bytes, to a multiple of four."""
    return b + b"\0" * (4 - len(b) % 4)


def message(address, *args):
    """One message: bool -> T/F, int -> i, float -> f, ("d", x) -> d,
    ("h", n) -> h, anything else -> s."""
    tags, data = ",", b""
    for a in args:
        if isinstance(a, bool):
            tags += "T" if a else "F"
        elif isinstance(a, int):
            tags += "i"
            data += struct.pack(">i", a)
        elif isinstance(a, float):
            tags += "f"
            data += struct.pack(">f", a)
        elif isinstance(a, tuple) and a[0] == "d":
            tags += "d"
            data += struct.pack(">d", a[1])
        elif isinstance(a, tuple) and a[0] == "h":
            tags += "h"
            data += struct.pack(">q", a[1])
        else:
            tags += "s"
            data += pad(a.encode())
    return pad(address.encode()) + pad(tags.encode()) + data


def bundle(*elements):
    """A bundle with the time tag 1 (immediately) holding the elements."""
    out = pad(b"#bundle") + struct.pack(">Q", 1)
    for e in elements:
        out += struct.pack(">i", len(e)) + e
    return out


def write_seeds(script, folder, seeds):
    """Writes each packet of seeds (file name -> bytes) into folder, beside
    the calling script."""
    here = os.path.join(os.path.dirname(os.path.abspath(script)), folder)
    os.makedirs(here, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
