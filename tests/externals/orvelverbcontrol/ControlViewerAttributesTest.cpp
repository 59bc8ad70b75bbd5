// The viewer attributes of orvelverb~.control: registration order, type,
// flags and every property against a table written from the attribute
// declarations, the clip filters, the deferred setters, the counts the
// per-source arrays read, and long fields that keep to their own width.
#include "tests/externals/orvelverbcontrol/ControlFixture.h"

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "max/MaxAttribute.h"
#include "max/OrvelMaxAttributes.h"
#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
/** One row: the name, the type, the style, the default ("V x250": the value
    250 times), the range texts ("" none), the units, the label and whether
    a description is there. */
struct Expected
{
    // Looked up with object_attr_get and compared with the registration order, so a row's place in
    // the table matters as much as its text.
    const char* name;
    // Name of the attribute's value type, not of its atoms: backgroundcolor is float64 here, while
    // its default is held in A_FLOAT atoms.
    const char* type;
    const char* style;
    // Compared as text after expand, so the number format has to match what text prints: 0.07, not
    // 0.070. Empty when the attribute must have no default at all, as for name and sourcecolor.
    const char* defaultText;
    // The minvalue property as text. It can be empty even though the value is limited elsewhere:
    // zoom has no range texts, yet 0.05 reads back as 0.11.
    const char* minimum;
    const char* maximum;
    const char* units;
    const char* label;
    // Only the presence of a description is compared for each row; a few of the texts themselves
    // are checked separately after the table loop.
    bool described;
};

