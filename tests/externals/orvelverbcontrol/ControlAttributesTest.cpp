// The attributes of orvelverb~.control that are not viewer settings: their
// order, properties and clips, the opaque documentation attributes, the
// deferred rendering setter, the reset to defaults, the dump by order, and
// the field widths (a long read or written never touches its neighbour).

#include "ControlFixture.h"

#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxServices.h"

#include <algorithm>
#include <map>

namespace
{
/** The properties of one attribute as the class reports them. */
struct Row
{
    // The rows stand in registration order: row i must be the attribute at position 4 + i, after
    // the four documentation attributes. Moving a row breaks that check even when its properties
    // are right.
    const char* name;
    const char* type;
    const char* label;
    const char* category;
    // All properties are compared as text, so the spelling counts: a list has its values separated
    // by single blanks, as in "50 800".
    const char* defaultText;
    const char* minimum;
    const char* maximum;
    const char* order;
    const char* extra; ///< "style onoff", "units px", "dontreset 1" or ""
};

// Written from the attribute tables; "<none>" where a property is absent.
const Row kRows[] = {
    { "numsources", "long", "number of sources", "<none>", "6", "1", "64", "1", "dontreset 1" },
    { "numspeakers", "long", "number of speakers", "<none>", "6", "1", "64", "2", "dontreset 1" },
    { "numinternals", "long", "number of internal channels for FDN", "<none>", "8", "2", "16", "<none>", "dontreset 1" },
    { "direct", "float32", "direct filter", "filters", "0 0 0 0 250 4000", "<none>", "<none>", "3", "" },
    { "room", "float32", "room filter", "filters", "0 0 0 0 250 4000", "<none>", "<none>", "4", "" },
    { "early", "float32", "early filter", "filters", "0 0 0 0 250 4000", "<none>", "<none>", "5", "" },
    { "cluster", "float32", "cluster filter", "filters", "0 0 0 0 250 4000", "<none>", "<none>", "6", "" },
    { "gain", "float32", "late reverberation gain (dB)", "reverb", "0", "-30", "30", "20", "" },
    { "tr0", "float32", "decay time (s)", "reverb", "1.995", "0.1", "30", "21", "" },
    { "trl", "float32", "relative decay time at low freq", "reverb", "1", "0.1", "10", "22", "" },
    { "trm", "float32", "relative decay time at med freq", "reverb", "1", "0.1", "10", "23", "" },
    { "trh", "float32", "relative decay time at high freq", "reverb", "0.5", "0.1", "1", "24", "" },
    { "fl", "float32", "low/med crossover frequency", "reverb", "250", "20", "20000", "<none>", "" },
    { "fh", "float32", "med/high crossover frequency", "reverb", "8000", "20", "20000", "<none>", "" },
    { "early_start", "float32", "early start", "reverb", "22.22", "1", "120", "7", "" },
    { "early_end", "float32", "early end", "reverb", "39.71", "0", "120", "8", "" },
    { "early_distr", "float32", "early distr", "reverb", "0.5", "0.1", "0.9", "9", "" },
    { "early_shape", "float32", "early shape", "reverb", "0.5", "0", "1", "10", "" },
    { "early_width", "float32", "early width", "reverb", "30", "10", "180", "11", "" },
    { "cluster_start", "float32", "cluster start", "reverb", "42.47", "<none>", "<none>", "12", "" },
    { "cluster_end", "float32", "cluster end", "reverb", "105.64", "<none>", "<none>", "13", "" },
    { "cluster_distr", "float32", "cluster distr", "reverb", "0.5", "0.1", "0.9", "14", "" },
    { "reverb_start", "float32", "reverb start", "reverb", "95.37", "<none>", "<none>", "15", "" },
    { "modaldensity", "float32", "reverb modal density", "reverb", "0.86", "0.2", "4", "16", "" },
    { "roomairabsorption", "long", "room air absorption", "reverb", "1", "0", "1", "17", "style onoff" },
    { "infinite", "long", "infinite reverb", "reverb", "0", "0", "1", "18", "style onoff" },
    { "roomairrolloff", "float32", "room air absorption rolloff", "reverb", "10000", "20", "20000", "19", "" },
    { "windowmoveable", "long", "window moveable", "window options", "1", "0", "1", "<none>", "style onoff" },
    { "windowtopleft", "float32", "window top left corner", "window options", "50 800", "<none>", "<none>", "<none>",
      "units px" },
    { "windowtitle", "symbol", "window title", "window options", "OrvelVerb", "<none>", "<none>", "25", "dontreset 1" },
    { "showfps", "long", "show fps (for debug)", "<none>", "0", "0", "1", "<none>", "style onoff" },
    { "useopengl", "long", "use openGL rendering", "<none>", "0", "0", "1", "<none>", "style onoff" },
};

t_symbol* typeOf (const char* attr)
{
    // The attribute is looked up in the class, so no object is needed. An unknown name gives a
    // null pointer, which callers must rule out before they read s_name.
    t_object* a = class_attr_get (orvelverb_control_getclass(), gensym (attr));
    return a != nullptr ? static_cast<t_symbol*> (object_method (a, gensym ("gettype"))) : nullptr;
}
} // namespace

