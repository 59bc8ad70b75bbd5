#pragma once
/** The orvelverb~.control Max class: the record of one object and the
    declarations shared by the files of the external.

    The object owns the reverberator panel (kelo::OrvelVerbComponent), the
    panel's listener (MaxOrvelVerbListener, which turns every report of the
    panel into a message on the left outlet) and the host of the panel's
    native window (MaxMspJuceWindowManager). The panel is authoritative for
    the reverberator values: a value set on the object goes to the panel, and
    the attribute fields below are written only when the panel reports back.

    The record is allocated zero-filled by the host and never constructed:
    every field is plain data. Element indices are 0-based here (1-based in
    messages); every per-source and per-loudspeaker array holds 250 elements.
    Everything runs on Max's main thread, which is JUCE's message thread. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"
#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/geometry/Point3.h"

#include <cstdint>

namespace kelo
{
class OrvelVerbComponent;
class PlaneComponent;
} // namespace kelo

class MaxOrvelVerbListener;
class MaxMspJuceWindowManager;

/** Capacity of every per-source and per-loudspeaker array. */
constexpr long kControlMaxElements = 250;
/** Capacity of the position arrays in floats (250 xyz triples). */
constexpr long kControlMaxCoordinates = 3 * kControlMaxElements;
/** Capacity of the source colour buffer in atoms (r g b a per source). */
constexpr long kControlMaxColourValues = 4 * kControlMaxElements;
/** Number of the viewer's on/off flags (showsources ... defer). */
constexpr int kControlNumViewerFlags = 33;

/** The viewer's flags, in record order (index into t_orvelverb_control::flags). */
enum ControlViewerFlag : int
{
    kFlagShowSources = 0,
    kFlagShowSpeakers,
    kFlagShowListener,
    kFlagShowSourcesLabel,
    kFlagShowSpeakersLabel,
    kFlagShowAperture,
    kFlagShowBackgroundImage,
    kFlagShowRadius,
    kFlagShowShoebox,
    kFlagShowSpeakersHull,
    kFlagCircularConstraint,
    kFlagRadiusConstraint,
    kFlagSourcesEditable,
    kFlagSpeakersEditable,
    kFlagListenerEditable,
    kFlagShowAngularDivisions,
    kFlagShowSpeakersRadius,
    kFlagShowSpeakersProjection,
    kFlagShowAnchorsLabel,
    kFlagShowAnchors,
    kFlagShowAreas,
    kFlagShowHeadphones,
    kFlagAreasMonitoring,
    kFlagShowSpeakersTriangulation,
    kFlagShowViewer,
    kFlagShowLegend,
    kFlagZoomLock,
    kFlagRightClickLock,
    kFlagAutoZoom,
    kFlagShowSpeakersLevels,
    kFlagShowSourcesLevels,
    kFlagDisplay,
    kFlagDefer
};
static_assert (kFlagDefer + 1 == kControlNumViewerFlags, "one flag per viewer switch");

/** The record of an orvelverb~.control object. Integer fields keep the
    width of the value they hold: the 64-bit ones are Max longs, the 32-bit
    ones are declared to the host with their width. */
struct t_orvelverb_control
{
    t_object ob;

    // documentation attributes (storage only, never set)
    t_symbol* classdescription;
    t_symbol* classdigest;
    t_symbol* externalversion;
    t_symbol* classseealso;

    void* snapshotoutlet; ///< outlet of the snapshot names; nothing creates it

    t_atom_long numsources;  ///< 1..64, fixed once built; also the count of the per-source arrays
    t_atom_long numspeakers; ///< 1..64, fixed once built; also the count of speakerslevels

    // ---- viewer state ---------------------------------------------------
    olv::Point3 sourcespositions[kControlMaxElements];  ///< attribute: 750 floats
    olv::Point3 speakerspositions[kControlMaxElements]; ///< attribute: 750 floats
    olv::Point3 listenerposition;
    float listeneryaw, listenerpitch, listenerroll; ///< degrees

