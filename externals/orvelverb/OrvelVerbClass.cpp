// Registration of the orvelverb~ class: documentation attributes, the three
// processing options, the methods with their digests and the attribute table
// with every property.

#include "externals/orvelverb/OrvelVerbObject.h"

#include "max/MaxXmlDocumentation.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxServices.h"
#include "max/OrvelMaxSymbols.h"

#include "space/documentation/MaxMspExternalDocumentation.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Builds the Max class once and keeps it for orvelverb_getclass. orvelverb_main creates the class,
// adds the documentation attributes, the processing options, the messages and then the parameters,
// and registers it near the end. An attribute from the tables starts as an AttributeRow, made by
// floatRow, longRow or arrayRow with the usual settings and then adjusted where needed;
// addAttribute turns the row into a Max attribute with its properties. Rows point at their values
// by byte offset into t_orvelverb, so kind has to fit the field found there.
t_class* orvelverbClass = nullptr;

enum class Kind
{
    longValue,
    floatValue,
    floatArray
};

/** One row of the attribute table. A property that a row lacks is left out. */
struct AttributeRow
{
    const char* name = nullptr;
    Kind kind = Kind::floatValue;
    size_t offset = 0;
    long arraySize = 0;      ///< arrays: the maximum number of elements
    size_t countOffset = 0;  ///< arrays: the field holding the count (0: fixed size)
    // Bounds are enforced only when this is set; arrayRow leaves it off, so the minimum and
    // maximum of an array row have no effect.
    bool clip = false;
    double minimum = 0, maximum = 0;
    bool rangeProperties = true; ///< minvalue and maxvalue equal to the clip bounds
    // Needed because 0 is a real default, as for mute and gain. It is ignored when defaultText is
    // given.
    bool hasDefault = false;
    double defaultValue = 0;
    const char* defaultText = nullptr; ///< arrays: the default as text
    const char* label = nullptr;
    const char* units = nullptr;
    const char* category = nullptr;
    int order = 0; ///< 0: no order property
    method setter = nullptr;
    bool dontreset = false;
    const char* style = nullptr;
    // Owns its text, while the other texts are bare pointers that must stay valid until
    // addAttribute has run.
    std::string description;
};

t_symbol* typeOf (Kind kind)
{
    return kind == Kind::longValue ? orvelmax_common()->s_long : orvelmax_common()->s_float32;
}

olv::String numberText (Kind kind, double value)
{
    // The cast picks the overload: 64.0 is written as an integer for a long, and a float is first
    // rounded to single precision. A long bound with a fraction would lose it here.
    return kind == Kind::longValue ? orvelmax_tostring (static_cast<int32_t> (value))
                                   : orvelmax_tostring (static_cast<float> (value));
}

