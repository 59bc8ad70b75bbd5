// The class's 37 attributes: registration order, type, flags and every
// property, against the class's attribute table.

#include "OrvelVerbFixture.h"

#include "max/OrvelMaxAttributes.h"
#include "space/documentation/MaxMspExternalDocumentation.h"

#include <cstring>

namespace
{
/** One row of the attribute table; "" = the property is absent. */
struct Row
{
    // The texts are compared as the host prints them, so the limits of a float attribute carry a
    // point ("500.") and those of a long do not ("64").
    const char* name;
    const char* type;
    const char* minvalue;
    const char* maxvalue;
    const char* defaultText;
    const char* label;
    const char* units;
    const char* category;
    const char* order;
    const char* style;
    // True stands for a property that reads "1", false for one that is absent, not for one that
    // reads "0".
    bool dontreset;
};

// The sequence of the rows is itself under test, as it must match the order of registration. The
// order column is a separate property: gain is the ninth row but carries 15, and rows such as mute
// have none. An empty limit means that none is announced, not that values go unclipped.
const Row kRows[] = {
    { "mute", "long", "0", "1", "0", "mute dsp", "", "options", "", "onoff", false },
    { "bypass", "long", "0", "1", "0", "bypass dsp", "", "options", "", "onoff", false },
    { "automute", "float32", "0.", "500.", "20.", "threshold for auto-muting", "sec", "options", "", "", false },
    { "numsources", "long", "1", "64", "6", "number of sources", "", "", "1", "", true },
    { "numspeakers", "long", "1", "64", "6", "number of speakers", "", "", "2", "", true },
    { "numinternals", "long", "2", "16", "8", "number of internal channels for FDN", "", "", "3", "", true },
    { "sourcespositions", "float32", "", "", "", "sources positions", "xyz", "", "4", "", false },
    { "speakerspositions", "float32", "", "", "", "speakers positions", "xyz", "", "5", "", false },
    { "gain", "float32", "-30.", "30.", "0.", "late reverberation gain", "dB", "reverb", "15", "", false },
    { "modaldensity", "float32", "0.2", "4.", "0.86", "modal density", "", "reverb", "", "", false },
    { "tr0", "float32", "0.1", "100.", "1.995", "global decay time", "sec", "reverb", "6", "", false },
    { "trl", "float32", "0.1", "10.", "1.", "relative decay time at low freq", "", "reverb", "7", "", false },
    { "trm", "float32", "0.1", "10.", "1.", "relative decay time at med freq", "", "reverb", "8", "", false },
    { "trh", "float32", "0.1", "10.", "0.5", "relative decay time at high freq", "", "reverb", "9", "", false },
    { "fl", "float32", "20.", "20000.", "250.", "low/med crossover frequency", "Hz", "reverb", "10", "", false },
    { "fh", "float32", "20.", "20000.", "8000.", "med/high crossover frequency", "Hz", "reverb", "11", "", false },
    { "air", "long", "0", "1", "0", "air absorption", "", "reverb", "12", "onoff", false },
    { "airfreq", "float32", "20.", "20000.", "10000.", "air rolloff frequency", "Hz", "reverb", "13", "", false },
    { "infinite", "long", "0", "1", "0", "infinite reverb", "", "reverb", "14", "onoff", false },
    { "delays", "float32", "", "", "", "delays", "msec", "reverb", "16", "", false },
    { "direct", "float32", "", "", "0. 0. 0. 0. 177. 5657.", "direct filter parameters", "", "filters", "17", "", false },
    { "room", "float32", "", "", "0. 0. 0. 0. 177. 5657.", "room filter parameters", "", "filters", "18", "", false },
    { "early", "float32", "", "", "0. 0. 0. 0. 177. 5657.", "early filter parameters", "", "filters", "19", "", false },
    { "cluster", "float32", "", "", "0. 0. 0. 0. 177. 5657.", "cluster filter parameters", "", "filters", "20", "",
      false },
    { "early_start", "float32", "1.", "120.", "22.22", "early start", "msec", "structure", "21", "", false },
    { "early_end", "float32", "1.", "120.", "39.71", "early end", "msec", "structure", "22", "", false },
    { "early_distr", "float32", "0.1", "0.9", "0.5", "early distribution centroid", "", "structure", "23", "", false },
    { "early_width", "float32", "", "", "30.", "early width", "deg", "structure", "24", "", false },
    { "early_shape", "float32", "", "", "0.5", "early shape", "", "structure", "25", "", false },
    { "cluster_start", "float32", "1.", "300.", "42.47", "cluster start", "msec", "structure", "26", "", false },
    { "cluster_end", "float32", "1.", "300.", "105.64", "cluster end", "msec", "structure", "27", "", false },
    { "cluster_distr", "float32", "0.1", "0.9", "0.5", "cluster distribution centroid", "", "structure", "28", "",
      false },
    { "reverb_start", "float32", "1.", "500.", "95.37", "reverb start", "msec", "structure", "29", "", false },
};

// These four come before the rows of the table in the listing. Their sequence must also match the
// labels array in the documentation test, which pairs the two by index.
const char* const kDocumentation[] = { "classdigest", "classdescription", "classseealso", "externalversion" };

/** A property as text: a single symbol as its name, numbers as the host prints them, "" when absent. */
std::string property (t_object* attr, const char* name)
{
    // The zero count and null pointer ask the host to allocate the atoms, so this function owns
    // them and frees them after building the text.
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof (attr, gensym (name), &ac, &av) != MAX_ERR_NONE)
        return {};
    // The count is tested before the first atom is read. A list such as the six filter defaults
    // takes the other branch and becomes one line of numbers separated by spaces.
    std::string text = ac == 1 && av[0].a_type == A_SYM ? av[0].a_w.w_sym->s_name : maxhost::atomsToText (ac, av);
    sysmem_freeptr (av);
    return text;
}