class ControlAttributes : public ControlHostTest
{
protected:
    /** The values of the dump list on the dump outlet: name values "," ... */
    static std::map<std::string, std::string> dumpedValues()
    {
        std::map<std::string, std::string> out;
        for (const auto& m : maxhost::test::outletMessages())
        {
            if (m.outlet != 1)
                continue;
            // A list starting with its first name, or that name as the selector.
            std::string name = m.selector == "list" ? std::string() : m.selector;
            std::vector<t_atom> values;
            // Ends one entry: the collected values are stored as text under the name, and both are
            // emptied for the next. With no name open nothing is stored, so a stray comma does no
            // harm.
            auto flush = [&] {
                if (! name.empty())
                    out[name] = text (static_cast<long> (values.size()), values.data());
                name.clear();
                values.clear();
            };
            for (const t_atom& a : m.atoms)
            {
                // The order of the tests matters. A comma ends the entry, the first symbol after
                // it is the name, and a later symbol is a value. In "windowtitle OrvelVerb ," the
                // first word becomes the name and the second its value.
                if (a.a_type == A_SYM && std::string (a.a_w.w_sym->s_name) == ",")
                    flush();
                else if (name.empty() && a.a_type == A_SYM)
                    name = a.a_w.w_sym->s_name;
                else
                    values.push_back (a);
            }
            // Stores the last entry when no comma follows it; after a closing comma the name is
            // empty and the call does nothing.
            flush();
        }
        return out;
    }
};

TEST_F (ControlAttributes, RegisteredInOrderWithEveryProperty)
{
    t_orvelverb_control* x = make();
    std::vector<std::string> names = attributeNames (ob (x));
    // The object's own attributes come in registration order, the documentation first.
    const std::vector<std::string> documentation = { "classdigest", "classdescription", "classseealso",
                                                     "externalversion" };
    // Four documentation attributes and the 32 rows make 36, which keeps the indexing below in
    // range. The class may have more attributes after these.
    ASSERT_GE (names.size(), 36u);
    EXPECT_EQ (std::vector<std::string> (names.begin(), names.begin() + 4), documentation);
    for (size_t i = 0; i < std::size (kRows); ++i)
        EXPECT_EQ (names[4 + i], kRows[i].name) << i;

    for (const Row& r : kRows)
    {
        SCOPED_TRACE (r.name);
        ASSERT_NE (typeOf (r.name), nullptr);
        EXPECT_STREQ (typeOf (r.name)->s_name, r.type);
        EXPECT_EQ (property (r.name, "label"), r.label);
        EXPECT_EQ (property (r.name, "category"), r.category);
        EXPECT_EQ (property (r.name, "default"), r.defaultText);
        EXPECT_EQ (property (r.name, "minvalue"), r.minimum);
        EXPECT_EQ (property (r.name, "maxvalue"), r.maximum);
        EXPECT_EQ (property (r.name, "order"), r.order);
        const std::string extra = r.extra;
        for (const char* p : { "style", "units", "dontreset" })
        {
            const bool expected = extra.compare (0, std::strlen (p), p) == 0;
            EXPECT_EQ (property (r.name, p), expected ? extra.substr (std::strlen (p) + 1) : "<none>") << p;
        }
    }
    EXPECT_EQ (property ("windowtitle", "description"),
               "The <m> windowtitle </m> attribute allows to set the title of the floating window for the user "
               "interface.");
}