// Works in two stages: the attribute object gets its field size and clip filter and joins the
// class, then the properties are attached to it by name, which needs it to be in the class
// already.
void addAttribute (t_class* c, const AttributeRow& row)
{
    t_common_symbols_table* cs = orvelmax_common();
    t_symbol* type = typeOf (row.kind);
    t_object* attr = nullptr;
    // An array gets a maximum size plus the offset of its element count. An offset of 0 can stand
    // for a fixed size because the start of a Max object holds its header, never a count.
    if (row.kind == Kind::floatArray)
        attr = attr_offset_array_new (row.name, type, row.arraySize, 0, nullptr, row.setter,
                                      static_cast<long> (row.countOffset), static_cast<long> (row.offset));
    else
        attr = attr_offset_new (row.name, type, 0, nullptr, row.setter, static_cast<long> (row.offset));
    // A row that Max cannot build is left out without a message, and the rest of the table goes
    // on.
    if (attr == nullptr)
        return;
    // Long rows are declared as four-byte fields, whereas a Max long has eight bytes in a 64-bit
    // host; at full width, a store would spill into the next field.
    if (row.kind == Kind::longValue)
        attr_setfieldsize (attr, 4);
    if (row.clip)
        attr_addfilter_clip (attr, row.minimum, row.maximum, 1, 1);
    class_addattr (c, attr);

    const olv::String name = row.name;
    // These properties publish the bounds and do no clipping themselves; early_width and
    // early_shape turn them off and are still clipped by the filter above.
    if (row.clip && row.rangeProperties)
    {
        class_attr_addattr_parse (c, row.name, "minvalue", type, 0, numberText (row.kind, row.minimum).c_str());
        class_attr_addattr_parse (c, row.name, "maxvalue", type, 0, numberText (row.kind, row.maximum).c_str());
    }
    // Text wins over the number. The parse call splits it at the spaces, so the filter default
    // becomes six separate values.
    if (row.defaultText != nullptr)
        class_attr_addattr_parse (c, row.name, "default", type, 0, row.defaultText);
    else if (row.hasDefault)
        class_attr_addattr_parse (c, row.name, "default", type, 0, numberText (row.kind, row.defaultValue).c_str());
    // The format call with "s" keeps the text as one symbol, where parsing would split "mute dsp"
    // into two. Labels and categories go through gensym_tr for translation, units and styles
    // through plain gensym.
    if (row.label != nullptr)
        class_attr_addattr_format (c, row.name, "label", cs->s_symbol, 0, "s", gensym_tr (row.label));
    if (row.style != nullptr)
        class_attr_addattr_format (c, row.name, "style", cs->s_symbol, 0, "s", gensym (row.style));
    if (! row.description.empty())
        class_attr_addattr_format (c, row.name, "description", cs->s_symbol, 0, "s", gensym (row.description.c_str()));
    if (row.category != nullptr)
        class_attr_addattr_format (c, row.name, "category", cs->s_symbol, 0, "s", gensym_tr (row.category));
    if (row.units != nullptr)
        class_attr_addattr_format (c, row.name, "units", cs->s_symbol, 0, "s", gensym (row.units));
    if (row.dontreset)
        class_attr_addattr_parse (c, row.name, "dontreset", cs->s_long, 0, "1");
    if (row.order != 0)
        class_attr_addattr_parse (c, row.name, "order", cs->s_long, 0, std::to_string (row.order).c_str());
}

// Looks up the text by message name, so each alias of a handler needs a call of its own.
void digest (t_class* c, const char* name)
{
    MaxXmlDocumentation::AddMethodDigest (c, name, Vort::MaxMspExternalDocumentation::getMethodDescription (name).c_str());
}

// Turns a member name into its byte offset, so reordering the fields of t_orvelverb needs no
// change in the tables.
#define FIELD(f) offsetof (t_orvelverb, f)

// Common shape of a single float: clipped to lo and hi, with the same bounds published, and a
// numeric default. Callers add what has no parameter here, such as a description, or replace the
// setter. An order of 0 leaves that property out.
AttributeRow floatRow (const char* name, size_t offset, double lo, double hi, double def, const char* label,
                       const char* units, const char* category, int order)
{
    AttributeRow r;
    r.name = name;
    r.kind = Kind::floatValue;
    r.offset = offset;
    r.clip = true;
    r.minimum = lo;
    r.maximum = hi;
    r.hasDefault = true;
    r.defaultValue = def;
    r.label = label;
    r.units = units;
    r.category = category;
    r.order = order;
    // One setter can serve many rows because Max passes it the attribute object along with the
    // values.
    r.setter = reinterpret_cast<method> (orvelverb_attrset);
    return r;
}

// Differs from floatRow in its kind and in having no units. Bounds and default travel as doubles,
// which hold whole numbers of this size exactly.
AttributeRow longRow (const char* name, size_t offset, double lo, double hi, double def, const char* label,
                      const char* category, int order)
{
    AttributeRow r;
    r.name = name;
    r.kind = Kind::longValue;
    r.offset = offset;
    r.clip = true;
    r.minimum = lo;
    r.maximum = hi;
    r.hasDefault = true;
    r.defaultValue = def;
    r.label = label;
    r.category = category;
    r.order = order;
    r.setter = reinterpret_cast<method> (orvelverb_attrset);
    return r;
}