/** The atom tag of a property's first atom (0 when absent). */
long propertyTag (t_object* attr, const char* name)
{
    // Text alone hides the type, since a symbol "4" and a long 4 read the same; the tag tells them
    // apart. Only the first atom is looked at, so for a list the tag speaks for its first element.
    long ac = 0;
    t_atom* av = nullptr;
    long tag = 0;
    if (object_attr_getvalueof (attr, gensym (name), &ac, &av) == MAX_ERR_NONE && ac > 0)
        tag = av[0].a_type;
    sysmem_freeptr (av);
    return tag;
}
} // namespace

class OrvelVerbAttributes : public OrvelVerbHostTest
{
};

TEST_F (OrvelVerbAttributes, RegisteredInTheTableOrder)
{
    t_orvelverb* x = make();
    std::vector<olv::String> names;
    orvelmax_getattributenames (ob (x), names, kListingHostOrder);
    // The expected list is the documentation names followed by the rows, and one vector comparison
    // then checks spelling, order and number together.
    std::vector<olv::String> expected (std::begin (kDocumentation), std::end (kDocumentation));
    for (const Row& r : kRows)
        expected.push_back (r.name);
    EXPECT_EQ (names, expected);
    // The 37 names are the four documentation attributes and the 33 rows. The state names number
    // 33, four fewer than the full listing.
    EXPECT_EQ (names.size(), 37u);
    EXPECT_EQ (orvelmax_statenames (ob (x)).size(), 33u);
}

TEST_F (OrvelVerbAttributes, EveryPropertyOfTheTable)
{
    t_orvelverb* x = make();
    for (const Row& r : kRows)
    {
        // The trace adds the attribute's name to a failure inside the loop, which otherwise would
        // not say which row it belongs to.
        SCOPED_TRACE (r.name);
        t_object* attr = object_attr_get (ob (x), gensym (r.name));
        // A null attribute ends the test here, because the calls below use the pointer.
        ASSERT_NE (attr, nullptr);
        EXPECT_STREQ (static_cast<t_symbol*> (object_method (attr, gensym ("gettype")))->s_name, r.type);
        // object_method returns a pointer-sized value. For gettype it is a symbol, but for
        // getflags it is the number itself, so it is converted and not dereferenced.
        EXPECT_EQ (reinterpret_cast<intptr_t> (object_method (attr, gensym ("getflags"))), 0);
        EXPECT_EQ (property (attr, "minvalue"), r.minvalue);
        EXPECT_EQ (property (attr, "maxvalue"), r.maxvalue);
        EXPECT_EQ (property (attr, "default"), r.defaultText);
        EXPECT_EQ (property (attr, "label"), r.label);
        EXPECT_EQ (property (attr, "units"), r.units);
        EXPECT_EQ (property (attr, "category"), r.category);
        EXPECT_EQ (property (attr, "order"), r.order);
        EXPECT_EQ (property (attr, "style"), r.style);
        EXPECT_EQ (property (attr, "dontreset"), r.dontreset ? "1" : "");
        EXPECT_EQ (property (attr, "invisible"), "");
        // Ranges and defaults are numbers of the attribute's own type.
        const long tag = std::strcmp (r.type, "long") == 0 ? A_LONG : A_FLOAT;
        // An absent property has tag 0, which would match neither type, so the tag is checked only
        // where the row gives a text.
        if (*r.minvalue != '\0')
        {
            EXPECT_EQ (propertyTag (attr, "minvalue"), tag);
        }
        if (*r.defaultText != '\0')
        {
            EXPECT_EQ (propertyTag (attr, "default"), tag);
        }
        if (*r.order != '\0')
        {
            // The order is stored as a long even when the attribute itself is a float.
            EXPECT_EQ (propertyTag (attr, "order"), A_LONG);
        }
    }
}

