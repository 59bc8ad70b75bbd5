// The control's attributes that are not viewer settings: documentation,
// channel counts, filter blocks, reverberator parameters, window and
// rendering options, with their properties, and the "order" properties.

#include "externals/orvelverbcontrol/OrvelVerbControlAttributeTable.h"
#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxSymbols.h"
#include "space/documentation/MaxMspExternalDocumentation.h"

#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/text/StringHelper.h"

#include <cstddef>
#include <vector>

// Attributes are stored straight in the object's record, so each row carries the byte offset of
// its field. The type, width and array size in a row must match the declaration of that field, as
// the host reads and writes through the offset alone.
#define FIELD(f) offsetof (t_orvelverb_control, f)

namespace
{
using Type = ControlAttributeType;

t_symbol* typeSymbol (Type type)
{
    t_common_symbols_table* cs = orvelmax_common();
    switch (type)
    {
        case Type::longValue: return cs->s_long;
        case Type::float32: return cs->s_float32;
        case Type::float64: return cs->s_float64;
        case Type::symbol: return cs->s_symbol;
    }
    // Reached only by a value outside the enumeration; it also gives the function a return on
    // every path.
    return cs->s_symbol;
}

// Max stores setters as untyped method pointers, hence the cast. Rows that use this setter share
// one function, which therefore has to tell the attributes apart itself.
method genericSetter()
{
    return reinterpret_cast<method> (orvelverb_control_attr_set);
}

// Base of the scalar rows: a 4-byte field clipped at both ends, with the bounds published as
// properties. countRow and switchRow start from it and change what differs. The width matters for
// longs only, since orvelverb_control_addattribute ignores it for other types.
ControlAttributeRow numberRow (const char* name, Type type, size_t offset, double lo, double hi, const char* def,
                               const char* label, const char* category)
{
    ControlAttributeRow r;
    r.name = name;
    r.type = type;
    r.offset = offset;
    r.fieldBytes = 4;
    r.clip = true;
    r.minimum = lo;
    r.maximum = hi;
    r.defaultText = def;
    r.label = label;
    r.category = category;
    r.setter = genericSetter();
    return r;
}

ControlAttributeRow countRow (const char* name, size_t offset, int bytes, double lo, double hi, const char* def,
                              const char* label)
{
    ControlAttributeRow r = numberRow (name, Type::longValue, offset, lo, hi, def, label, nullptr);
    // Overrides the 4 bytes of numberRow: numsources and numspeakers are 8-byte fields,
    // numinternals a 4-byte one.
    r.fieldBytes = bytes;
    r.dontreset = true;
    return r;
}

// A long clipped to 0 and 1, so a value of 5 is stored as 1 if the setter receives it after the
// clip filter; the "onoff" style makes the inspector show a checkbox.
ControlAttributeRow switchRow (const char* name, size_t offset, const char* def, const char* label,
                               const char* category)
{
    ControlAttributeRow r = numberRow (name, Type::longValue, offset, 0, 1, def, label, category);
    r.style = "onoff";
    return r;
}

// A block is six floats, G0 Gl Gm Gh fl fh, the order in which the panel's listener writes them.
// No clip is set: a clip filter has a single range, which would apply to gains and frequencies
// alike.
ControlAttributeRow filterRow (const char* name, size_t offset, const char* label)
{
    ControlAttributeRow r;
    r.name = name;
    r.type = Type::float32;
    r.offset = offset;
    r.array = true;
    r.arraySize = 6;
    r.defaultText = olv::HLShelfParameters::getDefaultText (" ");
    r.label = label;
    r.category = "filters";
    r.setter = genericSetter();
    return r;
}

const char* const kWindowTitleDescription =
    "The <m> windowtitle </m> attribute allows to set the title of the floating window for the user interface.";

// Builds the whole table in registration order. Rows with a regular shape come from the helpers;
// the rest are filled in by hand, relying on the defaults of ControlAttributeRow for what they
// leave out.
std::vector<ControlAttributeRow> rows()
{
    std::vector<ControlAttributeRow> t;
    t.push_back (countRow ("numsources", FIELD (numsources), 8, 1, 64, "6", "number of sources"));
    t.push_back (countRow ("numspeakers", FIELD (numspeakers), 8, 1, 64, "6", "number of speakers"));
    t.push_back (countRow ("numinternals", FIELD (numinternals), 4, 2, 16, "8", "number of internal channels for FDN"));

    t.push_back (filterRow ("direct", FIELD (direct), "direct filter"));
    t.push_back (filterRow ("room", FIELD (room), "room filter"));
    t.push_back (filterRow ("early", FIELD (early), "early filter"));
    t.push_back (filterRow ("cluster", FIELD (cluster), "cluster filter"));

    const char* const reverb = "reverb";
    // The returned pointer refers to the last element of the vector and may dangle after the next
    // push_back, so a row has to be adjusted before another one is added.
    auto f = [&t, reverb] (const char* name, size_t offset, double lo, double hi, const char* def, const char* label) {
        t.push_back (numberRow (name, Type::float32, offset, lo, hi, def, label, reverb));
        return &t.back();
    };
    f ("gain", FIELD (gain), -30, 30, "0", "late reverberation gain (dB)");
    f ("tr0", FIELD (tr0), 0.1, 30, "1.995", "decay time (s)");
    f ("trl", FIELD (trl), 0.1, 10, "1", "relative decay time at low freq");
    f ("trm", FIELD (trm), 0.1, 10, "1", "relative decay time at med freq");
    f ("trh", FIELD (trh), 0.1, 1, "0.5", "relative decay time at high freq");
    f ("fl", FIELD (fl), 20, 20000, "250", "low/med crossover frequency");
    f ("fh", FIELD (fh), 20, 20000, "8000", "med/high crossover frequency");
    f ("early_start", FIELD (early_start), 1, 120, "22.22", "early start");
    f ("early_end", FIELD (early_end), 0, 120, "39.71", "early end");
    f ("early_distr", FIELD (early_distr), 0.1, 0.9, "0.5", "early distr");
    f ("early_shape", FIELD (early_shape), 0, 1, "0.5", "early shape");
    f ("early_width", FIELD (early_width), 10, 180, "30", "early width");
    // Without the minimum only the upper bound clips: 350 becomes 300, while a value below 0
    // passes the filter. As the range properties are off too, neither bound is published.
    ControlAttributeRow* r = f ("cluster_start", FIELD (cluster_start), 0, 300, "42.47", "cluster start");
    r->useMinimum = false;
    r->rangeProperties = false;
    r = f ("cluster_end", FIELD (cluster_end), 0, 300, "105.64", "cluster end");
    r->useMinimum = false;
    r->rangeProperties = false;
    f ("cluster_distr", FIELD (cluster_distr), 0.1, 0.9, "0.5", "cluster distr");
    // Both ends still clip here, to 1 and 500; only the minvalue and maxvalue properties are left
    // out.
    r = f ("reverb_start", FIELD (reverb_start), 1, 500, "95.37", "reverb start");
    r->rangeProperties = false;
    f ("modaldensity", FIELD (modaldensity), 0.2, 4, "0.86", "reverb modal density");
    t.push_back (switchRow ("roomairabsorption", FIELD (roomairabsorption), "1", "room air absorption", reverb));
    t.push_back (switchRow ("infinite", FIELD (infinite), "0", "infinite reverb", reverb));
    f ("roomairrolloff", FIELD (roomairrolloff), 20, 20000, "10000", "room air absorption rolloff");

    const char* const window = "window options";
    t.push_back (switchRow ("windowmoveable", FIELD (windowmoveable), "1", "window moveable", window));
    // Built by hand because numberRow describes clipped scalars: this is a pair of floats, top
    // then left, with no range, so positions off the main screen are accepted.
    ControlAttributeRow topLeft;
    topLeft.name = "windowtopleft";
    topLeft.type = Type::float32;
    topLeft.offset = FIELD (windowtopleft);
    topLeft.array = true;
    topLeft.arraySize = 2;
    topLeft.defaultText = "50 800";
    topLeft.label = "window top left corner";
    topLeft.category = window;
    topLeft.units = "px";
    topLeft.setter = genericSetter();
    t.push_back (topLeft);
    ControlAttributeRow title;
    title.name = "windowtitle";
    title.type = Type::symbol;
    title.offset = FIELD (windowtitle);
    title.defaultText = "OrvelVerb";
    title.label = "window title";
    title.category = window;
    title.dontreset = true;
    title.description = kWindowTitleDescription;
    title.setter = genericSetter();
    t.push_back (title);

    // Both rendering switches need the same two changes to a switch row, so one loop makes them;
    // the first letter is enough to tell the two names apart.
    for (const char* name : { "showfps", "useopengl" })
    {
        const bool fps = name[0] == 's';
        ControlAttributeRow s = switchRow (name, fps ? FIELD (showfps) : FIELD (useopengl), "0",
                                           fps ? "show fps (for debug)" : "use openGL rendering", nullptr);
        // With this flag Max runs the setter from the low-priority queue of the main thread, not
        // in the thread that sent the value.
        s.flags = ATTR_SET_DEFER_LOW;
        s.setter = reinterpret_cast<method> (orvelverb_control_attr_setrendering);
        t.push_back (s);
    }
    return t;
}

} // namespace