// Sets neither clipping nor a numeric default: the table puts no limit on the elements, and a null
// defaultText leaves the default property out. size is the maximum number of elements, and a
// countOffset of 0 makes the length fixed.
AttributeRow arrayRow (const char* name, size_t offset, long size, size_t countOffset, const char* defaultText,
                       const char* label, const char* units, const char* category, int order)
{
    AttributeRow r;
    r.name = name;
    r.kind = Kind::floatArray;
    r.offset = offset;
    r.arraySize = size;
    r.countOffset = countOffset;
    r.defaultText = defaultText;
    r.label = label;
    r.units = units;
    r.category = category;
    r.order = order;
    r.setter = reinterpret_cast<method> (orvelverb_attrset);
    return r;
}

const char* const kMuteDescription =
    "The <m> mute </m> attribute is used to enable or disable the signal processing. When <m> mute </m> is set to 1, "
    "the signal processing chain is muted, the CPU is not used, and all output signals are ensure to be zero.";
const char* const kBypassDescription =
    "The <m> bypass </m> attribute is used to bypass the signal processing chain. When <m> bypass </m> is set to 1, "
    "the signal processing chain is bypassed,  and the CPU is not used. The actual behavior of the bypassed object "
    "depends on the number of inlets/outlets : <br/>Examples: <br/>if the number of inputs is equal to the number of "
    "output, then each channel is bypassed. <br/>if there are 3 inputs and 4 outputs, then the 3 inputs are bypassed "
    "and the 4-th out is zeroed. <br/>if there are 4 inputs and 3 outputs, then the first 3 inputs are bypassed.";
const char* const kAutomuteDescription =
    "The <m> automute </m> attribute is used to automatically mute the signal processing chain when the input signal "
    "is zero. the object inspects its input signals; if the signals are 'inactive' i.e. zero-signals for a given "
    "amount of time, the processing chain (i.e. the cpu load) for the inactive inlets is automatically disabled. The "
    "'automute' attribute represents the time threshold (in seconds) before considering an inlet as inactive. If "
    "'automute' is 0, the auto-muting option is disabled.";

/** mute, bypass and automute. */
std::vector<AttributeRow> processingRows()
{
    // The row builders install orvelverb_attrset, so each of the three options replaces the setter
    // afterwards.
    AttributeRow mute = longRow ("mute", FIELD (mute), 0, 1, 0, "mute dsp", "options", 0);
    mute.setter = reinterpret_cast<method> (orvelverb_setswitch);
    mute.style = "onoff";
    mute.description = kMuteDescription;
    AttributeRow bypass = longRow ("bypass", FIELD (bypass), 0, 1, 0, "bypass dsp", "options", 0);
    bypass.setter = reinterpret_cast<method> (orvelverb_setswitch);
    bypass.style = "onoff";
    bypass.description = kBypassDescription;
    AttributeRow automute = floatRow ("automute", FIELD (automute), 0, 500, 20, "threshold for auto-muting", "sec",
                                      "options", 0);
    automute.setter = reinterpret_cast<method> (orvelverb_setautomute);
    automute.description = kAutomuteDescription;
    return { mute, bypass, automute };
}