TEST_F (OrvelVerbAttributes, ClipRangesApplyThroughTheAttributes)
{
    // early_width and early_shape clip without announcing their range.
    t_orvelverb* x = make();
    struct Case
    {
        const char* message;
        const char* attribute;
        const char* expected;
    };
    // Each message lies beyond one end of a range and must come back as that end: early_width 500
    // gives 180 and early_width 1 gives 10. Values are read here without the trailing point, so
    // the limit "30." in the table appears as "30".
    const Case cases[] = {
        { "early_width 500", "early_width", "180" }, { "early_width 1", "early_width", "10" },
        { "early_shape -2", "early_shape", "0" },    { "early_shape 7", "early_shape", "1" },
        { "gain 99", "gain", "30" },                 { "automute 900", "automute", "500" },
        { "mute 5", "mute", "1" },                    { "reverb_start 0", "reverb_start", "1" },
        { "cluster_end 1000", "cluster_end", "300" }, { "airfreq 5", "airfreq", "20" },
    };
    // All messages go to the same object, one after another, so a case must not depend on the
    // values left by those before it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        send (x, c.message);
        EXPECT_EQ (value (x, c.attribute), c.expected);
    }
}

TEST_F (OrvelVerbAttributes, DocumentationAttributesAreHiddenAndLabelled)
{
    t_orvelverb* x = make();
    const olv::String className = "orvelverb~";
    // The entries follow kDocumentation index by index. The last one contains __DATE__, the day on
    // which this test is compiled, so the expected version text changes with the build day.
    const std::string labels[] = {
        Vort::MaxMspExternalDocumentation::getDigest (className),
        Vort::MaxMspExternalDocumentation::getDescription (className),
        Vort::MaxMspExternalDocumentation::getSeeAlso (className),
        std::string ("4.9.2 (Build ") + __DATE__ + ") (32 bits float)",
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (kDocumentation[i]);
        t_object* attr = object_attr_get (ob (x), gensym (kDocumentation[i]));
        ASSERT_NE (attr, nullptr);
        EXPECT_STREQ (static_cast<t_symbol*> (object_method (attr, gensym ("gettype")))->s_name, "symbol");
        // The flags are compared as a whole, so one more or one fewer set bit fails; the
        // attributes of the table have 0 here.
        EXPECT_EQ (reinterpret_cast<intptr_t> (object_method (attr, gensym ("getflags"))), 768);
        EXPECT_EQ (property (attr, "invisible"), "1");
        EXPECT_EQ (property (attr, "category"), "documentation");
        EXPECT_EQ (property (attr, "label"), labels[i]);
        // An absent label also reads as "", so without this check a missing documentation text and
        // a missing label would agree and pass.
        EXPECT_FALSE (labels[i].empty());
    }
    // The records are cleared so that the reply to the message is the only line compared. It must
    // repeat the text of the externalversion label.
    maxhost::test::clearRecords();
    send (x, "version");
    EXPECT_EQ (posts(), std::vector<std::string> { "Version " + labels[3] });
}

TEST_F (OrvelVerbAttributes, DescriptionsOfSixAttributes)
{
    t_orvelverb* x = make();
    struct Case
    {
        const char* name;
        std::string start; // the description starts with this
    };
    // Three beginnings are written out and three come from the shared help constants, so for those
    // the attribute must start with the same text as the help. The rest of a description is not
    // compared here.
    const Case cases[] = {
        { "mute", "The <m> mute </m> attribute is used to enable or disable the signal processing." },
        { "bypass", "The <m> bypass </m> attribute is used to bypass the signal processing chain." },
        { "automute", "The <m> automute </m> attribute is used to automatically mute" },
        { "numinternals", Vort::MaxMspHelp::numinternals },
        { "sourcespositions", Vort::MaxMspHelp::sourcespositions },
        { "speakerspositions", Vort::MaxMspHelp::speakerspositions },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::string d = property (object_attr_get (ob (x), gensym (c.name)), "description");
        // substr stops at the end of a shorter string, so a description that is too short or
        // absent fails the comparison instead of throwing.
        EXPECT_EQ (d.substr (0, c.start.size()), c.start);
    }
    // ensure, as the text has it; and no other attribute has a description.
    EXPECT_NE (property (object_attr_get (ob (x), gensym ("mute")), "description").find ("are ensure to be zero."),
               std::string::npos);
    // The other 27 rows must have no description at all, so one added to any of them has to be
    // entered in the cases above.
    for (const Row& r : kRows)
    {
        bool described = false;
        for (const Case& c : cases)
            described = described || std::strcmp (c.name, r.name) == 0;
        if (! described)
        {
            EXPECT_EQ (property (object_attr_get (ob (x), gensym (r.name)), "description"), "") << r.name;
        }
    }
}