// clang-format off
const std::vector<Expected> kViewer = {
    { "format", "symbol", "enum", "aed", "", "", "", "output coordinate format", true },
    { "sourcespositions", "float32", "", "", "", "", "xyz", "sources positions", false },
    { "speakerspositions", "float32", "", "", "", "", "xyz", "speakers positions", true },
    { "listenerposition", "float32", "", "0 0 0", "", "", "xyz", "listener position", false },
    { "zoom", "float32", "", "1", "", "", "", "zoom", true },
    { "sourceproportion", "float32", "", "0.07", "0.001", "1", "", "source proportion", true },
    { "speakersproportion", "float32", "", "0.1", "0.001", "1", "", "speakers proportion", true },
    { "listenerproportion", "float32", "", "0.15", "0.001", "1", "", "listener proportion", true },
    { "globalproportion", "float32", "", "0.1", "0.1", "0.2", "", "global proportion", true },
    { "viewpoint", "symbol", "enum", "top", "", "", "", "view", true },
    { "backgroundimage", "symbol", "file", "none", "", "", "", "background image", true },
    { "backgroundimagescale", "float32", "", "1", "0.1", "50", "", "background image scale", false },
    { "backgroundimagexoffset", "float32", "", "0", "", "", "px", "background x offset", true },
    { "backgroundimageyoffset", "float32", "", "0", "", "", "px", "background y offset", true },
    { "backgroundimageangle", "float32", "", "0", "", "", "deg", "background angle", true },
    { "backgroundimageopacity", "float32", "", "1", "0", "1", "", "background opacity", true },
    { "backgroundimagequality", "symbol", "enum", "medium", "", "", "", "background resampling quality", true },
    { "autozoom", "long", "onoff", "0", "0", "1", "", "adjust zoom automatically", true },
    { "showsources", "long", "onoff", "1", "0", "1", "", "display all sources", true },
    { "showlistener", "long", "onoff", "1", "0", "1", "", "display listener", true },
    { "showsourceslabel", "long", "onoff", "1", "0", "1", "", "display sources name", true },
    { "showradius", "long", "onoff", "0", "0", "1", "", "display sources radius", true },
    { "showspeakers", "long", "onoff", "1", "0", "1", "", "display all speakers", true },
    { "showspeakerslabel", "long", "onoff", "1", "0", "1", "", "display speakers name", true },
    { "showspeakersradius", "long", "onoff", "0", "0", "1", "", "display speakers radius", true },
    { "showspeakersprojection", "long", "onoff", "0", "0", "1", "", "display speakers projection on the sphere", true },
    { "showareas", "long", "onoff", "0", "0", "1", "", "display areas", true },
    { "showanchors", "long", "onoff", "0", "0", "1", "", "display anchors", true },
    { "showanchorslabel", "long", "onoff", "0", "0", "1", "", "display anchors label", true },
    { "areasmonitoring", "long", "onoff", "0", "0", "1", "", "monitor areas", true },
    { "showheadphones", "long", "onoff", "0", "0", "1", "", "display headphones", true },
    { "showspeakerstriangulation", "long", "onoff", "0", "0", "1", "", "display speakers triangulation", true },
    { "showaperture", "long", "onoff", "1", "0", "1", "", "display sources aperture", true },
    { "showbackgroundimage", "long", "onoff", "1", "0", "1", "", "display background image", true },
    { "showshoebox", "long", "onoff", "0", "0", "1", "", "display shoebox", false },
    { "showspeakershull", "long", "onoff", "0", "0", "1", "", "display speakers convex hull", true },
    { "circularconstraint", "long", "onoff", "0", "0", "1", "", "circular constraint", true },
    { "radiusconstraint", "long", "onoff", "0", "0", "1", "", "radius constraint", true },
    { "sourceseditable", "long", "onoff", "1", "0", "1", "", "sources editable", true },
    { "speakerseditable", "long", "onoff", "0", "0", "1", "", "speakers editable", true },
    { "listenereditable", "long", "onoff", "0", "0", "1", "", "listener editable", true },
    { "showangulardivisions", "long", "onoff", "1", "0", "1", "", "display angular divisions", true },
    { "gridmode", "symbol", "enum", "circular", "", "", "", "grid", true },
    { "numangulardivisions", "long", "", "8", "0", "360", "", "number of angular divisions", true },
    { "numareas", "long", "", "0", "0", "50", "", "number of areas", true },
    { "numanchors", "long", "", "0", "0", "8192", "", "number of anchors", true },
    { "dashedgrid", "long", "", "0", "0", "1", "", "use dashed grid", false },
    { "gridlines", "long", "", "5", "0", "100", "", "number of grid lines", true },
    { "gridspacing", "float32", "", "1", "0.1", "20", "", "grid spacing", false },
    { "listeneryaw", "float32", "", "0", "", "", "deg", "listener yaw", true },
    { "listenerpitch", "float32", "", "0", "", "", "deg", "listener pitch", true },
    { "listenerroll", "float32", "", "0", "", "", "deg", "listener roll", true },
    { "name", "symbol", "", "", "", "", "", "source name", true },
    { "sourcecolor", "float32", "", "", "", "", "", "source color", true },
    { "yaw", "float32", "", "0 x250", "-180", "180", "deg", "source yaw", true },
    { "aperture", "float32", "", "80 x250", "10", "180", "deg", "sources aperture", false },
    { "radius", "float32", "", "1 x250", "0.2", "30", "m", "sources radius", false },
    { "speakerslevels", "float32", "", "-60 x250", "-60", "6", "dB", "speakers level", false },
    { "sourceslevels", "float32", "", "-60 x250", "-60", "6", "dB", "sources level", false },
    { "backgroundcolor", "float64", "rgba", "0.7 0.7 0.7 1", "", "", "", "color of backgroundcolor", false },
    { "orientationmode", "symbol", "", "yawconstraint x250", "", "", "", "orientation mode", false },
    { "shoeboxcorners", "float32", "", "0 0 0 1 -1 0", "", "", "", "shoebox top left and bottom right corners", false },
    { "gridcolor", "float64", "rgba", "1 1 1 1", "", "", "", "grid color", false },
    { "aperturecolor", "float64", "rgba", "1 1 1 0.62", "", "", "", "aperture color", false },
    { "showviewer", "long", "onoff", "1", "0", "1", "", "show viewer", true },
    { "showlegend", "long", "onoff", "1", "0", "1", "", "show legend", true },
    { "showspeakerslevels", "long", "onoff", "0", "0", "1", "", "show speakers vu-meters", true },
    { "showsourceslevels", "long", "onoff", "0", "0", "1", "", "show sources vu-meters", true },
    { "zoomlock", "long", "onoff", "0", "0", "1", "", "lock zoom", true },
    { "rightclicklock", "long", "onoff", "0", "0", "1", "", "lock right click", true },
    { "display", "long", "onoff", "1", "0", "1", "", "display", true },
    { "defer", "long", "onoff", "0", "0", "1", "", "defer", true },
    { "xoffset", "float32", "", "0", "", "", "px", "x offset", true },
    { "yoffset", "float32", "", "0", "", "", "px", "y offset", true },
    { "zoffset", "float32", "", "0", "", "", "px", "z offset", true },
};
// clang-format on