// The text has to read as the attribute's own type, because it is parsed back with that type: a
// long bound of 64.0 becomes "64". A float bound is narrowed first, so the text shows the value
// the field can hold.
olv::String orvelverb_control_numbertext (ControlAttributeType type, double value)
{
    if (type == Type::longValue)
        return olv::StringHelper::toString (static_cast<long long> (value));
    if (type == Type::float32)
        return toText (static_cast<float> (value));
    return toText (value);
}

// Works in two stages: width and clip filter are set on the attribute object itself, then the
// class takes it over and the properties are attached by name. The properties therefore have to
// follow class_addattr.
void orvelverb_control_addattribute (t_class* c, const ControlAttributeRow& row)
{
    t_common_symbols_table* cs = orvelmax_common();
    t_symbol* type = typeSymbol (row.type);
    t_object* attr = row.array ? attr_offset_array_new (row.name, type, row.arraySize, row.flags, row.getter,
                                                        row.setter, static_cast<long> (row.countOffset),
                                                        static_cast<long> (row.offset))
                               : attr_offset_new (row.name, type, row.flags, row.getter, row.setter,
                                                  static_cast<long> (row.offset));
    // A row whose attribute cannot be created is skipped whole, and the remaining rows are still
    // registered.
    if (attr == nullptr)
        return;
    if (row.type == Type::longValue && row.fieldBytes == 4)
        attr_setfieldsize (attr, 4);
    if (row.clip)
        attr_addfilter_clip (attr, row.minimum, row.maximum, row.useMinimum ? 1 : 0, row.useMaximum ? 1 : 0);
    class_addattr (c, attr);

    // Bounds are published only where a clip is set, and a row can still withhold them: gain gets
    // "-30" and "30", cluster_start neither.
    if (row.clip && row.rangeProperties)
    {
        class_attr_addattr_parse (c, row.name, "minvalue", type, 0,
                                  orvelverb_control_numbertext (row.type, row.minimum).c_str());
        class_attr_addattr_parse (c, row.name, "maxvalue", type, 0,
                                  orvelverb_control_numbertext (row.type, row.maximum).c_str());
    }
    // The text is parsed by type, so an array default lists its elements separated by spaces, as
    // in "50 800".
    if (! row.defaultText.empty())
        class_attr_addattr_parse (c, row.name, "default", type, 0, row.defaultText.c_str());
    if (row.label != nullptr)
        class_attr_addattr_format (c, row.name, "label", cs->s_symbol, 0, "s", gensym_tr (row.label));
    // Label and category are both translated before becoming symbols; style and units are passed
    // on as written, style being a keyword that Max matches literally.
    if (row.category != nullptr)
        class_attr_addattr_format (c, row.name, "category", cs->s_symbol, 0, "s", gensym (str_tr (row.category)));
    if (row.style != nullptr)
        class_attr_addattr_format (c, row.name, "style", cs->s_symbol, 0, "s", gensym (row.style));
    if (row.units != nullptr)
        class_attr_addattr_format (c, row.name, "units", cs->s_symbol, 0, "s", gensym (row.units));
    if (! row.description.empty())
        class_attr_addattr_format (c, row.name, "description", cs->s_symbol, 0, "s", gensym (row.description.c_str()));
    if (row.dontreset)
        class_attr_addattr_parse (c, row.name, "dontreset", cs->s_long, 0, "1");
}