    t_atom* sourcecolor;        ///< 1000 atoms (r g b a per source), owned
    int32_t sourcecolorcount;   ///< 4 x numsources
    t_symbol* name[kControlMaxElements];
    t_atom_long numareas;
    t_atom_long numanchors;
    t_atom* radius;             ///< 250 atoms, owned
    t_atom* yaw;                ///< 250 atoms (degrees), owned
    t_atom* aperture;           ///< 250 atoms (degrees), owned
    t_symbol* orientationmode[kControlMaxElements];
    t_atom* speakerslevels;     ///< 250 atoms (dB), owned
    t_atom* sourceslevels;      ///< 250 atoms (dB), owned
    kelo::PlaneComponent* plane; ///< the panel's plane view, not owned

    float zoom, sourceproportion, speakersproportion, listenerproportion, globalproportion;
    float xoffset, yoffset, zoffset;
    t_symbol* backgroundimage;
    float backgroundimagescale, backgroundimagexoffset, backgroundimageyoffset;
    float backgroundimageangle; ///< degrees
    float backgroundimageopacity;
    t_symbol* backgroundimagequality;
    double aperturecolor[4]; ///< r g b a
    double gridcolor[4];     ///< r g b a
    t_atom_long flags[kControlNumViewerFlags]; ///< 0 or 1, see ControlViewerFlag
    void* repaintqelem;      ///< repaint requests from other threads; nothing creates it
    float shoeboxcorners[6];
    t_atom_long numangulardivisions;
    float gridspacing;
    t_atom_long gridlines;
    t_symbol* gridmode;
    t_atom_long dashedgrid;  ///< 0 or 1
    t_symbol* viewpoint;
    double backgroundcolor[4]; ///< r g b a
    t_symbol* format;        ///< output coordinate format (attribute)
    int32_t formatcode;      ///< the resolved format (olv::Coordinates::Format)
    int32_t formatnumvalues; ///< values per point of that format
    int32_t speakerspositionscount; ///< 3 x numspeakers
    int32_t sourcespositionscount;  ///< 3 x numsources

    // ---- the object ------------------------------------------------------
    MaxMspJuceWindowManager* window; ///< owned
    void* mainoutlet;                ///< the left outlet, untyped
    int32_t numinternals;            ///< 2..16, fixed once built
    kelo::OrvelVerbComponent* panel; ///< owned
    MaxOrvelVerbListener* listener;  ///< owned

    // work records the filter messages parse into (direct, room, early, cluster)
    olv::HLShelfParameters directParameters;
    olv::HLShelfParameters roomParameters;
    olv::HLShelfParameters earlyParameters;
    olv::HLShelfParameters clusterParameters;

    // reverberator attributes, in the order of the panel's parameter ids 0-19
    float gain, tr0, trl, trm, trh, fl, fh;
    float early_start, early_end, early_distr, early_shape, early_width;
    float cluster_start, cluster_end, cluster_distr;
    float reverb_start, modaldensity;
    int32_t roomairabsorption; ///< 0 or 1
    int32_t infinite;          ///< 0 or 1
    float roomairrolloff;      ///< Hz

    float direct[6]; ///< G0 Gl Gm Gh (dB) fl fh (Hz)
    float room[6];
    float early[6];
    float cluster[6];

    uint8_t built; ///< 1 once the panel, the listener and the window host exist

    int32_t showfps;        ///< 0 or 1
    int32_t useopengl;      ///< 0 or 1
    int32_t windowmoveable; ///< 0 or 1
    float windowtopleft[2]; ///< top, left (pixels)
    t_symbol* windowtitle;
};

// ---- class (OrvelVerbControlClass.cpp) ------------------------------------
/** Starts the libraries (vector kernels, the symbol table, JUCE's message
    manager and its idle hook in the host); true. */
bool orvelverb_control_initialize();
/** Registers the class "orvelverb~.control" (what the external's main runs); 0. */
int orvelverb_control_main();
/** What main does with the class that class_new gave: the flag, the
    documentation, methods and attributes, class_register. A null class
    posts an error and registers nothing. 0. */
