/*
 * Keeps named sets of positions in a list, blends two of them, and saves the list as XML and loads
 * it again. The list holds plain pointers but owns the snapshots: store() and merge() hand new
 * ones over, removeAt() and clearAll() free them. Saving runs from writeFile() through
 * toFileText() to toXml(). Loading runs from readFile() or readText() into merge(), where
 * fromXml() checks each snapshot before it reaches the list.
 */
#include "gui/snapshots/CoordinatesSnapshot.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/math/IntArrays.h"
#include "dsp/text/StringHelper.h"
#include "dsp/text/XmlHead.h"
#include "gui/snapshots/UntrustedXml.h"

#include <algorithm>
#include <cmath>

namespace olv
{

namespace
{
juce::String toJuce (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

[[noreturn]] void fail (const std::string& message)
{
    throw Exception (message, OLV_LOCATION);
}

bool isSource (const juce::XmlElement& e)
{
    return e.getTagName().equalsIgnoreCase ("source");
}
} // namespace

CoordinatesSnapshot::CoordinatesSnapshot (const std::string& snapshotName, const Point3Array& snapshotPositions)
    : name (snapshotName), positions (snapshotPositions)
{
}

const Point3Array& CoordinatesSnapshot::getEmptyPositions()
{
    // A static object gives recall() something lasting to refer to when a name is unknown.
    static const Point3Array empty;
    return empty;
}

//==============================================================================
int CoordinatesSnapshot::find (const CoordinatesSnapshotList& list, const std::string& name)
{
    // Names are compared exactly, case included, and the first match wins. store() and merge()
    // look here before adding, which keeps names unique.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name)
            return (int) i;
    return -1;
}

void CoordinatesSnapshot::store (CoordinatesSnapshotList& list, const std::string& name, const Point3Array& positions)
{
    const int index = find (list, name);

    if (index >= 0)
    {
        // Replacing in place keeps the snapshot's index in the list.
        list[(size_t) index]->positions = positions;
        return;
    }

    // Ownership passes only after push_back has succeeded; an exception there frees the snapshot.
    auto snapshot = std::make_unique<CoordinatesSnapshot> (name, positions);
    list.push_back (snapshot.get());
    snapshot.release();
}

// The reference points into the list and ends with the snapshot. An unknown name and a snapshot
// without positions look the same to the caller.
const Point3Array& CoordinatesSnapshot::recall (const CoordinatesSnapshotList& list, const std::string& name)
{
    const int index = find (list, name);
    return index >= 0 ? list[(size_t) index]->positions : getEmptyPositions();
}

void CoordinatesSnapshot::interpolate (const CoordinatesSnapshotList& list, Point3Array& out, const std::string& nameA,
                                       const std::string& nameB, float factor)
{
    // NaN would slip through min and max unchanged, because comparisons with it are false, so it
    // is turned into 0 first, which means the first snapshot.
    const float t = std::isnan (factor) ? 0.0f : std::min (std::max (factor, 0.0f), 1.0f);
    const int ia = find (list, nameA), ib = find (list, nameB);

    // An unknown name leaves the output untouched, not emptied.
    if (ia < 0 || ib < 0)
        return;

    const auto& a = list[(size_t) ia]->positions;
    const auto& b = list[(size_t) ib]->positions;
    // Only positions that both snapshots have can be blended; the output shrinks or grows to that
    // count.
    const size_t n = std::min (a.size(), b.size());
    out.resize (n);

    for (size_t i = 0; i < n; ++i)
    {
        // The blend is linear per axis, so a point moves along a straight line: x from 2 to 6 at t
        // = 0.25 gives 1.5 + 1.5 = 3.
        out[i].x = (1.0f - t) * a[i].x + t * b[i].x;
        out[i].y = (1.0f - t) * a[i].y + t * b[i].y;
        out[i].z = (1.0f - t) * a[i].z + t * b[i].z;
    }
}

void CoordinatesSnapshot::clear (CoordinatesSnapshotList& list, const std::string& name)
{
    const int index = find (list, name);
    if (index >= 0)
        removeAt (list, (size_t) index);
}

// The index is not checked and must lie within the list. The local owner takes the snapshot before
// its pointer is erased and deletes it on return.
void CoordinatesSnapshot::removeAt (CoordinatesSnapshotList& list, size_t index)
{
    std::unique_ptr<CoordinatesSnapshot> removed (list[index]);
    list.erase (list.begin() + (std::ptrdiff_t) index);
}

void CoordinatesSnapshot::clearAll (CoordinatesSnapshotList& list)
{
    // The snapshots must be deleted while the list still holds their pointers, so clear() comes
    // second.
    list.deleteAll();
    list.clear();
}

void CoordinatesSnapshot::getNames (const CoordinatesSnapshotList& list, std::vector<std::string>& names)
{
    names.resize (list.size());
    for (size_t i = 0; i < list.size(); ++i)
        names[i] = list[i]->name;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> CoordinatesSnapshot::toXml (const CoordinatesSnapshot& snapshot)
{
    // fromXml() rejects a snapshot without sources, so an empty one yields no element and is left
    // out of the file.
    if (snapshot.positions.empty())
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> ("snapshot");
    element->setAttribute ("name", toJuce (snapshot.name));

    for (size_t i = 0; i < snapshot.positions.size(); ++i)
    {
        const auto& p = snapshot.positions[i];
        auto* source = element->createNewChildElement ("source");
        // Indices in the file count from 1.
        source->setAttribute ("index", toJuce (StringHelper::toString ((int) (i + 1))));
        // Six significant digits ("%g"): JUCE's double attributes keep full precision.
        source->setAttribute ("x", toJuce (StringHelper::toString ((double) p.x)));
        source->setAttribute ("y", toJuce (StringHelper::toString ((double) p.y)));
        source->setAttribute ("z", toJuce (StringHelper::toString ((double) p.z)));
    }

    return element;
}

std::unique_ptr<CoordinatesSnapshot> CoordinatesSnapshot::fromXml (const juce::XmlElement& element)
{
    // Tag names match in any case, but attribute names must be written exactly.
    if (! element.getTagName().equalsIgnoreCase ("snapshot"))
        fail ("invalid snapshot");

    if (! element.hasAttribute ("name"))
        fail ("invalid name");

    const std::string name = element.getStringAttribute ("name").toStdString();
    std::vector<int32_t> indices;
    int numSources = 0;

    // Both passes read the index with this one function, so the value that was checked is the
    // value used later.
    auto readIndex = [] (const juce::XmlElement& e)
    {
        return (int32_t) StringHelper::toInt (e.getStringAttribute ("index").toStdString());
    };

    for (auto* child : element.getChildIterator())
    {
        if (! isSource (*child))
            continue;

        ++numSources;

        if (! child->hasAttribute ("index"))
            fail ("invalid index in snapshot " + name);

        // The first pass only gathers indices, so the whole set can be judged before any position
        // is stored.
        indices.push_back (readIndex (*child));
    }

    const int n = (int) indices.size();

    // Together with the range test below, this makes the indices a rearrangement of 1..n, so every
    // position is filled exactly once. The order in the file is free: 2, 1, 3 is accepted.
    if (n > 1 && containsDuplicates (indices.data(), n, false))
        fail ("index repetitions in snapshot " + name);

    // The test for zero stands first because an empty set has no minimum or maximum. With three
    // sources, 1, 2, 4 fails since 4 exceeds the count.
    if (n == 0 || getMinValue (indices.data(), n) < 1 || getMaxValue (indices.data(), n) > numSources)
        fail ("invalid index range in snapshot " + name);

    auto snapshot = std::make_unique<CoordinatesSnapshot>();
    snapshot->name = name;
    snapshot->positions.resize ((size_t) n);

    for (auto* child : element.getChildIterator())
    {
        if (! isSource (*child))
            continue;

        // From the file's count from 1 to the array's count from 0.
        const int i = readIndex (*child) - 1;

        if (i < 0 || i >= n)
            fail ("invalid index range in snapshot " + name);

        if (! child->hasAttribute ("x") || ! child->hasAttribute ("y") || ! child->hasAttribute ("z"))
            fail ("invalid x y or z in snapshot " + name);

        // Decimal numbers from the leading characters; no number reads as 0.
        auto& p = snapshot->positions[(size_t) i];
        p.x = (float) child->getStringAttribute ("x").getDoubleValue();
        p.y = (float) child->getStringAttribute ("y").getDoubleValue();
        p.z = (float) child->getStringAttribute ("z").getDoubleValue();
    }

    return snapshot;
}

//==============================================================================
std::string CoordinatesSnapshot::toFileText (const CoordinatesSnapshotList& list, const std::string& version)
{
    juce::XmlElement root ("vort.viewer");

    if (! version.empty())
        root.setAttribute ("version", toJuce (version));

    // Snapshots for which toXml() returns null are skipped. The parent element takes ownership of
    // the released child.
    for (const auto* snapshot : list)
        if (auto element = toXml (*snapshot))
            root.addChildElement (element.release());

    juce::XmlElement::TextFormat format;
    // JUCE's own header is switched off because makeXmlFileHead() supplies the head; both would
    // give two.
    format.addDefaultHeader = false;
    format.lineWrapLength = 60;
    format.newLineChars = "\n";
    return makeXmlFileHead() + root.toString (format).toStdString();
}

bool CoordinatesSnapshot::writeFile (const CoordinatesSnapshotList& list, const File& file, const std::string& version,
                                     bool overwrite)
{
    // An empty list or an unwanted overwrite is reported by exception, whereas a failure while
    // writing comes back as false. Callers need to handle both.
    if (list.empty())
        fail ("no snapshot");

    if (file.existsAsFile() && ! overwrite)
        fail ("file " + StringHelper::quoted (file.getFullPathName()) + " already exists");

    // The text is complete before the file is touched.
    const std::string text = toFileText (list, version);

    try
    {
        return replaceFile (file, true, [&] (FileWriter& writer) { return writer.write (text.data(), text.size()); });
    }
    catch (const Exception&)
    {
        return false;   // e.g. a folder at the path; replaceFile kept everything as it was
    }
}

bool CoordinatesSnapshot::readFile (CoordinatesSnapshotList& list, const File& file)
{
    if (! file.existsAsFile())
        throw exceptions::NoSuchFile (file.getFullPathName(), OLV_LOCATION);

    const auto root = kelo::parseUntrustedXmlFile (file);

    if (root == nullptr)
        fail ("error parsing file " + StringHelper::quoted (file.getFullPathName()));

    merge (list, *root);
    return true;
}

// The path serves only for the error message; no file is opened here.
bool CoordinatesSnapshot::readText (CoordinatesSnapshotList& list, const std::string& text,
                                    const std::string& pathForErrors)
{
    const auto root = kelo::parseUntrustedXmlText (text);

    if (root == nullptr)
        fail ("error parsing file " + StringHelper::quoted (pathForErrors));

    merge (list, *root);
    return true;
}

// Adds to the list and never clears it. A known name gets new positions, so of two equal names in
// one file the later wins. Children are taken one at a time: if fromXml() throws on one, those
// before it have already been merged.
void CoordinatesSnapshot::merge (CoordinatesSnapshotList& list, const juce::XmlElement& root)
{
    // The root's tag and attributes are not examined.
    for (auto* child : root.getChildIterator())
    {
        auto snapshot = fromXml (*child);
        const int index = find (list, snapshot->name);

        if (index >= 0)
        {
            // The positions are moved into the existing snapshot, and the emptied temporary is
            // freed at the end of this pass.
            list[(size_t) index]->positions = std::move (snapshot->positions);
            continue;
        }

        list.push_back (snapshot.get());
        snapshot.release();
    }
}

} // namespace olv