class ControlViewerAttributes : public ControlHostTest
{
protected:
    // Runs before each test, so every test begins with a new object holding its defaults. The base
    // SetUp goes first because make comes from the base fixture.
    void SetUp() override
    {
        ControlHostTest::SetUp();
        // Three sources and five speakers differ from each other and from the 250 values in the
        // default texts, so an array read with the wrong count shows up. The tests below rely on
        // these numbers, for instance when they expect five speaker levels.
        x = make ("orvelverb~.control @numsources 3 @numspeakers 5 @numinternals 8");
    }

    t_object* ob() const { return &x->ob; }

    /** A property of an attribute as text; "<none>" when it is missing. */
    std::string property (const char* attribute, const char* name) const
    {
        t_object* attr = object_attr_get (ob(), gensym (attribute));
        if (attr == nullptr)
            return "<no attribute>";
        // A zero count and a null pointer ask object_attr_getvalueof to allocate the atoms itself,
        // which makes the caller responsible for freeing them.
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof (attr, gensym (name), &ac, &av) != MAX_ERR_NONE)
            return "<none>";
        // The text is built before the atoms are freed, since nothing may read av after
        // sysmem_freeptr.
        const std::string t = text (ac, av);
        sysmem_freeptr (av);
        return t;
    }

    // Binds the fixture's object. The base name is qualified because this one-argument overload
    // hides the base's value inside the class.
    std::string value (const char* attribute) const { return ControlHostTest::value (x, attribute); }

    // Sets an attribute from a text such as "10 20 30", which becomes three atoms. The setters are
    // deferred, so callers run the host until idle before they read the new value.
    void set (const char* attribute, const std::string& values)
    {
        const auto atoms = maxhost::parseAtoms (values).atoms;
        object_attr_setvalueof (ob(), gensym (attribute), static_cast<long> (atoms.size()), atoms.data());
    }

    // Turns the short form of the table into the full text that property returns. "0 x250" splits
    // at position 1 into the value "0", which is then repeated 250 times with single spaces
    // between. A text without the marker, such as "0 0 0 1 -1 0", comes back unchanged.
    static std::string expand (const std::string& compact)
    {
        const auto pos = compact.find (" x250");
        if (pos == std::string::npos)
            return compact;
        const std::string one = compact.substr (0, pos);
        std::string out;
        // The space goes before each value but the first, so there is none at the end; the
        // comparison is exact and a trailing space would fail it.
        for (int i = 0; i < 250; ++i)
            out += (i == 0 ? "" : " ") + one;
        return out;
    }

    // Set in SetUp; null only until then.
    t_orvelverb_control* x = nullptr;
};
} // namespace

// Finds useopengl in the full attribute list and compares the names that follow it with the table,
// one by one. Attributes registered after the last row are not looked at, so adding one there
// passes, while inserting one between the rows shifts all later positions and fails.
TEST_F (ControlViewerAttributes, RegisteredInOrderAfterTheRenderingOptions)
{
    const std::vector<std::string> all = attributeNames (ob());

    size_t start = 0;
    while (start < all.size() && all[start] != "useopengl")
        ++start;
    // When useopengl is missing the search stops at the end of the list. This assertion ends the
    // test there, before the index is used.
    ASSERT_LT (start, all.size());
    ++start;
    // Guards all[start + k] in the loop: with fewer names than rows it would read past the end.
    ASSERT_GE (all.size(), start + kViewer.size());
    for (size_t k = 0; k < kViewer.size(); ++k)
        EXPECT_EQ (all[start + k], kViewer[k].name) << "position " << k;
}

