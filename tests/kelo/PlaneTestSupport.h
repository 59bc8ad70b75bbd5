/*
 * Turns the callbacks of a plane view into data that a test can compare. An override writes its
 * own name to one list and its numeric arguments, as floats, to a second one. A test registers the
 * object with a component, calls something on it, then asks how often a callback came or reads the
 * values. Both lists grow until clear is called, so a test interested only in a later call must
 * clear first or reckon with the earlier entries.
 */
#pragma once
// A recording kelo::PlaneListener for the plane view tests.

#include "gui/plane/PlaneComponent.h"

#include <string>
#include <vector>

namespace kelotest
{
struct RecordingPlaneListener : kelo::PlaneListener
{
    std::vector<std::string> events;
    // Arguments of all events end to end, with no marks between them: sourceMoved with index 0 and
    // (1, 2, 3), followed by gridColourChanged (0, 1, 0, 1), puts green at index 5.
    std::vector<float> values;
    // Compares whole names, so a misspelled name counts 0, which a test expecting no event would
    // accept.
    int count (const std::string& name) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == name ? 1 : 0;
        return n;
    }
    void clear() { events.clear(); values.clear(); }

    void sourceMoved (int i, const olv::Point3& p, kelo::PlaneComponent*) override { add ("sourceMoved", (float) i, p.x, p.y, p.z); }
    void speakersMoved (const olv::Point3Array&, kelo::PlaneComponent*) override { add ("speakersMoved"); }
    // Fills the lists directly because the number of delays varies; an empty vector leaves an
    // event without values.
    void speakerDelaysChanged (const olv::Vector<float>& d) override
    {
        events.push_back ("speakerDelaysChanged");
        for (float v : d)
            values.push_back (v);
    }
    void sourceVisibilityChanged (int i, bool b) override { add ("sourceVisibilityChanged", (float) i, b ? 1.0f : 0.0f); }
    void sourcesVisibilityChanged (bool b) override { add ("sourcesVisibilityChanged", b ? 1.0f : 0.0f); }
    void sourceColourChanged (int i, float r, float g, float b, float a) override { add ("sourceColourChanged", (float) i, r, g, b, a); }
    void gridColourChanged (float r, float g, float b, float a) override { add ("gridColourChanged", r, g, b, a); }
    void sourceApertureChanged (int i, float d, kelo::PlaneComponent*) override { add ("sourceApertureChanged", (float) i, d); }
    void sourceYawChanged (int i, float d, kelo::PlaneComponent*) override { add ("sourceYawChanged", (float) i, d); }
    // The new name itself is dropped; only the index can be checked.
    void sourceNameChanged (int i, const std::string&) override { add ("sourceNameChanged", (float) i); }
    void sourceRadiusChanged (int i, float r, kelo::PlaneComponent*) override { add ("sourceRadiusChanged", (float) i, r); }
    void sourcesSelectionChanged (const olv::Vector<short>&, kelo::PlaneComponent*) override { add ("sourcesSelectionChanged"); }
    void viewerSettingsChanged (kelo::PlaneComponent*) override { add ("viewerSettingsChanged"); }
    void speakerSelected (int i, bool b, kelo::PlaneComponent*) override { add ("speakerSelected", (float) i, b ? 1.0f : 0.0f); }
    void mousePositionChanged (const olv::Point3& p) override { add ("mousePositionChanged", p.x, p.y, p.z); }
    void mouseButtonChanged (bool b) override { add ("mouseButtonChanged", b ? 1.0f : 0.0f); }
    void sourceDoubleClicked (int i, kelo::PlaneComponent*) override { add ("sourceDoubleClicked", (float) i); }
    // Records the number behind the pointer, so id must not be null.
    void shortcutPressed (const int* id, kelo::PlaneComponent*) override { add ("shortcutPressed", (float) *id); }
    void speakerVisibilityChanged (int i, bool b) override { add ("speakerVisibilityChanged", (float) i, b ? 1.0f : 0.0f); }
    void speakersVisibilityChanged (bool b) override { add ("speakersVisibilityChanged", b ? 1.0f : 0.0f); }
    void speakerColourChanged (int i, float r, float g, float b, float a) override { add ("speakerColourChanged", (float) i, r, g, b, a); }
    void speakerNameChanged (int i, const std::string&) override { add ("speakerNameChanged", (float) i); }
    void listenerMoved (const olv::Point3& p, kelo::PlaneComponent*) override { add ("listenerMoved", p.x, p.y, p.z); }
    void listenerYawChanged (float d, kelo::PlaneComponent*) override { add ("listenerYawChanged", d); }
    void listenerPitchChanged (float d, kelo::PlaneComponent*) override { add ("listenerPitchChanged", d); }
    void listenerRollChanged (float d, kelo::PlaneComponent*) override { add ("listenerRollChanged", d); }
    void listenerOrientationChanged (float r, float p, float y, kelo::PlaneComponent*) override { add ("listenerOrientationChanged", r, p, y); }
    void sourceAreasChanged (int i, const olv::Vector<short>& f, kelo::PlaneComponent*) override { addFlags ("sourceAreasChanged", i, f); }
    void speakerAreasChanged (int i, const olv::Vector<short>& f, kelo::PlaneComponent*) override { addFlags ("speakerAreasChanged", i, f); }
    // The -1 takes the place of an index, so the flags start one entry later, as they do for
    // sources and speakers.
    void listenerAreasChanged (const olv::Vector<short>& f, kelo::PlaneComponent*) override { addFlags ("listenerAreasChanged", -1, f); }

private:
    // The number of flags is not stored: speaker 2 with the flags 1 and 0 appends 2, 1, 0.
    void addFlags (const std::string& name, int i, const olv::Vector<short>& flags)
    {
        events.push_back (name);
        values.push_back ((float) i);
        for (short f : flags)
            values.push_back ((float) f);
    }
    // The fold over the comma operator pushes the values from left to right. With no values it
    // expands to nothing, which lets events such as speakersMoved record just a name.
    template <typename... V>
    void add (const std::string& name, V... v)
    {
        events.push_back (name);
        (values.push_back (v), ...);
    }
};
} // namespace kelotest
