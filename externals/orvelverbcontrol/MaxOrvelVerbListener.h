#pragma once
// The panel's listener of orvelverb~.control and the outgoing messages: each
// change the panel reports is copied into the object's attribute storage,
// sent out of the main (left) outlet in the reverberator's vocabulary and
// followed by the object's `modified` notification. Thread: main (the JUCE
// message thread).

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "platform/maxhost/MaxApi.h"

#include "gui/panel/OrvelVerbComponent.h"

#include "dsp/geometry/Coordinates.h"
#include "dsp/geometry/Point3.h"

#include <cstddef>
#include <vector>

//==============================================================================
/** A growable list of atoms, sent as one message. */
class AtomList
{
public:
    explicit AtomList (size_t capacity);

    void appendFloat (float value);
    void appendSymbol (t_symbol* symbol);

    /** outlet_anything with the selector and every atom; nothing when the
        list is empty. With clear, the list is emptied afterwards. */
    void output (void* outlet, t_symbol* selector, bool clear = false);

    size_t size() const noexcept { return atoms.size(); }
    const t_atom* data() const noexcept { return atoms.data(); }

private:
    std::vector<t_atom> atoms;
};

//==============================================================================
/** outlet_anything with count float atoms. */
void outputFloats (void* outlet, t_symbol* selector, long count, const float* values);

/** outlet_anything with count atoms made from the values by their letters:
    "f" a double (float atom), "i" or "l" an int (long atom), "s" a symbol. */
void outputTyped (void* outlet, t_symbol* selector, const char* types, long count, ...);

/** The number of coordinates the outgoing messages write for a format:
    3 for xyz, ade, aed and vort3, 2 for xy, ae, ad and wfs, 1 for az, 0 for
    any other format. */
int outputFormatCount (olv::Coordinates::Format format) noexcept;

/** Writes the point's coordinates in the format into consecutive float
    atoms (azimuths in navigation degrees, 0 front, 90 right, in [-180, 180);
    the wfs angle in [0, 360) with 0 front and 270 right). False, writing
    nothing, for a format outside the nine of outputFormatCount. */
bool pointToFormatAtoms (const olv::Point3& point, olv::Coordinates::Format format, t_atom* atoms);

/** The same conversion appended to a list; nothing for another format. */
void appendPointInFormat (AtomList& list, const olv::Point3& point, olv::Coordinates::Format format);

/** The name of the format for the 23 coordinate formats of the messages
    (xyz .. z); `none` for any other code. */
t_symbol* outputFormatSymbol (olv::Coordinates::Format format);

/** Sends `speakers`, the format's name, then the coordinates of each of the
    count loudspeakers (x y z triples in positions, loudspeaker 1 first).
    Nothing when count is 0 or there is no outlet; a format outside the nine
    sends the name alone. */
void outputSpeakers (const float* positions, long count, void* outlet, olv::Coordinates::Format format);

//==============================================================================
/** The bridge from the panel to Max: registered with the owner's panel at
    construction, removed from it at destruction. Each report stores the
    panel's value in the owner's attribute fields, sends it out of the main
    outlet and notifies `modified`:
    - sourceMoved: `source` index (from 1), the format's name, the
      coordinates in the output format (none for a format outside the nine);
    - speakersMoved: `speakers` (outputSpeakers), nothing without loudspeakers;
    - filterChanged: `direct`, `room`, `early` or `cluster` with G0 Gl Gm Gh
      fl fh; nothing for another band;
    - timeStructureParameterChanged: `reverb`, `early` or `cluster` with the
      parameter's keyword and value (air and infinite as longs 0 or 1);
      another id posts "OrvelVerbReverbChanged : unknown parameter";
    - viewerSettingsChanged: nothing is sent;
    - closeRequested: the owner's `wclose` (no notification). */
class MaxOrvelVerbListener : public kelo::OrvelVerbComponentListener
{
public:
    explicit MaxOrvelVerbListener (t_orvelverb_control* owner);
    ~MaxOrvelVerbListener() override;

    void sourceMoved (int sourceIndex) override;
    void speakersMoved() override;
    void timeStructureParameterChanged (const int& id) override;
    void filterChanged (const int& band) override;
    void viewerSettingsChanged() override;
    void closeRequested() override;

private:
    t_orvelverb_control* owner;
};