// Goes through the table row by row and reads every property back as text, then checks what text
// cannot show, the atom types, and last the enum lists and descriptions that the table leaves out.
TEST_F (ControlViewerAttributes, TypeFlagsAndProperties)
{
    for (const Expected& e : kViewer)
    {
        SCOPED_TRACE (e.name);
        MaxAttribute attr (ob(), e.name);
        // Fatal, because the type and flags are read through attr on the next lines.
        ASSERT_FALSE (attr.IsNull());
        EXPECT_STREQ (attr.GetType()->s_name, e.type);
        // An exact comparison: an additional flag on any attribute fails as well as a missing
        // deferral.
        EXPECT_EQ (attr.GetFlags(), ATTR_SET_DEFER_LOW);
        EXPECT_EQ (property (e.name, "label"), e.label);
        EXPECT_EQ (property (e.name, "category"), "viewer");
        EXPECT_EQ (property (e.name, "style"), *e.style ? e.style : "<none>");
        EXPECT_EQ (property (e.name, "units"), *e.units ? e.units : "<none>");
        EXPECT_EQ (property (e.name, "default"), *e.defaultText ? expand (e.defaultText) : "<none>");
        EXPECT_EQ (property (e.name, "minvalue"), *e.minimum ? e.minimum : "<none>");
        EXPECT_EQ (property (e.name, "maxvalue"), *e.maximum ? e.maximum : "<none>");
        EXPECT_EQ (property (e.name, "description") != "<none>", e.described);
        EXPECT_EQ (property (e.name, "order"), "<none>");
        // Only radius carries dontreset, which is why the reset test at the end expects it to keep
        // its values. The name is wrapped in std::string so that the characters are compared and
        // not two pointers.
        EXPECT_EQ (property (e.name, "dontreset"), std::string (e.name) == "radius" ? "1" : "<none>");
    }

    // Property types: the default texts are parsed with the attribute's own type.
    auto firstAtomType = [this] (const char* attribute, const char* name) {
        // Text hides the type: the float default of zoom and the long default of showsources both
        // print as "1". This lambda therefore returns the type of the first atom instead.
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof (object_attr_get (ob(), gensym (attribute)), gensym (name), &ac, &av);
        // Read before the atoms are freed. With no atoms the result is -1, which differs from the
        // types expected below, so a missing property fails.
        const long type = ac > 0 ? av[0].a_type : -1;
        sysmem_freeptr (av);
        return type;
    };
    EXPECT_EQ (firstAtomType ("numanchors", "default"), A_LONG);
    EXPECT_EQ (firstAtomType ("numanchors", "maxvalue"), A_LONG);
    EXPECT_EQ (firstAtomType ("zoom", "default"), A_FLOAT);
    // Atoms have a single floating-point type, so a float64 attribute also gives A_FLOAT.
    EXPECT_EQ (firstAtomType ("backgroundcolor", "default"), A_FLOAT);
    EXPECT_EQ (firstAtomType ("orientationmode", "default"), A_SYM);

    EXPECT_EQ (property ("format", "enumvals"), "aed xyz xy ae ade az ad vort3 wfs");
    EXPECT_EQ (property ("viewpoint", "enumvals"), "top front");
    EXPECT_EQ (property ("backgroundimagequality", "enumvals"), "low medium high");
    EXPECT_EQ (property ("gridmode", "enumvals"), "none circular square");
    // An on/off attribute has its style but no list of values.
    EXPECT_EQ (property ("showsources", "enumvals"), "<none>");
    EXPECT_EQ (property ("showspeakershull", "description"),
               "enables/disables speakers convex hull display (may be CPU intensive)");
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // that the description starts with this text; the rest of it is not compared.
    EXPECT_EQ (property ("format", "description").rfind ("The <m> format </m> attribute represents", 0), 0u);
    EXPECT_EQ (property ("speakerspositions", "description").rfind ("The <m> speakerspositions </m> attribute", 0), 0u);
    EXPECT_EQ (property ("name", "description"), "sets a source alias (for display only)");
}

