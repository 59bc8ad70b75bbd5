#pragma once
// olv::CoordinatesSnapshot: named sets of source positions, the operations
// of the plane view's snapshot list and the snapshot file (XML, root
// "vort.viewer").

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3Array.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace olv
{
class File;
class CoordinatesSnapshotList;

/** A named set of source positions: point i is source i + 1 (x right,
    y front, z up, metres). Names are compared byte for byte and may be empty.

    The list operations are static functions on a CoordinatesSnapshotList,
    whose order is the order of first storage; a name occurs in it at most
    once. File faults are olv::Exception with fixed texts. Message thread;
    nothing is locked. */
class CoordinatesSnapshot
{
public:
    std::string name;
    Point3Array positions;

    /** Empty name, no positions. */
    CoordinatesSnapshot() = default;
    /** Takes over the name and the points of the other snapshot. */
    CoordinatesSnapshot (CoordinatesSnapshot&& other) noexcept = default;
    CoordinatesSnapshot& operator= (CoordinatesSnapshot&& other) noexcept = default;
    /** A snapshot of copies of the name and the positions. */
    CoordinatesSnapshot (const std::string& snapshotName, const Point3Array& snapshotPositions);

    /** The shared empty array (made once, thread-safely) that recall gives for an unknown name. */
    static const Point3Array& getEmptyPositions();

    //==========================================================================
    // The list

    /** Index of the first snapshot of that name; -1 when none. */
    static int find (const CoordinatesSnapshotList& list, const std::string& name);
    /** Replaces the positions of the snapshot of that name (keeping its
        place), or appends a new snapshot. Allocates. */
    static void store (CoordinatesSnapshotList& list, const std::string& name, const Point3Array& positions);
    /** The positions of the snapshot of that name, or getEmptyPositions. */
    static const Point3Array& recall (const CoordinatesSnapshotList& list, const std::string& name);
    /** out = (1 - t) a + t b point by point over the shorter of the two
        snapshots, t clamped to [0, 1] (NaN gives 0); out is left as it was
        when either name is not stored. Single precision. */
    static void interpolate (const CoordinatesSnapshotList& list, Point3Array& out, const std::string& nameA,
                             const std::string& nameB, float factor);
    /** Removes and deletes the first snapshot of that name, if any. */
    static void clear (CoordinatesSnapshotList& list, const std::string& name);
    /** Removes and deletes the snapshot at index (below the list's size). */
    static void removeAt (CoordinatesSnapshotList& list, size_t index);
    /** Deletes every snapshot and empties the list. */
    static void clearAll (CoordinatesSnapshotList& list);
    /** The names in list order. */
    static void getNames (const CoordinatesSnapshotList& list, std::vector<std::string>& names);

    //==========================================================================
    // XML and files

    /** The "snapshot" element of the snapshot (name, then one "source" per
        position with index, x, y, z as "%g" texts); null without positions. */
    static std::unique_ptr<juce::XmlElement> toXml (const CoordinatesSnapshot& snapshot);
    /** A new snapshot from a "snapshot" element; throws olv::Exception
        ("invalid snapshot", "invalid name", "invalid index in snapshot <name>",
        "index repetitions in snapshot <name>", "invalid index range in
        snapshot <name>", "invalid x y or z in snapshot <name>"). */
    static std::unique_ptr<CoordinatesSnapshot> fromXml (const juce::XmlElement& element);

    /** The file's text: the library's XML head, then the "vort.viewer" root
        (with its version attribute unless version is empty) holding the
        snapshots that have positions, attributes wrapped at 60 characters. */
    static std::string toFileText (const CoordinatesSnapshotList& list, const std::string& version);
    /** Writes the list to the file through a temporary sibling renamed over
        it: true when the file was put in place, false when writing or the
        rename failed (the old file is kept, no temporary stays). Throws
        "no snapshot" for an empty list and "file <path> already exists" for
        an existing file without overwrite. */
    static bool writeFile (const CoordinatesSnapshotList& list, const File& file, const std::string& version,
                           bool overwrite);
    /** Reads every snapshot child of the file's root into the list (by name:
        replaced in place or appended); true. Throws NoSuchFile, "error parsing
        file <path>" (also for a document type declaration or a file above
        64 MiB) or fromXml's exceptions, keeping the snapshots read before. */
    static bool readFile (CoordinatesSnapshotList& list, const File& file);
    /** readFile's work on a document in memory; pathForErrors names it in the messages. */
    static bool readText (CoordinatesSnapshotList& list, const std::string& text, const std::string& pathForErrors);

private:
    static void merge (CoordinatesSnapshotList& list, const juce::XmlElement& root);
};

/** The snapshot list: owns its snapshots (deleted with it); no null entries. */
class CoordinatesSnapshotList : public Vector<CoordinatesSnapshot*>
{
public:
    CoordinatesSnapshotList() = default;
    ~CoordinatesSnapshotList() override { deleteAll(); }
    CoordinatesSnapshotList (const CoordinatesSnapshotList&) = delete;
    CoordinatesSnapshotList& operator= (const CoordinatesSnapshotList&) = delete;
};
} // namespace olv
