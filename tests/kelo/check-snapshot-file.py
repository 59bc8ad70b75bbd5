#!/usr/bin/python3
# Checks a written snapshot file with Python's own XML parser against the
# snapshots it should hold.
#   check-snapshot-file.py FILE EXPECTED
# EXPECTED: one line per snapshot, "name<TAB>x y z x y z ..." (the 32-bit
# float values as decimal texts). The file must parse, have the root
# vort.viewer (with the version given by a first line "version<TAB>text",
# or none when that line is "version<TAB>"), one snapshot element per line
# in that order, and source elements with index 1..n whose x, y and z are
# the values written as printf's "%g" writes them. Exit status 0 when all
# holds; the first mismatch is printed.
import sys
import xml.etree.ElementTree as ET

def main(path, expected_path):
    with open(expected_path, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.strip("\n")]
    version = lines[0].split("\t", 1)[1]
    expected = []
    for line in lines[1:]:
        name, values = line.split("\t", 1)
        v = [float(t) for t in values.split()]
        expected.append((name, [v[i:i + 3] for i in range(0, len(v), 3)]))

    root = ET.parse(path).getroot()
    if root.tag != "vort.viewer":
        return f"root {root.tag!r}"
    if root.get("version", "") != version or (version == "" and "version" in root.attrib):
        return f"version {root.get('version')!r}, expected {version!r}"
    snapshots = list(root)
    if len(snapshots) != len(expected):
        return f"{len(snapshots)} snapshots, expected {len(expected)}"
    for element, (name, points) in zip(snapshots, expected):
        if element.tag != "snapshot" or list(element.attrib) != ["name"] or element.get("name") != name:
            return f"snapshot {element.tag} {element.attrib!r}, expected {name!r}"
        sources = list(element)
        if len(sources) != len(points):
            return f"{name}: {len(sources)} sources, expected {len(points)}"
        for i, (source, point) in enumerate(zip(sources, points)):
            if list(source.attrib) != ["index", "x", "y", "z"] or source.get("index") != str(i + 1):
                return f"{name}: source {source.attrib!r}"
            for axis, value in zip("xyz", point):
                if source.get(axis) != "%g" % value:
                    return f"{name} source {i + 1} {axis}: {source.get(axis)!r}, expected {'%g' % value!r}"
    return None

if __name__ == "__main__":
    error = main(sys.argv[1], sys.argv[2])
    if error:
        print("check-snapshot-file:", error)
        sys.exit(1)
