// The starting values of a new object's attribute fields: each field takes
// its attribute's "default" property (parsed with the attribute's type when
// the class was registered), written straight into the record so that no
// setter, panel or view is reached before the object is built.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "max/OrvelMaxSymbols.h"

#include "dsp/geometry/Coordinates.h"

#include <cstddef>
#include <vector>

// Byte offset of a member from the start of the record; store() adds it to the object's address.
#define FIELD(f) offsetof (t_orvelverb_control, f)
// Byte offset of one entry in the flags array, with the index already worked in. With 8-byte
// longs, index 3 lies 24 bytes past the start of flags, so a flag row needs just one element.
#define FLAG(i) (offsetof (t_orvelverb_control, flags) + (i) * sizeof (t_atom_long))

namespace
{
// Selects the cast that store() applies to the field's address. It has to agree with the member's
// type in the record, because no compiler check ties the two together: long64 on a 32-bit member
// would also overwrite the four bytes after it. That is why numsources is long64 while
// numinternals is long32.
enum class Storage
{
    long64,
    long32,
    float32,
    float64,
    symbol,
    atoms ///< the field is a pointer to an atom buffer
};

/** Where an attribute keeps its value in the record. */
struct FieldOf
{
    // The attribute's name as registered in the class. A name that the class does not know is not
    // an error; the field then gets the empty value.
    const char* name;
    Storage storage;
    // In bytes, not in elements.
    size_t offset;
    // How many values the field holds. For Storage::atoms this counts the atoms in the buffer and
    // not the single pointer in the record, so it must not exceed what viewer_init allocates for
    // that buffer.
    long elements;
};

// One row for each field that takes its start from an attribute default. The rows do not depend on
// each other, so their order is free; what is derived from several fields is worked out after the
// loop in orvelverb_control_storedefaults. A new attribute field needs a row here, or it keeps
// whatever the record held after allocation.
const FieldOf kFields[] = {
    { "classdigest", Storage::symbol, FIELD (classdigest), 1 },
    { "classdescription", Storage::symbol, FIELD (classdescription), 1 },
    { "classseealso", Storage::symbol, FIELD (classseealso), 1 },
    { "externalversion", Storage::symbol, FIELD (externalversion), 1 },
    { "numsources", Storage::long64, FIELD (numsources), 1 },
    { "numspeakers", Storage::long64, FIELD (numspeakers), 1 },
    { "numinternals", Storage::long32, FIELD (numinternals), 1 },
    { "direct", Storage::float32, FIELD (direct), 6 },
    { "room", Storage::float32, FIELD (room), 6 },
    { "early", Storage::float32, FIELD (early), 6 },
    { "cluster", Storage::float32, FIELD (cluster), 6 },
    { "gain", Storage::float32, FIELD (gain), 1 },
    { "tr0", Storage::float32, FIELD (tr0), 1 },
    { "trl", Storage::float32, FIELD (trl), 1 },
    { "trm", Storage::float32, FIELD (trm), 1 },
    { "trh", Storage::float32, FIELD (trh), 1 },
    { "fl", Storage::float32, FIELD (fl), 1 },
    { "fh", Storage::float32, FIELD (fh), 1 },
    { "early_start", Storage::float32, FIELD (early_start), 1 },
    { "early_end", Storage::float32, FIELD (early_end), 1 },
    { "early_distr", Storage::float32, FIELD (early_distr), 1 },
    { "early_shape", Storage::float32, FIELD (early_shape), 1 },
    { "early_width", Storage::float32, FIELD (early_width), 1 },
    { "cluster_start", Storage::float32, FIELD (cluster_start), 1 },
    { "cluster_end", Storage::float32, FIELD (cluster_end), 1 },
    { "cluster_distr", Storage::float32, FIELD (cluster_distr), 1 },
    { "reverb_start", Storage::float32, FIELD (reverb_start), 1 },
    { "modaldensity", Storage::float32, FIELD (modaldensity), 1 },
    { "roomairabsorption", Storage::long32, FIELD (roomairabsorption), 1 },
    { "infinite", Storage::long32, FIELD (infinite), 1 },
    { "roomairrolloff", Storage::float32, FIELD (roomairrolloff), 1 },
    { "windowmoveable", Storage::long32, FIELD (windowmoveable), 1 },
    { "windowtopleft", Storage::float32, FIELD (windowtopleft), 2 },
    { "windowtitle", Storage::symbol, FIELD (windowtitle), 1 },
    { "showfps", Storage::long32, FIELD (showfps), 1 },
    { "useopengl", Storage::long32, FIELD (useopengl), 1 },

    { "format", Storage::symbol, FIELD (format), 1 },
    { "sourcespositions", Storage::float32, FIELD (sourcespositions), kControlMaxCoordinates },
    { "speakerspositions", Storage::float32, FIELD (speakerspositions), kControlMaxCoordinates },
    { "listenerposition", Storage::float32, FIELD (listenerposition), 3 },
    { "zoom", Storage::float32, FIELD (zoom), 1 },
    { "sourceproportion", Storage::float32, FIELD (sourceproportion), 1 },
    { "speakersproportion", Storage::float32, FIELD (speakersproportion), 1 },
    { "listenerproportion", Storage::float32, FIELD (listenerproportion), 1 },
    { "globalproportion", Storage::float32, FIELD (globalproportion), 1 },
    { "viewpoint", Storage::symbol, FIELD (viewpoint), 1 },
    { "backgroundimage", Storage::symbol, FIELD (backgroundimage), 1 },
    { "backgroundimagescale", Storage::float32, FIELD (backgroundimagescale), 1 },
    { "backgroundimagexoffset", Storage::float32, FIELD (backgroundimagexoffset), 1 },
    { "backgroundimageyoffset", Storage::float32, FIELD (backgroundimageyoffset), 1 },
    { "backgroundimageangle", Storage::float32, FIELD (backgroundimageangle), 1 },
    { "backgroundimageopacity", Storage::float32, FIELD (backgroundimageopacity), 1 },
    { "backgroundimagequality", Storage::symbol, FIELD (backgroundimagequality), 1 },
    { "autozoom", Storage::long64, FLAG (kFlagAutoZoom), 1 },
    { "showsources", Storage::long64, FLAG (kFlagShowSources), 1 },
    { "showlistener", Storage::long64, FLAG (kFlagShowListener), 1 },
    { "showsourceslabel", Storage::long64, FLAG (kFlagShowSourcesLabel), 1 },
    { "showradius", Storage::long64, FLAG (kFlagShowRadius), 1 },
    { "showspeakers", Storage::long64, FLAG (kFlagShowSpeakers), 1 },
    { "showspeakerslabel", Storage::long64, FLAG (kFlagShowSpeakersLabel), 1 },
    { "showspeakersradius", Storage::long64, FLAG (kFlagShowSpeakersRadius), 1 },
    { "showspeakersprojection", Storage::long64, FLAG (kFlagShowSpeakersProjection), 1 },
    { "showareas", Storage::long64, FLAG (kFlagShowAreas), 1 },
    { "showanchors", Storage::long64, FLAG (kFlagShowAnchors), 1 },
    { "showanchorslabel", Storage::long64, FLAG (kFlagShowAnchorsLabel), 1 },
    { "areasmonitoring", Storage::long64, FLAG (kFlagAreasMonitoring), 1 },
    { "showheadphones", Storage::long64, FLAG (kFlagShowHeadphones), 1 },
    { "showspeakerstriangulation", Storage::long64, FLAG (kFlagShowSpeakersTriangulation), 1 },
    { "showaperture", Storage::long64, FLAG (kFlagShowAperture), 1 },
    { "showbackgroundimage", Storage::long64, FLAG (kFlagShowBackgroundImage), 1 },
    { "showshoebox", Storage::long64, FLAG (kFlagShowShoebox), 1 },
    { "showspeakershull", Storage::long64, FLAG (kFlagShowSpeakersHull), 1 },
    { "circularconstraint", Storage::long64, FLAG (kFlagCircularConstraint), 1 },
    { "radiusconstraint", Storage::long64, FLAG (kFlagRadiusConstraint), 1 },
    { "sourceseditable", Storage::long64, FLAG (kFlagSourcesEditable), 1 },
    { "speakerseditable", Storage::long64, FLAG (kFlagSpeakersEditable), 1 },
    { "listenereditable", Storage::long64, FLAG (kFlagListenerEditable), 1 },
    { "showangulardivisions", Storage::long64, FLAG (kFlagShowAngularDivisions), 1 },
    { "gridmode", Storage::symbol, FIELD (gridmode), 1 },
    { "numangulardivisions", Storage::long64, FIELD (numangulardivisions), 1 },
    { "numareas", Storage::long64, FIELD (numareas), 1 },
    { "numanchors", Storage::long64, FIELD (numanchors), 1 },
    { "dashedgrid", Storage::long64, FIELD (dashedgrid), 1 },
    { "gridlines", Storage::long64, FIELD (gridlines), 1 },
    { "gridspacing", Storage::float32, FIELD (gridspacing), 1 },
    { "listeneryaw", Storage::float32, FIELD (listeneryaw), 1 },
    { "listenerpitch", Storage::float32, FIELD (listenerpitch), 1 },
    { "listenerroll", Storage::float32, FIELD (listenerroll), 1 },
    { "name", Storage::symbol, FIELD (name), kControlMaxElements },
    { "sourcecolor", Storage::atoms, FIELD (sourcecolor), kControlMaxColourValues },
    { "yaw", Storage::atoms, FIELD (yaw), kControlMaxElements },
    { "aperture", Storage::atoms, FIELD (aperture), kControlMaxElements },
    { "radius", Storage::atoms, FIELD (radius), kControlMaxElements },
    { "speakerslevels", Storage::atoms, FIELD (speakerslevels), kControlMaxElements },
    { "sourceslevels", Storage::atoms, FIELD (sourceslevels), kControlMaxElements },
    { "backgroundcolor", Storage::float64, FIELD (backgroundcolor), 4 },
    { "orientationmode", Storage::symbol, FIELD (orientationmode), kControlMaxElements },
    { "shoeboxcorners", Storage::float32, FIELD (shoeboxcorners), 6 },
    { "gridcolor", Storage::float64, FIELD (gridcolor), 4 },
    { "aperturecolor", Storage::float64, FIELD (aperturecolor), 4 },
    { "showviewer", Storage::long64, FLAG (kFlagShowViewer), 1 },
    { "showlegend", Storage::long64, FLAG (kFlagShowLegend), 1 },
    { "showspeakerslevels", Storage::long64, FLAG (kFlagShowSpeakersLevels), 1 },
    { "showsourceslevels", Storage::long64, FLAG (kFlagShowSourcesLevels), 1 },
    { "zoomlock", Storage::long64, FLAG (kFlagZoomLock), 1 },
    { "rightclicklock", Storage::long64, FLAG (kFlagRightClickLock), 1 },
    { "display", Storage::long64, FLAG (kFlagDisplay), 1 },
    { "defer", Storage::long64, FLAG (kFlagDefer), 1 },
    { "xoffset", Storage::float32, FIELD (xoffset), 1 },
    { "yoffset", Storage::float32, FIELD (yoffset), 1 },
    { "zoffset", Storage::float32, FIELD (zoffset), 1 },
};

/** Writes element i of a field from an atom (none: the empty value). */
void store (t_orvelverb_control* x, const FieldOf& f, long i, const t_atom* a)
{
    // Goes through char* so that the offset counts bytes. The casts below then make [i] step by
    // the size of the element type.
    char* base = reinterpret_cast<char*> (x) + f.offset;
    switch (f.storage)
    {
        case Storage::long64:
            reinterpret_cast<t_atom_long*> (base)[i] = a != nullptr ? atom_getlong (a) : 0;
            break;
        case Storage::long32:
            // The atom's long is cut to 32 bits here, as the member is no wider.
            reinterpret_cast<int32_t*> (base)[i] = a != nullptr ? static_cast<int32_t> (atom_getlong (a)) : 0;
            break;
        case Storage::float32:
            // Element i lies 4 * i bytes past the base: the last of the six shoeboxcorners values
            // is at byte 20. The host's double is narrowed to float.
            reinterpret_cast<float*> (base)[i] = a != nullptr ? static_cast<float> (atom_getfloat (a)) : 0.0f;
            break;
        case Storage::float64:
            reinterpret_cast<double*> (base)[i] = a != nullptr ? atom_getfloat (a) : 0.0;
            break;
        case Storage::symbol:
            // A missing value becomes the symbol that gensym returns and not a null pointer, so
            // code that reads s_name from the field still has a symbol to read from.
            reinterpret_cast<t_symbol**> (base)[i] = a != nullptr ? atom_getsym (a) : gensym ("");
            break;
        case Storage::atoms:
        {
            // The member holds a pointer to the atoms, so it takes one more step to reach them.
            // The buffers come from viewer_init, which therefore has to run first; with a null
            // pointer the value is dropped.
            t_atom* buffer = *reinterpret_cast<t_atom**> (base);
            if (buffer == nullptr)
                break;
            // The atom is copied whole, type included, so a long or a symbol stays what it was. A
            // missing one becomes the float 0.
            if (a != nullptr)
                buffer[i] = *a;
            else
                atom_setfloat (buffer + i, 0.0);
            break;
        }
    }
}

/** The field from the atoms; elements past the atoms take the empty value. */
void storeAll (t_orvelverb_control* x, const FieldOf& f, long ac, const t_atom* av)
{
    // Runs over the field's elements and not over the atoms, so surplus atoms are ignored and
    // every element gets a value. A two-element field given the single atom 50 ends up as 50 and
    // 0.
    for (long i = 0; i < f.elements; ++i)
        store (x, f, i, i < ac ? av + i : nullptr);
}
} // namespace

