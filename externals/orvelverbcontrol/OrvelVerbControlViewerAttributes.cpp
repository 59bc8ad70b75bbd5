// The viewer attributes of orvelverb~.control: the 75 attributes that
// configure the panel's plane view, in registration order, with every
// property. All carry the low-priority deferred-set flag and the category
// "viewer"; none has an "order".

#include "externals/orvelverbcontrol/OrvelVerbControlAttributeTable.h"
#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/plane/PlaneBase.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/geometry/Coordinates.h"

#include <cstddef>
#include <vector>

namespace
{
using Type = ControlAttributeType;

// Rows describe storage by byte offset into the object, so a field can be renamed or moved without
// touching the table logic, but its element type must match the Type given in the row.
#define FIELD(f) offsetof (t_orvelverb_control, f)
// The on/off values sit side by side in the flags array as t_atom_long, so slot k begins k
// elements past its start; with 8-byte elements, slot 3 is 24 bytes in.
#define FLAG(k) (FIELD (flags) + sizeof (t_atom_long) * static_cast<size_t> (k))

// The position attributes are registered as flat runs of float32. Padding inside a Point3 would
// break any use of the same memory as points, so this stops the build instead.
static_assert (sizeof (olv::Point3) == 3 * sizeof (float), "positions are packed xyz triples");

const char* const kFormatDescription =
    "The <m> format </m> attribute represents the type of coordinate format used for output messages. <br/>Examples : "
    "<br/> <m> xyz </m>   :   x,y,z 3D Cartesian coordinates  <br/><m> xy </m>    :   x,y 2D Cartesian coordinates  "
    "<br/><m> aed </m>   :   azimuth, elevation, distance  <br/><m> ade </m>   :   azimuth, distance, elevation   "
    "<br/><m> ad </m>    :   azimuth, distance   <br/><m> ae </m>    :   azimuth, elevation   <br/><m> az </m>    :   "
    "azimuth   <br/><m> vort3 </m> :   azimuth, distance and elevation with Vort v3.x orientation   <br/>";

const char* const kSpeakersPositionsDescription =
    "The <m> speakerspositions </m> attribute represents the position of the speakers, stored as a list of 3D "
    "cartesian coordinates. <br/>Syntax : speakerspositions [list] <br/>Where [list] is a list of (3 x N)  floats N "
    "being the number of speakers. The (3 x N) floats are expected as Cartesian coordinates.";

/** A row with what every viewer attribute shares. */
ControlAttributeRow row (const char* name, Type type, size_t offset, const char* label)
{
    // Members not set here keep the defaults of ControlAttributeRow; the helpers below override
    // only what their kind of attribute needs.
    ControlAttributeRow r;
    r.name = name;
    r.type = type;
    r.offset = offset;
    r.fieldBytes = 8;
    // Max then runs a set on the main thread at low priority, which the viewer setters rely on, as
    // the plane view is only touched from there.
    r.flags = ATTR_SET_DEFER_LOW;
    r.label = label;
    r.category = "viewer";
    return r;
}

// Passing null leaves the row's default description in place. The result is a reference to the
// argument, so a helper that returns it by value copies its local row before that row goes away.
ControlAttributeRow& described (ControlAttributeRow& r, const char* description)
{
    if (description != nullptr)
        r.description = description;
    return r;
}

/** A single float without a range. */
ControlAttributeRow number (const char* name, size_t offset, const char* defaultText, const char* units,
                            const char* label, const char* description)
{
    // No clipping is asked for here; a caller that wants limits passes the finished row through
    // ranged.
    ControlAttributeRow r = row (name, Type::float32, offset, label);
    r.defaultText = defaultText;
    r.units = units;
    return described (r, description);
}

// Changes the row in place and returns the same row, so it can serve as a statement or inside
// push_back. It needs a named row, because a temporary cannot bind to the non-const reference.
ControlAttributeRow& ranged (ControlAttributeRow& r, double lo, double hi)
{
    r.clip = true;
    r.minimum = lo;
    r.maximum = hi;
    return r;
}

// The limits come before the default text in the parameter list, and both are inclusive whole
// numbers handed to ranged as doubles.
ControlAttributeRow integer (const char* name, size_t offset, double lo, double hi, const char* defaultText,
                             const char* label, const char* description)
{
    ControlAttributeRow r = row (name, Type::longValue, offset, label);
    r.defaultText = defaultText;
    ranged (r, lo, hi);
    return described (r, description);
}

ControlAttributeRow onOff (const char* name, int flag, const char* defaultText, const char* label,
                           const char* description)
{
    // The caller passes a slot index, not an offset; FLAG converts it. kFlagShowSources, for
    // instance, becomes the byte position of that slot in the object. The value stays a long
    // limited to 0..1 rather than a C++ bool.
    ControlAttributeRow r = integer (name, FLAG (flag), 0, 1, defaultText, label, description);
    r.style = "onoff";
    return r;
}

// Symbols get no range. Where the choice is limited, the row has style "enum" and its permitted
// words come from kEnumerations at registration.
ControlAttributeRow symbol (const char* name, size_t offset, const char* style, const char* defaultText,
                            const char* label, const char* description)
{
    ControlAttributeRow r = row (name, Type::symbol, offset, label);
    r.style = style;
    r.defaultText = defaultText;
    return described (r, description);
}

// The size is the capacity in elements, while countOffset locates the field holding the number in
// use. Arrays of fixed length, such as listenerposition with its 3 floats, pass 0 for countOffset
// because they have no such field.
ControlAttributeRow array (const char* name, Type type, size_t offset, long size, size_t countOffset,
                           const olv::String& defaultText, const char* units, const char* label,
                           const char* description)
{
    ControlAttributeRow r = row (name, type, offset, label);
    r.array = true;
    r.arraySize = size;
    r.countOffset = countOffset;
    r.defaultText = defaultText;
    r.units = units;
    return described (r, description);
}

// Ties an attribute name to its menu words, written as one space-separated text that Max parses
// into atoms.
struct Enumeration
{
    const char* attribute;
    const char* values;
};

// Names are matched by text against the rows, so an entry whose attribute is renamed in viewerRows
// alone would silently stop adding its list.
const Enumeration kEnumerations[] = {
    { "format", "aed xyz xy ae ade az ad vort3 wfs" },
    { "viewpoint", "top front" },
    { "backgroundimagequality", "low medium high" },
    { "gridmode", "none circular square" },
};

//==============================================================================
/** The table, in registration order. */
std::vector<ControlAttributeRow> viewerRows()
{
    // Zero radians is zero degrees, so the yaw default below is a run of zeros.
    const float yawDefault = radiansToDegrees (0.0f);
    std::vector<ControlAttributeRow> t;
    // Room for the 75 rows pushed below, to avoid regrowth. It is not a limit: a further row would
    // still be stored, though this number and the file's opening comment should follow it.
    t.reserve (75);

    // The default is asked of Coordinates instead of being spelled here, so it follows that class
    // if its default format changes.
    t.push_back (symbol ("format", FIELD (format), "enum", olv::Coordinates::getDefaultFormatName().c_str(),
                         "output coordinate format", kFormatDescription));
    // The capacity is in floats, not points: two sources take six of them. The list has its own
    // count field because numsources counts sources, not coordinates.
    t.push_back (array ("sourcespositions", Type::float32, FIELD (sourcespositions), kControlMaxCoordinates,
                        FIELD (sourcespositionscount), "", "xyz", "sources positions", nullptr));
    t.push_back (array ("speakerspositions", Type::float32, FIELD (speakerspositions), kControlMaxCoordinates,
                        FIELD (speakerspositionscount), "", "xyz", "speakers positions",
                        kSpeakersPositionsDescription));
    // One point of fixed length, hence size 3 and no count field.
    t.push_back (array ("listenerposition", Type::float32, FIELD (listenerposition), 3, 0, "0. 0. 0.", "xyz",
                        "listener position", nullptr));

    ControlAttributeRow zoom = number ("zoom", FIELD (zoom), "1", nullptr, "zoom", "sets viewer zoom factor");
    // The 0.0 is only a filler for the upper limit. It must stay paired with useMaximum = false
    // below, otherwise the range would run from 0.1 down to 0.0.
    ranged (zoom, 0.1, 0.0);
    zoom.useMaximum = false;
    zoom.rangeProperties = false;
    t.push_back (zoom);
    // Builds a float row with limits and appends it straight away. It captures the table by
    // reference, so the place of each call in this function is also the place of its attribute in
    // the registration order.
    auto proportion = [&t] (const char* name, size_t offset, double lo, double hi, const char* def,
                            const char* label, const char* description) {
        ControlAttributeRow r = number (name, offset, def, nullptr, label, description);
        t.push_back (ranged (r, lo, hi));
    };
    proportion ("sourceproportion", FIELD (sourceproportion), 0.001, 1, "0.07", "source proportion",
                "sets viewer source proportion factor");
    proportion ("speakersproportion", FIELD (speakersproportion), 0.001, 1, "0.1", "speakers proportion",
                "sets viewer speakers proportion factor");
    proportion ("listenerproportion", FIELD (listenerproportion), 0.001, 1, "0.15", "listener proportion",
                "sets viewer listener proportion factor");
    // Much narrower than the other proportions, and the default of 0.1 is also the lower limit, so
    // this one can only be raised from its default.
    proportion ("globalproportion", FIELD (globalproportion), 0.1, 0.2, "0.1", "global proportion",
                "sets viewer global proportion factor");
    t.push_back (symbol ("viewpoint", FIELD (viewpoint), "enum", "top", "view", "sets viewpoint to display"));
    t.push_back (symbol ("backgroundimage", FIELD (backgroundimage), "file", "none", "background image",
                         "sets background image filename (supported formats are png and jpg)"));
    // The helper serves any float with two limits, not just proportions.
    proportion ("backgroundimagescale", FIELD (backgroundimagescale), 0.1, 50, "1", "background image scale", nullptr);
    // The offsets and the angle carry no limits, so negative values are accepted as they come.
    t.push_back (number ("backgroundimagexoffset", FIELD (backgroundimagexoffset), "0", "px", "background x offset",
                         "sets background image horizontal offset"));
    t.push_back (number ("backgroundimageyoffset", FIELD (backgroundimageyoffset), "0", "px", "background y offset",
                         "sets background image vertical offset"));
    t.push_back (number ("backgroundimageangle", FIELD (backgroundimageangle), "0", "deg", "background angle",
                         "sets background image angle"));
    proportion ("backgroundimageopacity", FIELD (backgroundimageopacity), 0, 1, "1", "background opacity",
                "sets background image opacity");
    t.push_back (symbol ("backgroundimagequality", FIELD (backgroundimagequality), "enum", "medium",
                         "background resampling quality", "sets background image resampling quality"));

    // Each row's kFlag constant picks its slot in the flags array. A new on/off attribute needs a
    // slot of its own, since two rows with the same constant would share one value.
    t.push_back (onOff ("autozoom", kFlagAutoZoom, "0", "adjust zoom automatically", "adjust the zoom automatically"));
    t.push_back (onOff ("showsources", kFlagShowSources, "1", "display all sources", "enables/disables sources display"));
    t.push_back (onOff ("showlistener", kFlagShowListener, "1", "display listener", "enables/disables listener display"));
    t.push_back (onOff ("showsourceslabel", kFlagShowSourcesLabel, "1", "display sources name",
                        "enables/disables sources label display"));
    // The default texts differ from row to row: "1" for the displays that start on, "0" for those
    // that must be asked for, such as this one.
    t.push_back (onOff ("showradius", kFlagShowRadius, "0", "display sources radius",
                        "enables/disables sources radius display (only the radius of the selected source is displayed)"));
    t.push_back (onOff ("showspeakers", kFlagShowSpeakers, "1", "display all speakers",
                        "enables/disables speakers display"));
    t.push_back (onOff ("showspeakerslabel", kFlagShowSpeakersLabel, "1", "display speakers name",
                        "enables/disables speakers label display"));
    t.push_back (onOff ("showspeakersradius", kFlagShowSpeakersRadius, "0", "display speakers radius",
                        "enables/disables speakers radius display"));
    t.push_back (onOff ("showspeakersprojection", kFlagShowSpeakersProjection, "0",
                        "display speakers projection on the sphere", "display speakers projection on the sphere"));
    t.push_back (onOff ("showareas", kFlagShowAreas, "0", "display areas", "display areas"));
    t.push_back (onOff ("showanchors", kFlagShowAnchors, "0", "display anchors", "display anchors"));
    t.push_back (onOff ("showanchorslabel", kFlagShowAnchorsLabel, "0", "display anchors label", "display anchors label"));
    t.push_back (onOff ("areasmonitoring", kFlagAreasMonitoring, "0", "monitor areas", "monitor areas"));
    t.push_back (onOff ("showheadphones", kFlagShowHeadphones, "0", "display headphones", "display headphones"));
    t.push_back (onOff ("showspeakerstriangulation", kFlagShowSpeakersTriangulation, "0",
                        "display speakers triangulation", "display speakers triangulation"));
    t.push_back (onOff ("showaperture", kFlagShowAperture, "1", "display sources aperture",
                        "enables/disables sources aperture display"));
    t.push_back (onOff ("showbackgroundimage", kFlagShowBackgroundImage, "1", "display background image",
                        "enables/disables background image display"));
    t.push_back (onOff ("showshoebox", kFlagShowShoebox, "0", "display shoebox", nullptr));
    t.push_back (onOff ("showspeakershull", kFlagShowSpeakersHull, "0", "display speakers convex hull",
                        "enables/disables speakers convex hull display (may be CPU intensive)"));
    t.push_back (onOff ("circularconstraint", kFlagCircularConstraint, "0", "circular constraint",
                        "constraints sources/speakers movements to rotation"));
    t.push_back (onOff ("radiusconstraint", kFlagRadiusConstraint, "0", "radius constraint",
                        "constraints sources movements to radius"));
    t.push_back (onOff ("sourceseditable", kFlagSourcesEditable, "1", "sources editable",
                        "enables/disables sources selection"));
    t.push_back (onOff ("speakerseditable", kFlagSpeakersEditable, "0", "speakers editable",
                        "enables/disables speakers selection"));
    t.push_back (onOff ("listenereditable", kFlagListenerEditable, "0", "listener editable",
                        "enables/disables listener selection"));
    t.push_back (onOff ("showangulardivisions", kFlagShowAngularDivisions, "1", "display angular divisions",
                        "enables/disables angular divisions display"));

    // The word "circular" has to be one of the gridmode words in kEnumerations, as the menu is
    // built from that list.
    t.push_back (symbol ("gridmode", FIELD (gridmode), "enum", "circular", "grid",
                         "sets type of grid to display in viewer"));
    t.push_back (integer ("numangulardivisions", FIELD (numangulardivisions), 0, 360, "8", "number of angular divisions",
                          "sets the number of angular divisions to display"));
    t.push_back (integer ("numareas", FIELD (numareas), 0, 50, "0", "number of areas", "sets the number of areas to display"));
    t.push_back (integer ("numanchors", FIELD (numanchors), 0, 8192, "0", "number of anchors",
                          "sets the number of anchors to display"));
    // Has the same 0..1 range as the on/off rows, but lives in a field of its own and is built by
    // integer, so it carries no "onoff" style.
    t.push_back (integer ("dashedgrid", FIELD (dashedgrid), 0, 1, "0", "use dashed grid", nullptr));
    t.push_back (integer ("gridlines", FIELD (gridlines), 0, 100, "5", "number of grid lines",
                          "sets the number of grid lines"));
    proportion ("gridspacing", FIELD (gridspacing), 0.1, 20, "1", "grid spacing", nullptr);
    // The three listener angles have no range, unlike the source yaw below, which is limited to
    // -180..180 degrees.
    t.push_back (number ("listeneryaw", FIELD (listeneryaw), "0", "deg", "listener yaw", "sets listener yaw angle"));
    t.push_back (number ("listenerpitch", FIELD (listenerpitch), "0", "deg", "listener pitch",
                         "sets listener pitch angle"));
    t.push_back (number ("listenerroll", FIELD (listenerroll), "0", "deg", "listener roll", "sets listener roll angle"));

    // One count field serves name, yaw, aperture, radius, sourceslevels and orientationmode, so a
    // change of numsources changes the length of these lists together.
    const size_t sources = FIELD (numsources);
    ControlAttributeRow names = array ("name", Type::symbol, FIELD (name), kControlMaxElements, sources, "", nullptr,
                                       "source name", "sets a source alias (for display only)");
    t.push_back (names);
    // A colour takes several floats, so the number in use is not the number of sources; the row
    // therefore has its own capacity and count field.
    ControlAttributeRow colours = array ("sourcecolor", Type::float32, FIELD (sourcecolor), kControlMaxColourValues,
                                         FIELD (sourcecolorcount), "", nullptr, "source color", "sets source color");
    t.push_back (colours);
    // The default text repeats the value kControlMaxElements times, giving a default to each
    // possible source and not just to those in use when the object is created.
    ControlAttributeRow yaw = array ("yaw", Type::float32, FIELD (yaw), kControlMaxElements, sources,
                                     repeatText (yawDefault, kControlMaxElements), "deg", "source yaw",
                                     "sets source yaw angle");
    t.push_back (ranged (yaw, -180, 180));
    ControlAttributeRow aperture = array ("aperture", Type::float32, FIELD (aperture), kControlMaxElements, sources,
                                          repeatText (80.0f, kControlMaxElements), "deg", "sources aperture", nullptr);
    // ranged alters the named row and push_back then copies it. The default of 80 degrees lies
    // within the limits, as it must for a default to survive clipping unchanged.
    t.push_back (ranged (aperture, 10, 180));
    ControlAttributeRow radius = array ("radius", Type::float32, FIELD (radius), kControlMaxElements, sources,
                                        repeatText (1.0f, kControlMaxElements), "m", "sources radius", nullptr);
    // Has to be set before the push, since the table holds a copy and later changes to this local
    // would be lost.
    radius.dontreset = true;
    t.push_back (ranged (radius, 0.2, 30));
    // Its length follows numspeakers, whereas sourceslevels below follows numsources. Both start
    // at -60 dB, the bottom of their range.
    ControlAttributeRow speakersLevels = array ("speakerslevels", Type::float32, FIELD (speakerslevels),
                                                kControlMaxElements, FIELD (numspeakers),
                                                repeatText (-60.0f, kControlMaxElements), "dB", "speakers level",
                                                nullptr);
    t.push_back (ranged (speakersLevels, -60, 6));
    ControlAttributeRow sourcesLevels = array ("sourceslevels", Type::float32, FIELD (sourceslevels),
                                               kControlMaxElements, sources, repeatText (-60.0f, kControlMaxElements),
                                               "dB", "sources level", nullptr);
    t.push_back (ranged (sourcesLevels, -60, 6));

    // Four float64 values of fixed length, unlike sourcecolor, which is a float32 list; the field
    // in the object must be declared to match.
    ControlAttributeRow background = array ("backgroundcolor", Type::float64, FIELD (backgroundcolor), 4, 0,
                                            "0.7 0.7 0.7 1.0", nullptr, "color of backgroundcolor", nullptr);
    // Makes the Max inspector offer a colour control instead of four plain numbers.
    background.style = "rgba";
    t.push_back (background);
    // The array form for symbols: the default text is the word yawconstraint repeated once per
    // possible source.
    ControlAttributeRow modes = array ("orientationmode", Type::symbol, FIELD (orientationmode), kControlMaxElements,
                                       sources, repeatText (olv::String ("yawconstraint"), kControlMaxElements),
                                       nullptr, "orientation mode", nullptr);
    t.push_back (modes);
    // Six floats are two xyz points in the order of the label: by default the top left corner is
    // at 0 0 0 and the bottom right one at 1 -1 0.
    t.push_back (array ("shoeboxcorners", Type::float32, FIELD (shoeboxcorners), 6, 0, "0. 0. 0. 1. -1. 0.", nullptr,
                        "shoebox top left and bottom right corners", nullptr));
    // This default and the one for aperturecolor are asked of PlaneBase, so the attribute starts
    // from the colour that class gives as its default instead of a second copy of the numbers.
    ControlAttributeRow grid = array ("gridcolor", Type::float64, FIELD (gridcolor), 4, 0,
                                      kelo::PlaneBase::getDefaultGridColourText(), nullptr, "grid color", nullptr);
    grid.style = "rgba";
    t.push_back (grid);
    ControlAttributeRow apertureColour = array ("aperturecolor", Type::float64, FIELD (aperturecolor), 4, 0,
                                                kelo::PlaneBase::getDefaultApertureColourText(), nullptr,
                                                "aperture color", nullptr);
    apertureColour.style = "rgba";
    t.push_back (apertureColour);

    t.push_back (onOff ("showviewer", kFlagShowViewer, "1", "show viewer",
                        "enables/disables viewer display (could be CPU intensive)"));
    t.push_back (onOff ("showlegend", kFlagShowLegend, "1", "show legend", "enables/disables viewer legend"));
    t.push_back (onOff ("showspeakerslevels", kFlagShowSpeakersLevels, "0", "show speakers vu-meters",
                        "enables/disables speakers vu-meters"));
    t.push_back (onOff ("showsourceslevels", kFlagShowSourcesLevels, "0", "show sources vu-meters",
                        "enables/disables sources vu-meters"));
    t.push_back (onOff ("zoomlock", kFlagZoomLock, "0", "lock zoom", "enables/disables zoom"));
    t.push_back (onOff ("rightclicklock", kFlagRightClickLock, "0", "lock right click", "enables/disables right click"));
    ControlAttributeRow display = onOff ("display", kFlagDisplay, "1", "display", "enables/disables display");
    // The setter is given here because viewer_findattributesetter returns null for display, so the
    // loop at registration leaves this one alone. The cast is needed as Max takes accessors as the
    // generic `method` pointer type.
    display.setter = reinterpret_cast<method> (orvelverb_control_attr_setdisplay);
    t.push_back (display);
    ControlAttributeRow defer = onOff ("defer", kFlagDefer, "0", "defer", "defer or queue messages");
    // As with display, this setter belongs to the object itself and must be in the row before it
    // is copied into the table.
    defer.setter = reinterpret_cast<method> (orvelverb_control_attr_setdefer);
    t.push_back (defer);
    t.push_back (number ("xoffset", FIELD (xoffset), "0", "px", "x offset", "sets horizontal offset"));
    t.push_back (number ("yoffset", FIELD (yoffset), "0", "px", "y offset", "sets vertical offset"));
    t.push_back (number ("zoffset", FIELD (zoffset), "0", "px", "z offset", "sets z offset"));
    // The rows leave in push order, which is the order orvelverb_control_addviewerattributes
    // registers them in; moving a push moves the attribute.
    return t;
}

#undef FLAG
#undef FIELD
} // namespace