TEST_F (ControlAttributes, ClipsBeforeTheSetter)
{
    // The counts are stored only before the object is built: through the box.
    t_orvelverb_control* x = make ("orvelverb~.control @numsources 90 @numspeakers 0 @numinternals 1");
    // The limits are those of the table: 1 is raised to 2, 90 is cut to 64, and 0 is raised to 1.
    EXPECT_EQ (value (x, "numinternals"), "2");
    EXPECT_EQ (value (x, "numsources"), "64");
    EXPECT_EQ (value (x, "numspeakers"), "1");
    // The array counts follow the clipped numbers, not the requested ones: 64 sources have 192
    // coordinates and 256 colour values, and one loudspeaker has 3 coordinates. The 90 in the box
    // would have given 270 coordinates.
    EXPECT_EQ (x->sourcespositionscount, 3 * 64);
    EXPECT_EQ (x->sourcecolorcount, 4 * 64);
    EXPECT_EQ (x->speakerspositionscount, 3);
    // A rendering switch is clipped to 0..1 (after the deferred set).
    send (x, "showfps -4");
    maxhost::runUntilIdle();
    EXPECT_EQ (value (x, "showfps"), "0");
}

TEST_F (ControlAttributes, DocumentationAttributesCannotBeSetNorRead)
{
    t_orvelverb_control* x = make();
    // gensym returns one pointer for each distinct text, so comparing the pointers is enough to
    // see whether the symbol changed.
    t_symbol* before = x->classdigest;
    send (x, "classdigest foo");
    EXPECT_FALSE (errors().empty());
    EXPECT_EQ (x->classdigest, before);
    // The error of the refused set is removed, so that the next one can only come from the read.
    maxhost::test::clearRecords();
    send (x, "getclassdigest");
    EXPECT_FALSE (errors().empty());
    EXPECT_TRUE (maxhost::test::outletMessages().empty());
}

TEST_F (ControlAttributes, RenderingSwitchesAreSetOnlyAfterADrain)
{
    t_orvelverb_control* x = make();
    send (x, "showfps 5");
    // Right after the message neither the value nor the notification has changed. The drain then
    // applies the set, clips 5 to 1, and sends exactly one notification.
    EXPECT_EQ (value (x, "showfps"), "0");
    EXPECT_EQ (modifications (x), 0);
    maxhost::runUntilIdle();
    EXPECT_EQ (value (x, "showfps"), "1");
    EXPECT_EQ (modifications (x), 1);
    send (x, "useopengl 0");
    maxhost::runUntilIdle();
    EXPECT_EQ (value (x, "useopengl"), "0");
    // useopengl was already 0 by default, yet the count goes from 1 to 2: setting an equal value
    // notifies as well.
    EXPECT_EQ (modifications (x), 2);
    EXPECT_TRUE (errors().empty());
}

TEST_F (ControlAttributes, ResetToDefaultsSparesTheDontresetOnes)
{
    t_orvelverb_control* x = make();
    send (x, "windowtitle foo");
    send (x, "windowtopleft 10 20");
    send (x, "windowmoveable 0");
    send (x, "showfps 1");
    maxhost::runUntilIdle();
    // Makes sure the switch really is on, so that the 0 read after the reset is the work of the
    // reset.
    ASSERT_EQ (value (x, "showfps"), "1");
    // The shared glue's reset of every resettable attribute.
    orvelmax_reset (ob (x), gensym ("reset"), 0, nullptr);
    // The reset of showfps goes through the deferred setter too, so its value can be read only
    // after a drain.
    maxhost::runUntilIdle();
    EXPECT_EQ (value (x, "windowtitle"), "foo");
    // The counts 2 and 4 are those the object was made with. The defaults in the table are 6 and
    // 6, so a reset that ignored dontreset would show here.
    EXPECT_EQ (value (x, "numsources"), "2");
    EXPECT_EQ (value (x, "numspeakers"), "4");
    EXPECT_EQ (value (x, "numinternals"), "8");
    EXPECT_EQ (value (x, "windowmoveable"), "1");
    EXPECT_EQ (value (x, "windowtopleft"), "50 800");
    EXPECT_EQ (value (x, "showfps"), "0");
    EXPECT_TRUE (errors().empty()) << errors()[0];
}

TEST_F (ControlAttributes, ListedByOrderTheOrderedOnesComeFirst)
{
    t_orvelverb_control* x = make();
    std::vector<olv::String> names;
    orvelmax_getattributenames (ob (x), names, kListingByOrder);
    // These are the 25 attributes with an order property, sorted by its number from 1 to 25.
    // Registration order would differ: there numinternals comes third, and gain stands before
    // early_start.
    const std::vector<std::string> ordered = { "numsources",    "numspeakers",      "direct",        "room",
                                               "early",         "cluster",          "early_start",   "early_end",
                                               "early_distr",   "early_shape",      "early_width",   "cluster_start",
                                               "cluster_end",   "cluster_distr",    "reverb_start",  "modaldensity",
                                               "roomairabsorption", "infinite",     "roomairrolloff", "gain",
                                               "tr0",           "trl",              "trm",           "trh",
                                               "windowtitle" };
    ASSERT_GE (names.size(), ordered.size());
    EXPECT_EQ (std::vector<std::string> (names.begin(), names.begin() + 25), ordered);
    // The seven rows without an order must come after position 25, but their sequence among
    // themselves is left open.
    for (const char* unordered : { "numinternals", "fl", "fh", "windowmoveable", "windowtopleft", "showfps", "useopengl" })
        EXPECT_NE (std::find (names.begin() + 25, names.end(), unordered), names.end()) << unordered;
}