/** numsources to reverb_start, in registration order. */
std::vector<AttributeRow> parameterRows()
{
    // Six numbers to match the size of 6 in the four filter rows; the text and those sizes have to
    // change together.
    const char* const filterDefault = "0. 0. 0. 0. 177. 5657.";
    std::vector<AttributeRow> rows;
    // r is reused below, yet each builder call returns a fresh row, so the dontreset, style or
    // description of one row cannot leak into the next.
    AttributeRow r = longRow ("numsources", FIELD (numsources), 1, 64, 6, "number of sources", nullptr, 1);
    r.dontreset = true;
    rows.push_back (r);
    r = longRow ("numspeakers", FIELD (numspeakers), 1, 64, 6, "number of speakers", nullptr, 2);
    r.dontreset = true;
    rows.push_back (r);
    r = longRow ("numinternals", FIELD (numinternals), 2, 16, 8, "number of internal channels for FDN", nullptr, 3);
    r.dontreset = true;
    r.description = Vort::MaxMspHelp::numinternals;
    rows.push_back (r);
    // The count is in single coordinates, three for each xyz point: six sources take 18.
    r = arrayRow ("sourcespositions", FIELD (sourcespositions), kOrvelVerbMaxCoordinates, FIELD (sourceCoordinateCount),
                  nullptr, "sources positions", "xyz", nullptr, 4);
    r.description = Vort::MaxMspHelp::sourcespositions;
    rows.push_back (r);
    r = arrayRow ("speakerspositions", FIELD (speakerspositions), kOrvelVerbMaxCoordinates,
                  FIELD (speakerCoordinateCount), nullptr, "speakers positions", "xyz", nullptr, 5);
    r.description = Vort::MaxMspHelp::speakerspositions;
    rows.push_back (r);
    // Registration order and the order property are independent: gain is registered before tr0 but
    // has order 15 against 6.
    rows.push_back (floatRow ("gain", FIELD (gain), -30, 30, 0, "late reverberation gain", "dB", "reverb", 15));
    rows.push_back (floatRow ("modaldensity", FIELD (modaldensity), 0.2, 4, 0.86, "modal density", nullptr, "reverb", 0));
    rows.push_back (floatRow ("tr0", FIELD (tr0), 0.1, 100, 1.995, "global decay time", "sec", "reverb", 6));
    rows.push_back (floatRow ("trl", FIELD (trl), 0.1, 10, 1, "relative decay time at low freq", nullptr, "reverb", 7));
    rows.push_back (floatRow ("trm", FIELD (trm), 0.1, 10, 1, "relative decay time at med freq", nullptr, "reverb", 8));
    rows.push_back (floatRow ("trh", FIELD (trh), 0.1, 10, 0.5, "relative decay time at high freq", nullptr, "reverb", 9));
    rows.push_back (floatRow ("fl", FIELD (fl), 20, 20000, 250, "low/med crossover frequency", "Hz", "reverb", 10));
    rows.push_back (floatRow ("fh", FIELD (fh), 20, 20000, 8000, "med/high crossover frequency", "Hz", "reverb", 11));
    r = longRow ("air", FIELD (air), 0, 1, 0, "air absorption", "reverb", 12);
    r.style = "onoff";
    rows.push_back (r);
    rows.push_back (floatRow ("airfreq", FIELD (airfreq), 20, 20000, 10000, "air rolloff frequency", "Hz", "reverb", 13));
    r = longRow ("infinite", FIELD (infinite), 0, 1, 0, "infinite reverb", "reverb", 14);
    r.style = "onoff";
    rows.push_back (r);
    // The element count is numinternals itself, so 8 internal channels go with eight delays; there
    // is no separate counter for this list.
    rows.push_back (arrayRow ("delays", FIELD (delays), kOrvelVerbMaxDelays, FIELD (numinternals), nullptr, "delays",
                              "msec", "reverb", 16));
    rows.push_back (arrayRow ("direct", FIELD (direct), 6, 0, filterDefault, "direct filter parameters", nullptr,
                              "filters", 17));
    rows.push_back (arrayRow ("room", FIELD (room), 6, 0, filterDefault, "room filter parameters", nullptr, "filters", 18));
    rows.push_back (arrayRow ("early", FIELD (early), 6, 0, filterDefault, "early filter parameters", nullptr, "filters",
                              19));
    rows.push_back (arrayRow ("cluster", FIELD (cluster), 6, 0, filterDefault, "cluster filter parameters", nullptr,
                              "filters", 20));
    // Each time is clipped on its own, without regard to its neighbours. By default the cluster
    // ends at 105.64 ms, 10.27 ms after the reverb starts at 95.37.
    rows.push_back (floatRow ("early_start", FIELD (early_start), 1, 120, 22.22, "early start", "msec", "structure", 21));
    rows.push_back (floatRow ("early_end", FIELD (early_end), 1, 120, 39.71, "early end", "msec", "structure", 22));
    rows.push_back (floatRow ("early_distr", FIELD (early_distr), 0.1, 0.9, 0.5, "early distribution centroid", nullptr,
                              "structure", 23));
    r = floatRow ("early_width", FIELD (early_width), 10, 180, 30, "early width", "deg", "structure", 24);
    r.rangeProperties = false;
    rows.push_back (r);
    r = floatRow ("early_shape", FIELD (early_shape), 0, 1, 0.5, "early shape", nullptr, "structure", 25);
    r.rangeProperties = false;
    rows.push_back (r);
    rows.push_back (floatRow ("cluster_start", FIELD (cluster_start), 1, 300, 42.47, "cluster start", "msec", "structure",
                              26));
    rows.push_back (floatRow ("cluster_end", FIELD (cluster_end), 1, 300, 105.64, "cluster end", "msec", "structure", 27));
    rows.push_back (floatRow ("cluster_distr", FIELD (cluster_distr), 0.1, 0.9, 0.5, "cluster distribution centroid",
                              nullptr, "structure", 28));
    rows.push_back (floatRow ("reverb_start", FIELD (reverb_start), 1, 500, 95.37, "reverb start", "msec", "structure",
                              29));
    return rows;
}