// Completes each row with its accessors and registers it on the class. It goes through the table
// once, and for each row the accessors come first, then the attribute, then its menu words.
void orvelverb_control_addviewerattributes (t_class* c)
{
    // Tells the parse call below that the words are to be stored as atoms.
    t_symbol* atomType = orvelmax_common()->s_atom;
    // The temporary vector lives until the loop ends, and the rows are taken by non-const
    // reference so that accessors can be filled in. Anything registration keeps must not point
    // into a row, since the rows are destroyed afterwards.
    for (ControlAttributeRow& r : viewerRows())
    {
        // the viewer's own accessors (display and defer keep theirs)
        if (method s = viewer_findattributesetter (r.name))
            r.setter = s;
        // Null means no special getter, and the row then keeps what viewerRows left in it; only
        // some of the arrays have one.
        if (method g = viewer_findattributegetter (r.name))
            r.getter = g;
        // Comes after the accessors, which it reads from the row, and before the enumeration
        // words, which can only be attached to an attribute the class already has.
        orvelverb_control_addattribute (c, r);
        // Wrapping the name in olv::String makes this a comparison of text; comparing the two char
        // pointers would test addresses. Rows without an entry, such as zoom, pass through with
        // nothing added.
        for (const Enumeration& e : kEnumerations)
            if (olv::String (e.attribute) == r.name)
                class_attr_addattr_parse (c, r.name, "enumvals", atomType, 0, e.values);
    }
}