TEST_F (ControlAttributes, DumpSendsEveryStoredAttributeOnce)
{
    t_orvelverb_control* x = make();
    send (x, "dump");
    const std::map<std::string, std::string> dumped = dumpedValues();
    for (const Row& r : kRows)
        ASSERT_EQ (dumped.count (r.name), 1u) << r.name;
    EXPECT_EQ (dumped.at ("windowtopleft"), "50 800");
    EXPECT_EQ (dumped.at ("direct"), "0 0 0 0 250 4000");
    // The documentation attributes are not part of the stored state, so the dump leaves them out.
    EXPECT_EQ (dumped.count ("classdigest"), 0u);
    // One attribute by name.
    maxhost::test::clearRecords();
    send (x, "dump numspeakers");
    const auto messages = maxhost::test::outletMessages();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].selector, "numspeakers");
    EXPECT_EQ (text (1, messages[0].atoms.data()), "4");
}

TEST_F (ControlAttributes, EachStoredLongReadsBackExactlyBetweenItsNeighbours)
{
    // The three 32-bit switches that lie side by side in the record.
    const std::vector<std::string> longs = { "showfps", "useopengl", "windowmoveable" };
    // Each switch takes both values while the other two hold the opposite. For useopengl at 0,
    // showfps and windowmoveable are 1. A 64-bit write to one 32-bit field would overwrite the
    // field after it, and on a little-endian machine a 64-bit read of a 0 followed by a 1 would
    // give 4294967296.
    for (const std::string& target : longs)
        for (int v : { 0, 1 })
        {
            SCOPED_TRACE (target + " " + std::to_string (v));
            t_orvelverb_control* x = make();
            for (const std::string& other : longs)
                send (x, other + " " + std::to_string (other == target ? v : 1 - v));
            // The rendering switches are stored only by the deferred setter, so the reads below
            // need the drain first.
            maxhost::runUntilIdle();
            maxhost::test::clearRecords();
            for (const std::string& other : longs)
                EXPECT_EQ (value (x, other.c_str()), std::to_string (other == target ? v : 1 - v)) << other;
            // The dump says the same.
            send (x, "dump");
            std::map<std::string, std::string> dumped = dumpedValues();
            // A name absent from the dump yields an empty text here, which matches neither 0 nor 1
            // and so fails.
            for (const std::string& other : longs)
                EXPECT_EQ (dumped[other], std::to_string (other == target ? v : 1 - v)) << other;
            // And pattr's read: the stored attributes in alphabetical order.
            std::vector<t_atom> values;
            ASSERT_EQ (maxhost::test::pattrGet (ob (x), values), MAX_ERR_NONE);
            // Pattr's list has values but no names, so at tracks where the current attribute
            // begins. It moves on by the attribute's number of values, for instance 6 for direct
            // and 1 for a switch. The names must therefore come in the same order as the values.
            size_t at = 0;
            for (const olv::String& name : orvelmax_statenames (ob (x)))
            {
                long ac = 0;
                t_atom* av = nullptr;
                ASSERT_EQ (object_attr_getvalueof (ob (x), gensym (name.c_str()), &ac, &av), MAX_ERR_NONE);
                // Only the count in ac is needed, so the copy of the values is released at once.
                sysmem_freeptr (av);
                if (std::find (longs.begin(), longs.end(), name) != longs.end())
                {
                    ASSERT_LT (at, values.size());
                    EXPECT_EQ (text (1, &values[at]), std::to_string (name == target ? v : 1 - v)) << name;
                }
                at += static_cast<size_t> (ac);
            }
            // The counts of all stored attributes must use up the list exactly; a missing or an
            // extra value would also have shifted the positions read above.
            EXPECT_EQ (at, values.size());
            // gtest calls SetUp once for a whole test, so each of the six rounds resets the host
            // and prepares it again by hand. The next round then starts from default values.
            maxhost::test::reset();
            SetUp();
        }
}