// Called by orvelverb_control_new after viewer_init, so that the atom buffers exist, and before
// the typed arguments are read, so that those replace the defaults. Called later, it would
// overwrite the user's values.
void orvelverb_control_storedefaults (t_orvelverb_control* x)
{
    // Null when no class has been registered; the loop then gives every field in the table its
    // empty value.
    t_class* c = orvelverb_control_getclass();
    t_symbol* defaultProperty = gensym ("default");
    // The properties are read into this memory: no host allocation here.
    std::vector<t_atom> buffer (static_cast<size_t> (kControlMaxColourValues));
    // The one buffer serves all rows in turn, so its size has to cover the longest default. Each
    // row's values are stored before the next row reuses it.
    for (const FieldOf& f : kFields)
    {
        // Both variables are set again for each row because object_attr_getvalueof uses them in
        // both directions: going in they describe the memory on offer, coming out they hold the
        // number of atoms read. Without the reset, a one-value default would leave room for one
        // atom only in the next row.
        long ac = static_cast<long> (buffer.size());
        t_atom* av = buffer.data();
        t_object* attr = c != nullptr ? class_attr_get (c, gensym (f.name)) : nullptr;
        // The null test comes first, so a missing attribute is not asked for its property. Setting
        // the count to 0 after a failure makes storeAll write empty values instead of atoms left
        // from an earlier row.
        if (attr == nullptr || object_attr_getvalueof (attr, defaultProperty, &ac, &av) != MAX_ERR_NONE)
            ac = 0;
        storeAll (x, f, ac, av);
    }
    // What follows the counts and what the window host and the format start with.
    x->sourcespositionscount = static_cast<int32_t> (3 * x->numsources);
    x->sourcecolorcount = static_cast<int32_t> (4 * x->numsources);
    x->speakerspositionscount = static_cast<int32_t> (3 * x->numspeakers);
    // This and the next lines replace what the loop stored in the same fields, so title,
    // moveability and position start with these values whatever the attributes' defaults are.
    x->windowtitle = gensym ("window");
    x->windowmoveable = 1;
    x->windowtopleft[0] = 50;
    x->windowtopleft[1] = 800;
    // Symbols can be compared by pointer, as gensym returns the same one for the same text. The
    // default is replaced only when it is empty.
    if (x->format == gensym (""))
        x->format = gensym ("aed");
    x->formatcode = static_cast<int32_t> (olv::Coordinates::Format::aed);
    // Asked of Coordinates for the same format as the code above, so that the number of values and
    // the code stay in step.
    x->formatnumvalues = olv::Coordinates::getNumValues (olv::Coordinates::Format::aed);
}