// Sets values outside the range, lets the deferred setters run and reads back the nearest limit.
// All cases share one object and run in order, so the second zoom case starts from the 0.11 left
// by the first.
TEST_F (ControlViewerAttributes, ClipsAfterTheDeferredSet)
{
    struct Case
    {
        const char* attribute;
        const char* given;
        const char* read;
    };
    // Apart from zoom, each limit reached here is also the minvalue or maxvalue of its table row,
    // such as 8192 for numanchors. The zoom row has no range texts, so its limits are seen only
    // here: 0.05 becomes 0.1 at the attribute and 0.11 in the view.
    const std::vector<Case> cases = {
        { "numanchors", "9000", "8192" }, { "gridlines", "-3", "0" },     { "numareas", "60", "50" },
        // the attribute clips zoom to 0.1..1000, then the field takes what
        // the plane view kept (its own range is 0.11..100)
        { "zoom", "0.05", "0.11" },       { "zoom", "1000", "100" },      { "globalproportion", "0.5", "0.2" },
        { "numangulardivisions", "400", "360" }, { "backgroundimageopacity", "-1", "0" },
    };
    for (const Case& c : cases)
    {
        set (c.attribute, c.given);
        // Needed inside the loop: before this the setter has not run and the read below would give
        // the previous value.
        maxhost::runUntilIdle();
        EXPECT_EQ (value (c.attribute), c.read) << c.attribute << " " << c.given;
    }
}

TEST_F (ControlViewerAttributes, SettersRunFromTheLowQueue)
{
    // The value 5 also shows that the setter stores an on/off value: once it has run, 5 reads back
    // as 1.
    set ("showfps", "5");
    // Reading before the host runs is the point of the test. A setter called directly from
    // object_attr_setvalueof would already show the new value here.
    EXPECT_EQ (value ("showfps"), "0");
    maxhost::runUntilIdle();
    EXPECT_EQ (value ("showfps"), "1");

    set ("numareas", "7");
    EXPECT_EQ (value ("numareas"), "0");
    maxhost::runUntilIdle();
    EXPECT_EQ (value ("numareas"), "7");

    // display and defer always read 1
    set ("display", "0");
    set ("defer", "0");
    maxhost::runUntilIdle();
    EXPECT_EQ (value ("display"), "1");
    EXPECT_EQ (value ("defer"), "1");
}

TEST_F (ControlViewerAttributes, PerSourceArraysReadTheCounts)
{
    // Each of these is read with one atom per source. Those with a default have 250 values in it,
    // but the count follows numsources and gives 3; name has no default and still gives 3.
    for (const char* name : { "yaw", "aperture", "radius", "sourceslevels", "orientationmode", "name" })
    {
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ (object_attr_getvalueof (ob(), gensym (name), &ac, &av), MAX_ERR_NONE) << name;
        EXPECT_EQ (ac, 3) << name;
        sysmem_freeptr (av);
    }
    // The speaker array follows numspeakers instead, hence five values.
    EXPECT_EQ (value ("speakerslevels"), "-60 -60 -60 -60 -60");
    EXPECT_EQ (value ("orientationmode"), "yawconstraint yawconstraint yawconstraint");
    // The table gives sourcecolor no default to compare with, so only the presence of a value is
    // checked.
    EXPECT_EQ (value ("sourcecolor").empty(), false);

    // a longer list than the sources keeps the count; a shorter one changes nothing
    set ("orientationmode", "a b c d e");
    // Two values for three sources: the whole list is ignored, and the first two sources do not
    // take -10 and -20.
    set ("sourceslevels", "-10 -20");
    // Six values for five speakers: the first five are taken and -6 is dropped.
    set ("speakerslevels", "-1 -2 -3 -4 -5 -6");
    maxhost::runUntilIdle();
    // The counts are read from the record itself, to show that a list of the wrong length neither
    // grows nor shrinks them.
    EXPECT_EQ (x->numsources, 3);
    EXPECT_EQ (x->numspeakers, 5);
    EXPECT_EQ (value ("orientationmode"), "a b c");
    EXPECT_EQ (value ("sourceslevels"), "-60 -60 -60");
    EXPECT_EQ (value ("speakerslevels"), "-1 -2 -3 -4 -5");
    // Four values for three sources are enough, so this time the levels do change, and the fourth
    // is dropped.
    set ("sourceslevels", "-10 -20 -30 -40");
    maxhost::runUntilIdle();
    EXPECT_EQ (value ("sourceslevels"), "-10 -20 -30");
    EXPECT_EQ (value ("numsources"), "3");
}