int orvelverb_control_registerclass (t_class* c);
/** The registered class (null before orvelverb_control_main). */
t_class* orvelverb_control_getclass();
/** "4.9.2 (Build Feb 14 2017) (32 bits float)". */
olv::String orvelverb_control_versiontext();
/** bang, with no arguments; a failure posts "error when adding method bang". */
void orvelverb_control_addbangmethod (t_class* c, method handler);
/** open and dblclick (one handler) and wclose, documented. */
void orvelverb_control_addwindowmethods (t_class* c, method openHandler, method closeHandler);

// ---- attributes (OrvelVerbControlAttributes.cpp) -------------------------
/** classdigest, classdescription, classseealso, externalversion. */
void orvelverb_control_adddocumentationattributes (t_class* c);
/** The count, filter, reverberator, window and rendering
    attributes, in registration order. */
void orvelverb_control_addattributes (t_class* c);
/** The "order" properties 1 to 25 (after every attribute exists). */
void orvelverb_control_addorders (t_class* c);
/** The viewer attributes, after useopengl (OrvelVerbControlViewerAttributes.cpp). */
void orvelverb_control_addviewerattributes (t_class* c);
/** Gives every attribute field the value of its attribute's "default"
    property, calling no setter; symbols without a default hold the empty
    symbol; the window options take the window host's starting values. */
void orvelverb_control_storedefaults (t_orvelverb_control* x);

// ---- lifecycle (OrvelVerbControlLifecycle.cpp) ----------------------------
void* orvelverb_control_new (t_symbol* s, long ac, t_atom* av);
void orvelverb_control_free (t_orvelverb_control* x);
void orvelverb_control_assist (t_orvelverb_control* x, void* b, long m, long a, char* s);
t_max_err orvelverb_control_attr_set (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
t_max_err orvelverb_control_attr_setrendering (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
t_max_err orvelverb_control_attr_setdisplay (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
t_max_err orvelverb_control_attr_setdefer (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
/** object_notify of the object with the common symbol modified, no data. */
void orvelverb_control_notifymodified (t_orvelverb_control* x);

/** Allocates the six atom buffers (radius, yaw, aperture, source colour,
    speakers levels, sources levels); false, with the error posted, when one
    of them cannot be had (those allocated before stay for viewer_free). */
bool viewer_init (t_orvelverb_control* x);
/** Releases the atom buffers that exist. */
void viewer_free (t_orvelverb_control* x);

// ---- the panel's listener (MaxOrvelVerbListener.cpp) ------------------------
/** Creates the listener of x, registered with x->panel; null on failure. */
MaxOrvelVerbListener* orvelverb_control_createlistener (t_orvelverb_control* x);
/** Deletes a listener (it removes itself from the panel); null is ignored. */
void orvelverb_control_deletelistener (MaxOrvelVerbListener* listener);

// ---- reverberator messages (OrvelVerbControlMessages.cpp) -----------------
/** Hands a reverberator attribute or message (name, atoms) to the panel on
    the main thread (defer_medium). */
void orvelverb_control_defer_msg (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);

// ---- helpers (OrvelVerbControlHelpers.cpp) --------------------------------
/** A number as a default-formatted output stream writes it. */
olv::String toText (uint32_t value);
olv::String toText (float value);
olv::String toText (double value);
/** The value's text followed by one blank, n times. */
olv::String repeatText (float value, uint32_t n);
olv::String repeatText (const olv::String& text, uint32_t n);
/** x * 180 / pi in single precision. */
float radiansToDegrees (float x);
/** The full path of a file name (searched in Max's search path when it is
    relative), or the empty text. */
olv::String resolveFilePath (const olv::String& name);
/** Max's open dialog; the empty text when cancelled. */
olv::String chooseFileToOpen();
/** Max's save dialog ("TEXT", proposed "file.xml"); the empty text when cancelled. */
olv::String chooseFileToSave();
/** Sets one long atom through object_attr_setvalueof. */
t_max_err orvelmax_attr_setlong (t_object* x, t_symbol* attr, t_atom_long value);
