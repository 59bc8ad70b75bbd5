// The setters of the viewer attributes: each tests its atoms, stores the
// value in the record and hands it to the plane view (at once, or through a
// deferred update), then notifies `modified`. Max runs them on the main
// thread (low-priority deferred set). The lookup table at the end gives the
// attribute table each setter by name.

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/plane/PlaneComponent.h"
#include "max/OrvelMaxAtoms.h"

#include "dsp/containers/Vector.h"

#include <cmath>
#include <cstring>

namespace
{
using Setter = t_max_err (*) (t_orvelverb_control*, t_object*, long, t_atom*);
using Plane = kelo::PlaneComponent;

t_object* ob (t_orvelverb_control* x) { return &x->ob; }

/** Rules 1 to 6: a failed test ignores the value; modified follows unless
    the attribute is one of those that stay silent then. */
t_max_err finish (t_orvelverb_control* x, bool ok, bool silentOnFailure)
{
    if (ok || ! silentOnFailure)
        orvelverb_control_notifymodified (x);
    // Max gets no error even when the test failed: a refused value simply leaves the attribute as
    // it was.
    return MAX_ERR_NONE;
}

t_max_err setFlag (t_orvelverb_control* x, long ac, t_atom* av, int flag, void (*apply) (Plane&, bool),
                   bool silentOnFailure = false)
{
    // The pattern must pass before w_long is read, because the atom's union is accessed directly
    // below.
    const bool ok = orvelmax_checkatoms ("l", av, ac, false);
    if (ok)
    {
        // The flag is normalised to 0 or 1, so 5 and -1 are both stored as 1. setLevels relies on
        // this when it compares a flag with 1.
        x->flags[flag] = av[0].a_w.w_long != 0 ? 1 : 0;
        // The view is called directly, without a deferred update, so x->plane must exist and the
        // setter must run on the main thread.
        apply (*x->plane, x->flags[flag] != 0);
    }
    return finish (x, ok, silentOnFailure);
}

t_max_err setFloat (t_orvelverb_control* x, long ac, t_atom* av, float& field, void (*apply) (Plane&, float))
{
    const bool ok = orvelmax_checkatoms ("n", av, ac, false);
    if (ok)
    {
        // The field takes the value before the view does, and it is not clamped here: the record
        // holds the number as given, in single precision.
        field = viewer_atomtofloat (av);
        apply (*x->plane, field);
    }
    return finish (x, ok, false);
}

t_max_err setLong (t_orvelverb_control* x, long ac, t_atom* av, t_atom_long& field, void (*apply) (Plane&, int32_t))
{
    const bool ok = orvelmax_checkatoms ("l", av, ac, false);
    if (ok)
    {
        // The record keeps the full-width integer, while the view gets it as int32_t.
        field = av[0].a_w.w_long;
        apply (*x->plane, static_cast<int32_t> (field));
    }
    return finish (x, ok, false);
}

t_max_err setSymbol (t_orvelverb_control* x, long ac, t_atom* av, t_symbol*& field, void (*apply) (Plane&, const std::string&))
{
    const bool ok = orvelmax_checkatoms ("s", av, ac, false);
    if (ok)
    {
        field = av[0].a_w.w_sym;
        // The text becomes a temporary std::string that lives only for this call, so an apply
        // function must not keep the reference.
        apply (*x->plane, field->s_name);
    }
    return finish (x, ok, false);
}

/** Four numbers, each narrowed to single precision and stored as a double. */
t_max_err setColour (t_orvelverb_control* x, long ac, t_atom* av, double (&field)[4],
                     void (*apply) (Plane&, float, float, float, float))
{
    const bool ok = orvelmax_checkatoms ("nnnn", av, ac, false);
    if (ok)
    {
        float c[4];
        viewer_atomstorgba (av, c);
        // Goes through float on purpose: 0.1 is stored as about 0.10000000149, the value the view
        // gets too. The casts back to float below lose nothing, since each double came from a
        // float.
        for (int k = 0; k < 4; ++k)
            field[k] = c[k];
        apply (*x->plane, (float) field[0], (float) field[1], (float) field[2], (float) field[3]);
    }
    return finish (x, ok, false);
}

long numSources (const t_orvelverb_control* x) { return static_cast<long> (x->numsources); }
long numSpeakers (const t_orvelverb_control* x) { return static_cast<long> (x->numspeakers); }

t_max_err setListenerAngle (t_orvelverb_control* x, long ac, t_atom* av, float& field, void (*apply) (Plane&, float, bool))
{
    // No atom pattern is tested here, only that one atom is there. A symbol therefore sets the
    // angle to 0, and an empty message changes nothing.
    if (ac >= 1 && av != nullptr)
    {
        field = viewer_atomtofloat (av);
        // An optional second atom is the notify flag for the view: "90 0" sets 90 degrees and
        // passes false, while "90" alone passes true. The modified notification below does not
        // depend on it.
        const bool notify = ac >= 2 ? viewer_atomtoflag (av + 1) : true;
        apply (*x->plane, field, notify);
    }
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

/** The per-source lists: at least count atoms, or only the notification. */
t_max_err setPerSource (t_orvelverb_control* x, long ac, t_atom* av, long perSource,
                        void (*update) (t_orvelverb_control*, long, const t_atom*))
{
    // All or nothing: with 3 sources and 4 atoms each, 12 atoms are needed, and 11 change no
    // source. Source i starts at atom perSource * i, so entry 1 of a colour list reads atoms 4 to
    // 7. Atoms beyond the last source are ignored.
    if (av != nullptr && ac >= perSource * numSources (x))
        for (long i = 0; i < numSources (x); ++i)
            update (x, i, av + perSource * i);
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

t_max_err setLevels (t_orvelverb_control* x, long ac, t_atom* av, long n, t_atom* buffer, int showFlag,
                     void (*apply) (Plane&, const olv::Vector<float>&))
{
    // A list shorter than n is ignored as a whole, and n 0 skips the work. Atoms beyond n are not
    // read.
    if (av != nullptr && n > 0 && ac >= n)
    {
        olv::Vector<float> levels (static_cast<size_t> (n));
        for (long k = 0; k < n; ++k)
        {
            levels[static_cast<size_t> (k)] = viewer_atomtofloat (av + k);
            // The buffer keeps the levels as float atoms, in the same single precision that the
            // view gets. It may be null, and otherwise must have room for n atoms.
            if (buffer != nullptr)
                atom_setfloat (buffer + k, levels[static_cast<size_t> (k)]);
        }
        apply (*x->plane, levels);
    }
    // The levels are handed over whatever the thread, but the repaint is asked for only on the
    // main thread and only while the matching show flag is on. It does not depend on the list
    // having been accepted.
    if (x->flags[showFlag] == 1 && systhread_ismainthread())
        x->plane->repaint();
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

/** Reads up to count floats of the atoms into packed points. */
void readPackedPoints (long ac, t_atom* av, long count, olv::Point3* points)
{
    if (count <= 0)
        return;
    // The buffer has a fixed size, so count must not exceed kControlMaxCoordinates. The callers
    // bound it by three times the number of points in use.
    float values[kControlMaxCoordinates];
    // The present coordinates are loaded first, so that an entry the atom reader leaves alone is
    // written back with its old value. Entry k belongs to point k / 3, and the remainder picks x,
    // y or z: entry 5 is the z of point 1.
    for (long k = 0; k < count; ++k)
    {
        const olv::Point3& p = points[k / 3];
        values[k] = k % 3 == 0 ? p.x : (k % 3 == 1 ? p.y : p.z);
    }
    orvelmax_atom_getfloat_array (ac, av, count, values);
    // Only count entries go back, so a list may end within a point: four values replace the first
    // point and the x of the second, whose y and z stay.
    for (long k = 0; k < count; ++k)
    {
        olv::Point3& p = points[k / 3];
        (k % 3 == 0 ? p.x : (k % 3 == 1 ? p.y : p.z)) = values[k];
    }
}

//==============================================================================
#define VIEWER_FLAG(attr, flag, call, silent)                                                             \
    t_max_err set_##attr (t_orvelverb_control* x, t_object*, long ac, t_atom* av)                         \
    {                                                                                                     \
        return setFlag (x, ac, av, flag, [] (Plane& p, bool b) { call; }, silent);                        \
    }
// The call argument is pasted into a lambda that captures nothing, so it can use just p and v.
// VIEWER_FLOAT (zoom, zoom, p.setZoom (v, true)) defines set_zoom, which stores into x->zoom and
// then calls the view. Commas in call must stay inside parentheses, or the preprocessor splits the
// argument there.
#define VIEWER_FLOAT(attr, field, call)                                                                   \
    t_max_err set_##attr (t_orvelverb_control* x, t_object*, long ac, t_atom* av)                         \
    {                                                                                                     \
        return setFloat (x, ac, av, x->field, [] (Plane& p, float v) { call; });                          \
    }
// Here v is already an int32_t; a view function that takes an unsigned count casts it in the call
// itself.
#define VIEWER_LONG(attr, field, call)                                                                    \
    t_max_err set_##attr (t_orvelverb_control* x, t_object*, long ac, t_atom* av)                         \
    {                                                                                                     \
        return setLong (x, ac, av, x->field, [] (Plane& p, int32_t v) { call; });                         \
    }
// Here t refers to a string that ends with the setter's call into the view.
#define VIEWER_SYMBOL(attr, field, call)                                                                  \
    t_max_err set_##attr (t_orvelverb_control* x, t_object*, long ac, t_atom* av)                         \
    {                                                                                                     \
        return setSymbol (x, ac, av, x->field, [] (Plane& p, const std::string& t) { call; });            \
    }
// The components reach the call as r, g, b and a, so a view function with a further parameter,
// such as setGridColour, can add it at the end.
#define VIEWER_COLOUR(attr, field, call)                                                                  \
    t_max_err set_##attr (t_orvelverb_control* x, t_object*, long ac, t_atom* av)                         \
    {                                                                                                     \
        return setColour (x, ac, av, x->field, [] (Plane& p, float r, float g, float b, float a) { call; }); \
    }

// Each line defines one setter. The last argument of VIEWER_FLAG is silentOnFailure: where it is
// true, as for showviewer or zoomlock, a refused value sends no modified notification.
// backgroundimageangle is stored as given and scaled only for the view, so 180 stays 180 in the
// record and arrives there as about 3.14159.
VIEWER_FLOAT (zoom, zoom, p.setZoom (v, true))
VIEWER_FLOAT (sourceproportion, sourceproportion, p.setSourceProportion (v))
VIEWER_FLOAT (speakersproportion, speakersproportion, p.setSpeakersProportion (v))
VIEWER_FLOAT (listenerproportion, listenerproportion, p.setListenerProportion (v))
VIEWER_FLOAT (globalproportion, globalproportion, p.setGlobalProportion (v))
VIEWER_SYMBOL (viewpoint, viewpoint, p.setViewpoint (t))
VIEWER_FLOAT (backgroundimagescale, backgroundimagescale, p.setBackgroundImageScale (v))
VIEWER_FLOAT (backgroundimagexoffset, backgroundimagexoffset, p.setBackgroundImageXOffset (v))
VIEWER_FLOAT (backgroundimageyoffset, backgroundimageyoffset, p.setBackgroundImageYOffset (v))
VIEWER_FLOAT (backgroundimageangle, backgroundimageangle, p.setBackgroundImageAngle (v * 0.017453292f))
VIEWER_FLOAT (backgroundimageopacity, backgroundimageopacity, p.setBackgroundImageOpacity (v))
VIEWER_SYMBOL (backgroundimagequality, backgroundimagequality, static_cast<kelo::PlaneBase&> (p).setBackgroundImageQuality (t))
VIEWER_FLAG (autozoom, kFlagAutoZoom, p.setAutoZoom (b), false)
VIEWER_FLAG (showsources, kFlagShowSources, p.setShowSources (b, false), false)
VIEWER_FLAG (showlistener, kFlagShowListener, p.setShowListener (b), false)
VIEWER_FLAG (showsourceslabel, kFlagShowSourcesLabel, p.setShowSourcesLabel (b), false)
VIEWER_FLAG (showradius, kFlagShowRadius, p.setShowRadius (b), false)
VIEWER_FLAG (showspeakers, kFlagShowSpeakers, p.setShowSpeakers (b), false)
VIEWER_FLAG (showspeakerslabel, kFlagShowSpeakersLabel, p.setShowSpeakersLabel (b), false)
VIEWER_FLAG (showspeakersradius, kFlagShowSpeakersRadius, p.setShowSpeakersRadius (b), false)
VIEWER_FLAG (showspeakersprojection, kFlagShowSpeakersProjection, p.setShowSpeakersProjection (b), false)
VIEWER_FLAG (showareas, kFlagShowAreas, p.setShowAreas (b), false)
VIEWER_FLAG (showanchors, kFlagShowAnchors, p.setShowAnchors (b), false)
VIEWER_FLAG (showanchorslabel, kFlagShowAnchorsLabel, p.setShowAnchorsLabel (b), false)
VIEWER_FLAG (areasmonitoring, kFlagAreasMonitoring, p.setAreasMonitoring (b), false)
VIEWER_FLAG (showheadphones, kFlagShowHeadphones, p.setShowHeadphones (b), false)
VIEWER_FLAG (showspeakerstriangulation, kFlagShowSpeakersTriangulation, p.setShowSpeakersTriangulation (b), false)
VIEWER_FLAG (showaperture, kFlagShowAperture, p.setShowAperture (b), false)
VIEWER_FLAG (showbackgroundimage, kFlagShowBackgroundImage, p.setShowBackgroundImage (b), false)
VIEWER_FLAG (showshoebox, kFlagShowShoebox, p.setShowShoebox (b), false)
VIEWER_FLAG (showspeakershull, kFlagShowSpeakersHull, p.setShowSpeakersHull (b), false)
VIEWER_FLAG (circularconstraint, kFlagCircularConstraint, p.setCircularConstraint (b), false)
VIEWER_FLAG (radiusconstraint, kFlagRadiusConstraint, p.setRadiusConstraint (b), false)
VIEWER_FLAG (sourceseditable, kFlagSourcesEditable, p.setSourcesEditable (b, true), false)
VIEWER_FLAG (speakerseditable, kFlagSpeakersEditable, p.setSpeakersEditable (b, true), false)
VIEWER_FLAG (listenereditable, kFlagListenerEditable, p.setListenerEditable (b), false)
VIEWER_FLAG (showangulardivisions, kFlagShowAngularDivisions, p.setShowAngularDivisions (b), false)
VIEWER_SYMBOL (gridmode, gridmode, p.setGridMode (t))
VIEWER_LONG (numangulardivisions, numangulardivisions, p.setNumAngularDivisions (static_cast<unsigned> (v)))
VIEWER_LONG (numareas, numareas, p.setNumAreas (v))
VIEWER_LONG (numanchors, numanchors, p.setNumAnchors (v))
VIEWER_LONG (gridlines, gridlines, p.setNumGridLines (static_cast<unsigned> (v)))
VIEWER_FLOAT (gridspacing, gridspacing, p.setGridSpacing (v))
VIEWER_COLOUR (backgroundcolor, backgroundcolor, p.setBackgroundColour (r, g, b, a))
VIEWER_COLOUR (gridcolor, gridcolor, p.setGridColour (r, g, b, a, false))
VIEWER_COLOUR (aperturecolor, aperturecolor, p.setAllSourcesApertureColour (r, g, b, a))
VIEWER_FLAG (showviewer, kFlagShowViewer, p.setShowViewer (b), true)
VIEWER_FLAG (showlegend, kFlagShowLegend, p.setShowLegend (b), true)
VIEWER_FLAG (showspeakerslevels, kFlagShowSpeakersLevels, p.setShowSpeakersLevels (b), true)
VIEWER_FLAG (showsourceslevels, kFlagShowSourcesLevels, p.setShowSourcesLevels (b), true)
VIEWER_FLAG (zoomlock, kFlagZoomLock, p.setZoomLock (b), true)
VIEWER_FLAG (rightclicklock, kFlagRightClickLock, p.setRightClickLock (b), true)
VIEWER_FLOAT (xoffset, xoffset, p.setXOffset (v))
VIEWER_FLOAT (yoffset, yoffset, p.setYOffset (v))
VIEWER_FLOAT (zoffset, zoffset, p.setZOffset (v))

t_max_err set_dashedgrid (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // Written out by hand because this value has its own field and does not sit in x->flags, which
    // setFlag writes. The rules are otherwise those of setFlag: 0 or 1 is stored, and a failed
    // test still notifies.
    const bool ok = orvelmax_checkatoms ("l", av, ac, false);
    if (ok)
    {
        x->dashedgrid = av[0].a_w.w_long != 0 ? 1 : 0;
        x->plane->setDashedGrid (x->dashedgrid != 0);
    }
    return finish (x, ok, false);
}

t_max_err set_format (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    if (orvelmax_checkatoms ("s", av, ac, false))
    {
        olv::Coordinates::Format format = olv::Coordinates::Format::aed;
        int numValues = 0;
        t_symbol* symbol = nullptr;
        // An unknown word is not refused but resolved to aed with a warning. The code, the value
        // count and the symbol are then stored together, so the three fields always describe the
        // same format, and x->format may differ from the word that was sent.
        viewer_resolveformat (av[0].a_w.w_sym, x, format, numValues, symbol);
        x->formatcode = static_cast<int32_t> (format);
        x->formatnumvalues = numValues;
        x->format = symbol;
    }
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

t_max_err set_sourcespositions (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av != nullptr)
    {
        // Cut to what the sources can take: 10 atoms for 2 sources give 6. A shorter list is
        // accepted and changes only the coordinates it covers.
        const long count = std::min<long> (ac, 3 * numSources (x));
        readPackedPoints (ac, av, count, x->sourcespositions);
        // The record is complete before the push, which takes the positions from there. The push
        // follows even if there were no sources to fill.
        viewer_pushsourcespositions (x, true);
    }
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

t_max_err set_speakerspositions (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av != nullptr)
    {
        // The same rule as for the sources, with the loudspeaker count as the limit: 3
        // loudspeakers take at most 9 values.
        const long count = std::min<long> (ac, 3 * numSpeakers (x));
        readPackedPoints (ac, av, count, x->speakerspositions);
        viewer_pushspeakerspositions (x, true);
    }
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

t_max_err set_listenerposition (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // Unlike the two lists above, a partial position is not accepted: without three numbers the
    // stored position stays and nothing is pushed.
    if (orvelmax_checkatoms ("nnn", av, ac, false))
    {
        x->listenerposition = olv::Point3 (viewer_atomtofloat (av), viewer_atomtofloat (av + 1), viewer_atomtofloat (av + 2));
        viewer_pushlistenerposition (x, true);
    }
    orvelverb_control_notifymodified (x);
    return MAX_ERR_NONE;
}

t_max_err set_backgroundimage (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    if (! orvelmax_checkatoms ("s", av, ac, false))
        return finish (x, false, false);
    x->backgroundimage = av[0].a_w.w_sym;
    // An empty name is stored as "none", so clearing the image has one form in the record and the
    // comparison below catches both cases.
    if (x->backgroundimage->s_name[0] == '\0')
        x->backgroundimage = gensym ("none");
    if (std::strcmp (x->backgroundimage->s_name, "none") == 0)
    {
        x->plane->clearBackgroundImage();
        return finish (x, true, false);
    }
    // The record keeps the name as it was given; the resolved path is used only for this call to
    // the view.
    const olv::String path = resolveFilePath (x->backgroundimage->s_name);
    if (path.empty())
    {
        object_error (ob (x), "Couldnt locate file: %s", x->backgroundimage->s_name);
        // This exit does not go through finish, so no modified notification is sent, and the view
        // is not asked to change its image.
        return MAX_ERR_NONE;
    }
    // The path bytes are decoded as UTF-8, which keeps names with accents or other scripts intact.
    x->plane->setBackgroundImageFile (juce::String::fromUTF8 (path.c_str()));
    return finish (x, true, false);
}

t_max_err set_shoeboxcorners (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    const bool ok = orvelmax_checkatoms ("nnnnnn", av, ac, false);
    if (ok)
    {
        // Six numbers give two opposite ends of the box: the first three are x, y and z of one
        // corner, the last three those of the other.
        for (int k = 0; k < 6; ++k)
            x->shoeboxcorners[k] = viewer_atomtofloat (av + k);
        const float* c = x->shoeboxcorners;
        x->plane->setShoeboxCorners (olv::Point3 (c[0], c[1], c[2]), olv::Point3 (c[3], c[4], c[5]));
    }
    return finish (x, ok, false);
}

t_max_err set_name (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    return setPerSource (x, ac, av, 1, [] (t_orvelverb_control* o, long i, const t_atom* a) {
        // An atom that is not a symbol is passed over, and that source keeps its name while the
        // rest of the list is still applied.
        if (a->a_type == A_SYM)
            viewer_updatesourcename (o, i, a->a_w.w_sym);
    });
}

t_max_err set_sourcecolor (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // Four atoms for each source, in the order red, green, blue, alpha. The update is the one the
    // "color" word of a source message uses.
    return setPerSource (x, ac, av, 4, [] (t_orvelverb_control* o, long i, const t_atom* a) {
        viewer_updatesourcecolor (o, i, (float) atom_getfloat (a), (float) atom_getfloat (a + 1),
                                  (float) atom_getfloat (a + 2), (float) atom_getfloat (a + 3));
    });
}

t_max_err set_yaw (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    return setPerSource (x, ac, av, 1, [] (t_orvelverb_control* o, long i, const t_atom* a) {
        // A yaw that is not finite has no direction: that source is skipped.
        const float v = viewer_atomtofloat (a);
        // Only this entry is dropped, and the sources after it still get their yaw. A single
        // source message with such a value is refused instead.
        if (std::isfinite (v))
            viewer_updatesourceyaw (o, i, v);
    });
}

t_max_err set_aperture (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // One atom per source, sent through the same update as the "aperture" word of a source
    // message.
    return setPerSource (x, ac, av, 1, [] (t_orvelverb_control* o, long i, const t_atom* a) {
        viewer_updatesourceaperture (o, i, viewer_atomtofloat (a));
    });
}

t_max_err set_radius (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // One atom per source, through the same update as the "radius" word.
    return setPerSource (x, ac, av, 1, [] (t_orvelverb_control* o, long i, const t_atom* a) {
        viewer_updatesourceradius (o, i, viewer_atomtofloat (a));
    });
}

t_max_err set_orientationmode (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // One mode per source, through the same update as the "orientationmode" word.
    return setPerSource (x, ac, av, 1, [] (t_orvelverb_control* o, long i, const t_atom* a) {
        viewer_updatesourceorientationmode (o, i, atom_getsym (a));
    });
}

t_max_err set_speakerslevels (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // The count, the buffer and the show flag must all belong to the loudspeakers, since setLevels
    // relies on the buffer having room for the count.
    return setLevels (x, ac, av, numSpeakers (x), x->speakerslevels, kFlagShowSpeakersLevels,
                      [] (Plane& p, const olv::Vector<float>& v) { p.setSpeakersLevels (v); });
}

t_max_err set_sourceslevels (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // The counterpart for the sources, with their own count, buffer and flag.
    return setLevels (x, ac, av, numSources (x), x->sourceslevels, kFlagShowSourcesLevels,
                      [] (Plane& p, const olv::Vector<float>& v) { p.setSourcesLevels (v); });
}

// Ties an attribute's name to its setter. The name is compared exactly, case included, by the
// lookup below.
struct SetterEntry
{
    const char* name;
    Setter setter;
};

// The text and the function come from one word, so they cannot drift apart: VIEWER_ENTRY (zoom)
// gives { "zoom", set_zoom }.
#define VIEWER_ENTRY(attr) { #attr, set_##attr }
// The position in the table is the index that viewer_getattributesettername takes. The three
// listener angles are written out because their setters do not follow the set_ naming that
// VIEWER_ENTRY relies on.
const SetterEntry kSetters[] = {
    VIEWER_ENTRY (format), VIEWER_ENTRY (sourcespositions), VIEWER_ENTRY (speakerspositions),
    VIEWER_ENTRY (listenerposition), VIEWER_ENTRY (zoom), VIEWER_ENTRY (sourceproportion),
    VIEWER_ENTRY (speakersproportion), VIEWER_ENTRY (listenerproportion), VIEWER_ENTRY (globalproportion),
    VIEWER_ENTRY (viewpoint), VIEWER_ENTRY (backgroundimage), VIEWER_ENTRY (backgroundimagescale),
    VIEWER_ENTRY (backgroundimagexoffset), VIEWER_ENTRY (backgroundimageyoffset), VIEWER_ENTRY (backgroundimageangle),
    VIEWER_ENTRY (backgroundimageopacity), VIEWER_ENTRY (backgroundimagequality), VIEWER_ENTRY (autozoom),
    VIEWER_ENTRY (showsources), VIEWER_ENTRY (showlistener), VIEWER_ENTRY (showsourceslabel), VIEWER_ENTRY (showradius),
    VIEWER_ENTRY (showspeakers), VIEWER_ENTRY (showspeakerslabel), VIEWER_ENTRY (showspeakersradius),
    VIEWER_ENTRY (showspeakersprojection), VIEWER_ENTRY (showareas), VIEWER_ENTRY (showanchors),
    VIEWER_ENTRY (showanchorslabel), VIEWER_ENTRY (areasmonitoring), VIEWER_ENTRY (showheadphones),
    VIEWER_ENTRY (showspeakerstriangulation), VIEWER_ENTRY (showaperture), VIEWER_ENTRY (showbackgroundimage),
    VIEWER_ENTRY (showshoebox), VIEWER_ENTRY (showspeakershull), VIEWER_ENTRY (circularconstraint),
    VIEWER_ENTRY (radiusconstraint), VIEWER_ENTRY (sourceseditable), VIEWER_ENTRY (speakerseditable),
    VIEWER_ENTRY (listenereditable), VIEWER_ENTRY (showangulardivisions), VIEWER_ENTRY (gridmode),
    VIEWER_ENTRY (numangulardivisions), VIEWER_ENTRY (numareas), VIEWER_ENTRY (numanchors), VIEWER_ENTRY (dashedgrid),
    VIEWER_ENTRY (gridlines), VIEWER_ENTRY (gridspacing), { "listeneryaw", viewer_setlisteneryaw },
    { "listenerpitch", viewer_setlistenerpitch }, { "listenerroll", viewer_setlistenerroll }, VIEWER_ENTRY (name),
    VIEWER_ENTRY (sourcecolor), VIEWER_ENTRY (yaw), VIEWER_ENTRY (aperture), VIEWER_ENTRY (radius),
    VIEWER_ENTRY (speakerslevels), VIEWER_ENTRY (sourceslevels), VIEWER_ENTRY (backgroundcolor),
    VIEWER_ENTRY (orientationmode), VIEWER_ENTRY (shoeboxcorners), VIEWER_ENTRY (gridcolor), VIEWER_ENTRY (aperturecolor),
    VIEWER_ENTRY (showviewer), VIEWER_ENTRY (showlegend), VIEWER_ENTRY (showspeakerslevels),
    VIEWER_ENTRY (showsourceslevels), VIEWER_ENTRY (zoomlock), VIEWER_ENTRY (rightclicklock), VIEWER_ENTRY (xoffset),
    VIEWER_ENTRY (yoffset), VIEWER_ENTRY (zoffset),
};
constexpr int kNumSetters = static_cast<int> (sizeof (kSetters) / sizeof (kSetters[0]));
// Stops the build when an entry is added or removed without changing this number too. It checks
// the count only, not the names, so an entry listed twice in place of another would pass.
static_assert (kNumSetters == 73, "one setter per viewer attribute but display and defer");

// The attributes that share the getter viewer_attr_getarray. A name missing here gets nullptr from
// viewer_findattributegetter.
const char* const kArrayAttributes[] = { "radius", "yaw", "aperture", "sourcecolor", "speakerslevels", "sourceslevels" };
} // namespace

//==============================================================================
t_max_err viewer_setlisteneryaw (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    // Lies outside the unnamed namespace, so it can be called from elsewhere, with the notify flag
    // as an optional second atom.
    return setListenerAngle (x, ac, av, x->listeneryaw, [] (Plane& p, float v, bool n) { p.setListenerYaw (v, n); });
}

t_max_err viewer_setlistenerpitch (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    return setListenerAngle (x, ac, av, x->listenerpitch, [] (Plane& p, float v, bool n) { p.setListenerPitch (v, n); });
}

t_max_err viewer_setlistenerroll (t_orvelverb_control* x, t_object*, long ac, t_atom* av)
{
    return setListenerAngle (x, ac, av, x->listenerroll, [] (Plane& p, float v, bool n) { p.setListenerRoll (v, n); });
}

method viewer_findattributesetter (const char* attributeName)
{
    // A plain search from the start of the table; a null or unknown name gives nullptr. The cast
    // drops the signature, so whoever calls the result must pass the four arguments of Setter.
    if (attributeName != nullptr)
        for (const SetterEntry& e : kSetters)
            if (std::strcmp (e.name, attributeName) == 0)
                return (method) e.setter;
    return nullptr;
}

method viewer_findattributegetter (const char* attributeName)
{
    // Answers for the array attributes alone. nullptr means that this lookup has no getter for the
    // name, and not that the attribute is unknown.
    if (attributeName != nullptr)
        for (const char* name : kArrayAttributes)
            if (std::strcmp (name, attributeName) == 0)
                return (method) viewer_attr_getarray;
    return nullptr;
}

int viewer_getnumattributesetters() { return kNumSetters; }

// Together with the count above this lets a caller walk the table. Indices run from 0 to
// kNumSetters - 1, and any other gives nullptr.
const char* viewer_getattributesettername (int k) { return k >= 0 && k < kNumSetters ? kSetters[k].name : nullptr; }