// Every long viewer attribute set to 0 and then to 1 while all the others
// hold the opposite value reads back exactly, and so do its neighbours; the
// record's 64-bit field holds exactly the value even when its upper half was
// set before: no setter writes wider or narrower than the field.
TEST_F (ControlViewerAttributes, LongFieldsKeepToTheirWidth)
{
    // Pairs each attribute with the address of its field in the record, so that the test can write
    // and read the field without going through the attribute. A pair with the wrong flag index
    // would make the raw check fail.
    const std::vector<std::pair<const char*, t_atom_long*>> fields = {
        { "autozoom", &x->flags[kFlagAutoZoom] },
        { "showsources", &x->flags[kFlagShowSources] },
        { "showlistener", &x->flags[kFlagShowListener] },
        { "showsourceslabel", &x->flags[kFlagShowSourcesLabel] },
        { "showradius", &x->flags[kFlagShowRadius] },
        { "showspeakers", &x->flags[kFlagShowSpeakers] },
        { "showspeakerslabel", &x->flags[kFlagShowSpeakersLabel] },
        { "showspeakersradius", &x->flags[kFlagShowSpeakersRadius] },
        { "showspeakersprojection", &x->flags[kFlagShowSpeakersProjection] },
        { "showareas", &x->flags[kFlagShowAreas] },
        { "showanchors", &x->flags[kFlagShowAnchors] },
        { "showanchorslabel", &x->flags[kFlagShowAnchorsLabel] },
        { "areasmonitoring", &x->flags[kFlagAreasMonitoring] },
        { "showspeakerstriangulation", &x->flags[kFlagShowSpeakersTriangulation] },
        { "showaperture", &x->flags[kFlagShowAperture] },
        { "showbackgroundimage", &x->flags[kFlagShowBackgroundImage] },
        { "showshoebox", &x->flags[kFlagShowShoebox] },
        { "showspeakershull", &x->flags[kFlagShowSpeakersHull] },
        { "circularconstraint", &x->flags[kFlagCircularConstraint] },
        { "radiusconstraint", &x->flags[kFlagRadiusConstraint] },
        { "sourceseditable", &x->flags[kFlagSourcesEditable] },
        { "speakerseditable", &x->flags[kFlagSpeakersEditable] },
        { "listenereditable", &x->flags[kFlagListenerEditable] },
        { "showangulardivisions", &x->flags[kFlagShowAngularDivisions] },
        { "numangulardivisions", &x->numangulardivisions },
        { "numareas", &x->numareas },
        { "numanchors", &x->numanchors },
        { "dashedgrid", &x->dashedgrid },
        { "gridlines", &x->gridlines },
        { "showviewer", &x->flags[kFlagShowViewer] },
        { "showlegend", &x->flags[kFlagShowLegend] },
        { "showspeakerslevels", &x->flags[kFlagShowSpeakersLevels] },
        { "showsourceslevels", &x->flags[kFlagShowSourcesLevels] },
        { "zoomlock", &x->flags[kFlagZoomLock] },
        { "rightclicklock", &x->flags[kFlagRightClickLock] },
    };
    // Counts the long rows of the table so that the list above cannot fall behind: a long
    // attribute added to the table but not to the list fails the assertion below. Now 35 pairs and
    // 3 exceptions make 38.
    size_t longs = 0;
    for (const Expected& e : kViewer)
        longs += std::string (e.type) == "long" ? 1 : 0;
    // display and defer always read 1; showheadphones is checked on its own
    // below, since the view ties the loudspeakers' visibility to it
    ASSERT_EQ (fields.size() + 3, longs);

    // Each field is the target twice, once for 0 and once for 1. Both values lie within the range
    // of the numeric fields too, such as gridlines with 0 to 100, so no clip alters them.
    for (const auto& [target, field] : fields)
        for (const int v : { 0, 1 })
        {
            // Includes the target, which must also start from the opposite value for its own set
            // to be visible.
            for (const auto& other : fields)
                set (other.first, std::to_string (1 - v));
            // The queued sets must finish before the field is written directly below; one still
            // waiting for the target would overwrite the marked upper half and the width check
            // would prove nothing.
            maxhost::runUntilIdle();
            *field = static_cast<t_atom_long> (0x7fff000000000000LL) + (1 - v);
            set (target, std::to_string (v));
            maxhost::runUntilIdle();
            // Reads all 64 bits. For v = 0 the field held 0x7fff000000000001; a setter writing
            // only the lower 32 bits would leave 0x7fff000000000000, which is not 0.
            EXPECT_EQ (*field, v) << target;
            // A write wider than its field would spill into a neighbour, so all the others are
            // read again. Comparing first with target compares pointers, which works because
            // target refers to an element of this same list.
            for (const auto& other : fields)
                EXPECT_EQ (value (other.first), std::to_string (other.first == target ? v : 1 - v))
                    << other.first << " after " << target << " " << v;
            // These two are not in the list, but are read here because a stray write could reach
            // them as well.
            EXPECT_EQ (value ("display"), "1");
            EXPECT_EQ (value ("defer"), "1");
            EXPECT_EQ (value ("numsources"), "3");
        }

    // showheadphones between its neighbours in the record
    for (const int v : { 0, 1 })
    {
        // The two neighbours get the opposite value, so a spill from showheadphones in either
        // direction would change one of them.
        set ("showareas", std::to_string (1 - v));
        set ("areasmonitoring", std::to_string (1 - v));
        set ("showheadphones", std::to_string (v));
        maxhost::runUntilIdle();
        // Checked in the record and then through the attribute, so that a setter and a getter
        // sharing the same mistake cannot hide it.
        EXPECT_EQ (x->flags[kFlagShowHeadphones], v);
        EXPECT_EQ (value ("showheadphones"), std::to_string (v));
        EXPECT_EQ (value ("showareas"), std::to_string (1 - v));
        EXPECT_EQ (value ("areasmonitoring"), std::to_string (1 - v));
    }
}