// These four attributes hold texts, not settings, so they bypass the row table. The class name is
// the key for the first three lookups and has to match the documentation's entry; the version text
// comes from the object's own code.
void orvelverb_control_adddocumentationattributes (t_class* c)
{
    const olv::String className = "orvelverb~.control";
    orvelmax_adddocumentationattribute (c, "classdigest", FIELD (classdigest),
                                        Vort::MaxMspExternalDocumentation::getDigest (className));
    orvelmax_adddocumentationattribute (c, "classdescription", FIELD (classdescription),
                                        Vort::MaxMspExternalDocumentation::getDescription (className));
    orvelmax_adddocumentationattribute (c, "classseealso", FIELD (classseealso),
                                        Vort::MaxMspExternalDocumentation::getSeeAlso (className));
    orvelmax_adddocumentationattribute (c, "externalversion", FIELD (externalversion),
                                        orvelverb_control_versiontext());
}

void orvelverb_control_addattributes (t_class* c)
{
    // The table is a temporary that the loop keeps alive until its end, so each row reference is
    // valid during its registration.
    for (const ControlAttributeRow& row : rows())
        orvelverb_control_addattribute (c, row);
}

// Properties are added by name, so every name here has to match a registered attribute and this
// must run after orvelverb_control_addattributes. Positions follow the list, not the registration
// order: gain is the 8th row registered but gets order 20.
void orvelverb_control_addorders (t_class* c)
{
    static const char* const kOrdered[] = { "numsources",    "numspeakers",   "direct",        "room",
                                            "early",         "cluster",       "early_start",   "early_end",
                                            "early_distr",   "early_shape",   "early_width",   "cluster_start",
                                            "cluster_end",   "cluster_distr", "reverb_start",  "modaldensity",
                                            "roomairabsorption", "infinite",  "roomairrolloff", "gain",
                                            "tr0",           "trl",           "trm",           "trh",
                                            "windowtitle" };
    // Numbering starts at 1 and grows by one per name, so windowtitle, the last, gets 25;
    // inserting a name shifts all those after it.
    long order = 1;
    for (const char* name : kOrdered)
        class_attr_addattr_format (c, name, "order", orvelmax_common()->s_long, 0, "l", order++);
}