#undef FIELD

std::string versionText()
{
    char text[128];
    // The result takes 41 characters, well within the buffer, and snprintf would cut anything
    // longer. __DATE__ is the day this source was compiled, so it stays the same when only other
    // sources are rebuilt.
    std::snprintf (text, sizeof text, "%d.%d.%d (Build %s) (%d bits float)", 4, 9, 2, __DATE__, 32);
    return text;
}
} // namespace

t_class* orvelverb_getclass()
{
    return orvelverbClass;
}

int orvelverb_main()
{
    // A repeated call keeps the first class and registers nothing again.
    if (orvelverbClass != nullptr)
        return 0;
    orvelmax_init();
    t_class* c = class_new ("orvelverb~", reinterpret_cast<method> (orvelverb_new),
                            reinterpret_cast<method> (orvelverb_free), sizeof (t_orvelverb), nullptr, A_GIMME, 0);
    orvelmax_usedictionaryconstructor (c);

    const olv::String className = "orvelverb~";
    orvelmax_adddocumentationattribute (c, "classdigest", offsetof (t_orvelverb, classdigest),
                                        Vort::MaxMspExternalDocumentation::getDigest (className));
    orvelmax_adddocumentationattribute (c, "classdescription", offsetof (t_orvelverb, classdescription),
                                        Vort::MaxMspExternalDocumentation::getDescription (className));
    orvelmax_adddocumentationattribute (c, "classseealso", offsetof (t_orvelverb, classseealso),
                                        Vort::MaxMspExternalDocumentation::getSeeAlso (className));
    orvelmax_adddocumentationattribute (c, "externalversion", offsetof (t_orvelverb, externalversion), versionText());

    // The returned vector lives until the loop ends, so the row references stay valid. These
    // options are registered ahead of the parameters.
    for (const AttributeRow& row : processingRows())
        addAttribute (c, row);

    orvelmax_addservicemethods (c);
    orvelmax_addresetmethod (c);
    orvelmax_addpostdspstatusmethod (c);
    orvelmax_adddumpmethod (c);
    orvelmax_adddsp64method (c, reinterpret_cast<method> (orvelverb_dsp64));
    orvelmax_addpostdspstatemethod (c, reinterpret_cast<method> (orvelverb_postdspstate));
    orvelmax_addassistmethod (c, reinterpret_cast<method> (orvelverb_assist));
    orvelmax_addnothingmethod (c, reinterpret_cast<method> (orvelverb_clear), "clear");
    digest (c, "clear");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_reverb), "reverb");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_source), "source");
    // Two message names share one handler, here and for the single speaker below, so a change to a
    // handler affects both names.
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_speakers), "loudspeakers");
    digest (c, "loudspeakers");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_speakers), "speakers");
    digest (c, "speakers");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_speaker), "loudspeaker");
    digest (c, "loudspeaker");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_speaker), "speaker");
    digest (c, "speaker");
    MaxXmlDocumentation::AddMethodArgument (c, "speaker", "speaker index", "int");
    MaxXmlDocumentation::AddMethodArgument (c, "speaker", "name of the property", "symbol");
    MaxXmlDocumentation::AddMethodArgument (c, "speaker", "value", "list of int or float or symbol");

    for (const AttributeRow& row : parameterRows())
        addAttribute (c, row);

    // Adds MSP's own methods to the class, so it has to come before the registration.
    class_dspinit (c);
    class_register (CLASS_BOX, c);
    // Set last, so that orvelverb_getclass gives out null or a finished class, and the test at the
    // top detects only a completed run.
    orvelverbClass = c;
    return 0;
}