// The shared reset to the defaults: every viewer attribute with a default
// text goes back to it (per-source arrays over the current count, which
// stays), radius is spared, and those without a default keep their values.
TEST_F (ControlViewerAttributes, ResetToDefaultsKeepsCountsAndSparesRadius)
{
    // Each value differs from the attribute's default where it has one, so a reset that did
    // nothing would be noticed: showsources goes to 0 because its default is 1. The arrays get
    // exactly three values, since a shorter list would be ignored.
    const std::vector<std::pair<const char*, const char*>> changes = {
        { "zoom", "3" },          { "viewpoint", "front" },     { "gridlines", "9" },
        { "showsources", "0" },   { "backgroundcolor", "0 0 0 0.5" }, { "orientationmode", "free free free" },
        { "yaw", "10 20 30" },    { "radius", "2 3 4" },        { "sourceslevels", "0 0 0" },
        { "name", "a b c" },      { "listenerposition", "1 2 3" },
    };
    for (const auto& [name, values] : changes)
        set (name, values);
    // The changes have to land before the reset; otherwise the test would not show that the reset
    // replaced them.
    maxhost::runUntilIdle();
    // Goes through every row, including radius and those without a default, so leaving these alone
    // is up to ResetAttributeToDefault and not to this loop.
    for (const Expected& e : kViewer)
        ResetAttributeToDefault (ob(), e.name, false, false);
    // The attributes are set through the low queue, so the defaults are read only after it has
    // run.
    maxhost::runUntilIdle();

    // The array defaults hold 250 values; applying them must not raise the counts to 250.
    EXPECT_EQ (value ("numsources"), "3");
    EXPECT_EQ (value ("numspeakers"), "5");
    EXPECT_EQ (value ("zoom"), "1");
    EXPECT_EQ (value ("viewpoint"), "top");
    EXPECT_EQ (value ("gridlines"), "5");
    EXPECT_EQ (value ("showsources"), "1");
    EXPECT_EQ (value ("backgroundcolor"), "0.7 0.7 0.7 1");
    EXPECT_EQ (value ("orientationmode"), "yawconstraint yawconstraint yawconstraint");
    // Of the 250 zeros in the default, three are read back, one for each source.
    EXPECT_EQ (value ("yaw"), "0 0 0");
    EXPECT_EQ (value ("sourceslevels"), "-60 -60 -60");
    EXPECT_EQ (value ("listenerposition"), "0 0 0");
    // Its default is 1 for each source, so 2 3 4 shows both that the change landed and that the
    // reset passed it over.
    EXPECT_EQ (value ("radius"), "2 3 4");
    // Kept for another reason than radius: name has no default text to go back to.
    EXPECT_EQ (value ("name"), "a b c");
}
