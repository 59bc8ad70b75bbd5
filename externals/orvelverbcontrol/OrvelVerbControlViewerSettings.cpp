// The viewer's array getter (radius, yaw, aperture, sourcecolor and the two
// level lists from their atom buffers) and the copy of the settings that the
// plane view's own menu and keys change back into the attribute fields.

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/plane/PlaneComponent.h"
#include "max/OrvelMaxSymbols.h"

#include <cstring>

namespace
{
t_object* ob (t_orvelverb_control* x) { return &x->ob; }
long numSources (const t_orvelverb_control* x) { return static_cast<long> (x->numsources); }
long numSpeakers (const t_orvelverb_control* x) { return static_cast<long> (x->numspeakers); }
} // namespace

// Picks one of the object's own atom buffers by attribute name and hands back a copy, so the
// caller never holds a pointer into the object. All paths return MAX_ERR_NONE: an unknown name or
// an empty buffer leaves *ac and *av as they came in.
t_max_err viewer_attr_getarray (t_orvelverb_control* x, t_object* attr, long* ac, t_atom** av)
{
    t_symbol* name = attr != nullptr ? static_cast<t_symbol*> (object_method (attr, orvelmax_common()->s_getname)) : nullptr;
    // Keeps strcmp off a null pointer when attr is null or yields no name.
    const char* text = name != nullptr ? name->s_name : "";
    t_atom* buffer = nullptr;
    // Counted in atoms, not in sources: with 3 sources, radius gives 3 and sourcecolor gives 12,
    // four for each source. The speaker levels follow the speaker count instead.
    long count = 0;
    if (std::strcmp (text, "radius") == 0)
        buffer = x->radius, count = numSources (x);
    else if (std::strcmp (text, "yaw") == 0)
        buffer = x->yaw, count = numSources (x);
    else if (std::strcmp (text, "aperture") == 0)
        buffer = x->aperture, count = numSources (x);
    else if (std::strcmp (text, "sourceslevels") == 0)
        buffer = x->sourceslevels, count = numSources (x);
    else if (std::strcmp (text, "speakerslevels") == 0)
        buffer = x->speakerslevels, count = numSpeakers (x);
    else if (std::strcmp (text, "sourcecolor") == 0)
        buffer = x->sourcecolor, count = 4 * numSources (x);
    else
    {
        object_error (ob (x), "unknown attribute %s", text);
        return MAX_ERR_NONE;
    }
    // A buffer that could not be allocated at creation reads as nothing.
    if (count <= 0 || buffer == nullptr)
        return MAX_ERR_NONE;
    char alloc = 0;
    if (atom_alloc_array (count, ac, av, &alloc) != MAX_ERR_NONE || *av == nullptr)
    {
        object_bug (ob (x), "couldnt allocate memory for attribute %s getter", text);
        return MAX_ERR_NONE;
    }
    // The size is in bytes, hence the sizeof; *ac is set only once the copy is made.
    sysmem_copyptr (buffer, *av, static_cast<t_ptr_size> (count * sizeof (t_atom)));
    *ac = count;
    return MAX_ERR_NONE;
}

// Writes the fields directly: no attribute setter is called and nothing is sent back to the plane,
// so a change made in the view does not loop round. A setting added to ViewerSettings needs its
// own line here, or the attribute keeps its old value.
void viewer_copyviewersettings (t_orvelverb_control* x)
{
    if (x->plane == nullptr)
        return;
    // One local copy, so all the fields below come from the same state of the view.
    const kelo::Plane::ViewerSettings s = x->plane->getViewerSettings();
    // Flags are stored as exactly 0 or 1, indexed by the kFlag constants.
    auto set = [x] (int flag, bool b) { x->flags[flag] = b ? 1 : 0; };
    set (kFlagShowSources, s.showSources);
    set (kFlagShowSpeakers, s.showSpeakers);
    set (kFlagSpeakersEditable, s.speakersEditable);
    set (kFlagSourcesEditable, s.sourcesEditable);
    set (kFlagListenerEditable, s.listenerEditable);
    set (kFlagCircularConstraint, s.circularConstraint);
    set (kFlagRadiusConstraint, s.radiusConstraint);
    set (kFlagShowBackgroundImage, s.showBackgroundImage);
    set (kFlagShowRadius, s.showRadius);
    set (kFlagShowListener, s.showListener);
    set (kFlagShowShoebox, s.showShoebox);
    set (kFlagShowAngularDivisions, s.showAngularDivisions);
    set (kFlagShowAperture, s.showAperture);
    set (kFlagShowSpeakersHull, s.showSpeakersHull);
    set (kFlagShowSpeakersRadius, s.showSpeakersRadius);
    set (kFlagShowSpeakersProjection, s.showSpeakersProjection);
    set (kFlagShowAnchors, s.showAnchors);
    set (kFlagShowAnchorsLabel, s.showAnchorsLabel);
    set (kFlagShowAreas, s.showAreas);
    set (kFlagAreasMonitoring, s.areasMonitoring);
    set (kFlagShowHeadphones, s.showHeadphones);
    // A bool in the view but a symbol in the attribute, so it is turned into one of two texts.
    x->viewpoint = gensym (s.topView ? "top" : "front");
    x->zoom = s.zoom;
    set (kFlagShowSpeakersTriangulation, s.showSpeakersTriangulation);
    set (kFlagShowLegend, s.showLegend);
    set (kFlagShowSpeakersLevels, s.showSpeakersLevels);
    set (kFlagShowSourcesLevels, s.showSourcesLevels);
    x->numangulardivisions = s.numAngularDivisions;
    x->gridlines = s.numGridLines;
    // The temporary string lives until gensym returns, and the symbol keeps its own text, so no
    // pointer is left dangling.
    x->gridmode = gensym (kelo::PlaneBase::gridModeToText (s.gridMode).c_str());
    x->gridspacing = s.gridSpacing;
    x->dashedgrid = s.dashedGrid ? 1 : 0;
}
