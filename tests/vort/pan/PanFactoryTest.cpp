// Tests of the panner factory and the name dictionaries (space/pan/PanFactory.cpp).

#include "space/geometry/Layouts.h"
#include "space/pan/AngularPanning.h"
#include "space/pan/DbapPanning2D.h"
#include "space/pan/DbapPanning3D.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/SPCAmplitudePanning.h"
#include "space/pan/StereoABPanning.h"
#include "space/pan/StereoMSPanning.h"
#include "space/pan/StereoPanLaw.h"
#include "space/pan/StereoXYPanning.h"
#include "space/pan/SubwoofersPanning.h"
#include "space/pan/SurroundPanning.h"
#include "space/pan/VDbapPanning.h"
#include "space/pan/VbapPanning.h"
#include "space/pan/VbipPanning.h"
#include "space/pan/DiffusePanning.h"
#include "space/pan/NullPanning.h"
#include "space/pan/Pan.h"
#include "space/pan/Vbap2DPanning.h"
#include "space/pan/Vbip2DPanning.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

/** Every accepted name with the value it stands for, typed in from the
    naming table (the written name is the first of each value). */
struct NameRow { const char* name; int value; };
// The values are plain numbers and not enumerators, so a reordered enumeration fails here. A name
// without a dimension is not uniform: "vbap", "vbip", "hoa" and "nfchoa" mean the 3D kind, but
// "dbap" shares its value with "dbap2d".
const NameRow typeRows[] = {
    { "binaural", 0 }, { "xy", 1 }, { "stereo xy", 1 }, { "ms", 2 }, { "stereo ms", 2 }, { "m/s", 2 },
    { "ab", 3 }, { "ortf", 3 }, { "stereo ab", 3 }, { "stereopan", 4 }, { "panlaw", 4 }, { "deltai", 4 },
    { "surround", 5 }, { "panr", 6 }, { "angular", 7 }, { "vbap2d", 8 }, { "vbap-2d", 8 },
    { "vbip2d", 9 }, { "vbip-2d", 9 }, { "vbap", 10 }, { "vbap3d", 10 }, { "vbap-3D", 10 },
    { "vbip", 11 }, { "vbip3d", 11 }, { "vbip-3d", 11 }, { "dbap", 12 }, { "dbap2d", 12 }, { "dbap3d", 13 },
    { "bformat", 14 }, { "b-format", 14 }, { "format-b", 14 }, { "hoa2d", 15 }, { "hoa-2d", 15 },
    { "hoa3d", 16 }, { "hoa-3d", 16 }, { "hoa", 16 }, { "ambisonic", 16 }, { "vdbap", 17 },
    { "nfchoa2d", 18 }, { "nfchoa-2d", 18 }, { "nfchoa3d", 19 }, { "nfchoa", 19 }, { "nfc-hoa", 19 },
    { "nfchoa3D", 19 }, { "spcap", 20 }, { "knn", 21 }, { "nearestneighbors", 21 }, { "subwoofers", 22 },
    { "subwoofer", 22 }, { "lfe", 22 }, { "aep2d", 23 }, { "aep-2d", 23 }, { "aep3d", 24 }, { "aep-3d", 24 },
};
// Indexed by the enumeration value, so the order matters. It ends at 24, as value 25 is null,
// which no row above uses.
const char* const writtenTypes[] = { "binaural", "xy", "ms", "ab", "stereopan", "surround", "panr", "angular",
                                     "vbap2d", "vbip2d", "vbap", "vbip", "dbap", "dbap3d", "bformat", "hoa2d",
                                     "hoa3d", "vdbap", "nfchoa2d", "nfchoa3d", "spcap", "knn", "subwoofers",
                                     "aep2d", "aep3d" };
const NameRow subTypeRows[] = {
    { "direct", 0 }, { "early", 1 }, { "diffuse", 2 }, { "nearfield", 3 }, { "sphericalheadmodel", 4 },
    { "snowmanmodel", 5 }, { "snowman", 5 }, { "continuous", 6 },
};
// Also indexed by value; it has one entry fewer than the rows above because "snowman" is a second
// name for value 5.
const char* const writtenSubTypes[] = { "direct", "early", "diffuse", "nearfield", "sphericalheadmodel",
                                        "snowmanmodel", "continuous" };

// Changes ASCII letters alone and does not depend on the locale; digits, spaces, hyphens and
// slashes stay as they are.
std::string upper (std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char> (c - 'a' + 'A');
    return s;
}

// Raises the letters at even positions, so "vbap2d" becomes "VbAp2d". Mixed spellings catch a
// lookup that handles just the all-lower and all-upper forms.
std::string alternating (std::string s)
{
    for (std::size_t k = 0; k < s.size(); k += 2)
        if (s[k] >= 'a' && s[k] <= 'z')
            s[k] = static_cast<char> (s[k] - 'a' + 'A');
    return s;
}

TEST (PanFactory, EveryTypeNameConvertsInAnyCase)
{
    for (const auto& row : typeRows)
        for (const std::string& spelling : { std::string (row.name), upper (row.name), alternating (row.name) })
        {
            const Pan::Type t = Pan::typeFromString (spelling);
            EXPECT_EQ (static_cast<int> (t), row.value) << spelling;
            // Writing a type gives its first name and not the one that was read: "ORTF" becomes
            // value 3 and comes back as "ab".
            EXPECT_EQ (Pan::typeToString (t), writtenTypes[row.value]) << spelling;
        }
    // Checks that the written names can be read back, which a saved name depends on.
    for (int v = 0; v <= 24; ++v)
        EXPECT_EQ (static_cast<int> (Pan::typeFromString (writtenTypes[v])), v);
}

TEST (PanFactory, EverySubTypeNameConvertsInAnyCase)
{
    for (const auto& row : subTypeRows)
        for (const std::string& spelling : { std::string (row.name), upper (row.name), alternating (row.name) })
        {
            const Pan::SubType s = Pan::subTypeFromString (spelling);
            EXPECT_EQ (static_cast<int> (s), row.value) << spelling;
            EXPECT_EQ (Pan::subTypeToString (s), writtenSubTypes[row.value]) << spelling;
        }
}

TEST (PanFactory, UnknownNamesFallBack)
{
    // Near misses of accepted names: a space in place of the hyphen, a trailing space, a hyphen in
    // place of the space. Apart from case the text must match exactly; nothing is trimmed.
    for (const char* name : { "vbap 2d", "", "null", "vbap2d ", "hoa4d", "stereo-xy" })
        EXPECT_EQ (Pan::typeFromString (name), Pan::null) << name;
    // Subtypes fall back to direct and not to a null value, so an unknown subtype name still
    // selects a usable subtype. "binaural" shows that type names are not accepted here.
    for (const char* name : { "", "null", "diffuse ", "snow", "binaural" })
        EXPECT_EQ (Pan::subTypeFromString (name), Pan::direct) << name;
    // In the other direction a value outside the table is written as "null" for types and subtypes
    // alike. For subtypes, reading that text back gives direct.
    EXPECT_EQ (Pan::typeToString (static_cast<Pan::Type> (25)), "null");
    EXPECT_EQ (Pan::typeToString (static_cast<Pan::Type> (-1)), "null");
    EXPECT_EQ (Pan::subTypeToString (static_cast<Pan::SubType> (7)), "null");
}

//==============================================================================

const char* kindName (const Pan* p)
{
    // The first match wins, and a dynamic_cast also succeeds for derived classes. A panner that
    // derives from another one listed here must therefore be tested before its base. A kind that
    // is not listed, such as the one built for binaural, ends as "other".
    if (dynamic_cast<const NullPanning*> (p)) return "NullPanning";
    if (dynamic_cast<const DiffusePanning*> (p)) return "DiffusePanning";
    if (dynamic_cast<const AngularPanning*> (p)) return "AngularPanning";
    if (dynamic_cast<const Vbap2DPanning*> (p)) return "Vbap2DPanning";
    if (dynamic_cast<const Vbip2DPanning*> (p)) return "Vbip2DPanning";
    if (dynamic_cast<const VbapPanning*> (p)) return "VbapPanning";
    if (dynamic_cast<const VbipPanning*> (p)) return "VbipPanning";
    if (dynamic_cast<const DbapPanning2D*> (p)) return "DbapPanning2D";
    if (dynamic_cast<const DbapPanning3D*> (p)) return "DbapPanning3D";
    if (dynamic_cast<const VDbapPanning*> (p)) return "VDbapPanning";
    if (dynamic_cast<const SPCAmplitudePanning*> (p)) return "SPCAmplitudePanning";
    if (dynamic_cast<const KnnPanning*> (p)) return "KnnPanning";
    if (dynamic_cast<const StereoXYPanning*> (p)) return "StereoXYPanning";
    if (dynamic_cast<const StereoMSPanning*> (p)) return "StereoMSPanning";
    if (dynamic_cast<const StereoABPanning*> (p)) return "StereoABPanning";
    if (dynamic_cast<const StereoPanLaw*> (p)) return "StereoPanLaw";
    if (dynamic_cast<const SurroundPanning*> (p)) return "SurroundPanning";
    if (dynamic_cast<const RecursivePanning*> (p)) return "RecursivePanning";
    if (dynamic_cast<const SubwoofersPanning*> (p)) return "SubwoofersPanning";
    return "other";
}

// One request to the factory and what must come back. The type and subtype names are those of the
// panner that was built, so they differ from the request when the factory falls back.
struct Case
{
    const char* name;
    unsigned numInputs, numOutputs;
    // Plain integers, so that rows can ask for values outside the enumerations, such as type 26 or
    // -1 and subtype 9.
    int type, subType;
    const char* expectedClass;
    const char* typeName;
    const char* subTypeName;
};

class PanFactoryCases : public ::testing::TestWithParam<Case> {};

TEST_P (PanFactoryCases, BuildsTheClassAndRecordsTheRequest)
{
    const Case& c = GetParam();
    // The factory returns a raw pointer that the caller owns; the unique_ptr releases it at the
    // end of the test.
    std::unique_ptr<Pan> p (Pan::createPanner (c.numInputs, c.numOutputs, static_cast<Pan::Type> (c.type),
                                               static_cast<Pan::SubType> (c.subType)));
    // A request that cannot be met gives a NullPanning and not a null pointer. ASSERT stops here
    // because the lines below use the pointer.
    ASSERT_NE (p, nullptr);
    EXPECT_STREQ (kindName (p.get()), c.expectedClass);
    // The fallback does not keep the request: vbap with two outputs reports "null" and "direct",
    // and type -1 with early also reports "direct". An unknown subtype on a supported kind is
    // kept, so subtype 9 is written as "null".
    EXPECT_EQ (p->getTypeName(), c.typeName);
    EXPECT_EQ (p->getSubTypeName(), c.subTypeName);
    // The channel counts are kept even by the fallback, so a caller can connect the same buffers
    // whichever class it received.
    EXPECT_EQ (p->getNumInputs(), c.numInputs);
    EXPECT_EQ (p->getNumOutputs(), c.numOutputs);
}

// Kinds without a panner yet answer as their failing count test would.
const Case cases[] = {
    // built kinds and their count boundaries
    { "angular_1x0", 1, 0, Pan::angular, Pan::direct, "AngularPanning", "angular", "direct" },
    { "angular_1x1", 1, 1, Pan::angular, Pan::direct, "AngularPanning", "angular", "direct" },
    { "angular_early", 2, 5, Pan::angular, Pan::early, "AngularPanning", "angular", "early" },
    { "angular_continuous", 2, 5, Pan::angular, Pan::continuous, "AngularPanning", "angular", "continuous" },
    { "vbap2d_1x1", 1, 1, Pan::vbap2d, Pan::direct, "NullPanning", "null", "direct" },
    { "vbap2d_1x2", 1, 2, Pan::vbap2d, Pan::direct, "Vbap2DPanning", "vbap2d", "direct" },
    { "vbap2d_nearfield", 3, 6, Pan::vbap2d, Pan::nearfield, "Vbap2DPanning", "vbap2d", "nearfield" },
    { "vbip2d_1x1", 1, 1, Pan::vbip2d, Pan::direct, "NullPanning", "null", "direct" },
    { "vbip2d_1x2", 1, 2, Pan::vbip2d, Pan::early, "Vbip2DPanning", "vbip2d", "early" },
    { "vbap_1x2", 1, 2, Pan::vbap, Pan::direct, "NullPanning", "null", "direct" },
    { "vbap_1x3", 1, 3, Pan::vbap, Pan::direct, "VbapPanning", "vbap", "direct" },
    { "vbap_early", 1, 8, Pan::vbap, Pan::early, "VbapPanning", "vbap", "early" },
    { "vbip_2x2", 2, 2, Pan::vbip, Pan::direct, "NullPanning", "null", "direct" },
    { "vbip_2x3", 2, 3, Pan::vbip, Pan::direct, "VbipPanning", "vbip", "direct" },
    { "dbap_1x0", 1, 0, Pan::dbap, Pan::direct, "NullPanning", "null", "direct" },
    { "dbap_1x1", 1, 1, Pan::dbap, Pan::direct, "DbapPanning2D", "dbap", "direct" },
    { "dbap3d_1x0", 1, 0, Pan::dbap3d, Pan::direct, "NullPanning", "null", "direct" },
    { "dbap3d_1x1", 1, 1, Pan::dbap3d, Pan::direct, "DbapPanning3D", "dbap3d", "direct" },
    { "dbap3d_4", 1, 4, Pan::dbap3d, Pan::direct, "DbapPanning3D", "dbap3d", "direct" },
    { "vdbap_1x2", 1, 2, Pan::vdbap, Pan::direct, "NullPanning", "null", "direct" },
    { "vdbap_1x3", 1, 3, Pan::vdbap, Pan::early, "VDbapPanning", "vdbap", "early" },
    { "spcap_1x0", 1, 0, Pan::spcap, Pan::direct, "NullPanning", "null", "direct" },
    { "spcap_1x1", 1, 1, Pan::spcap, Pan::direct, "SPCAmplitudePanning", "spcap", "direct" },
    { "knn_1x0", 1, 0, Pan::knn, Pan::direct, "NullPanning", "null", "direct" },
    { "knn_3x1", 3, 1, Pan::knn, Pan::direct, "KnnPanning", "knn", "direct" },
    { "xy_1x1", 1, 1, Pan::xy, Pan::direct, "NullPanning", "null", "direct" },
    { "xy_1x2", 1, 2, Pan::xy, Pan::direct, "StereoXYPanning", "xy", "direct" },
    { "xy_1x3", 1, 3, Pan::xy, Pan::direct, "NullPanning", "null", "direct" },
    { "ms_1x2", 1, 2, Pan::ms, Pan::early, "StereoMSPanning", "ms", "early" },
    { "ms_1x3", 1, 3, Pan::ms, Pan::direct, "NullPanning", "null", "direct" },
    { "ab_2x1", 2, 1, Pan::ab, Pan::direct, "NullPanning", "null", "direct" },
    { "ab_2x2", 2, 2, Pan::ab, Pan::direct, "StereoABPanning", "ab", "direct" },
    { "stereopan_2", 1, 2, Pan::stereopan, Pan::direct, "StereoPanLaw", "stereopan", "direct" },
    { "stereopan_3", 1, 3, Pan::stereopan, Pan::direct, "NullPanning", "null", "direct" },
    { "surround_1x2", 1, 2, Pan::surround, Pan::direct, "NullPanning", "null", "direct" },
    { "surround_1x3", 1, 3, Pan::surround, Pan::direct, "SurroundPanning", "surround", "direct" },
    { "surround_1x4", 1, 4, Pan::surround, Pan::direct, "SurroundPanning", "surround", "direct" },
    { "surround_1x5", 1, 5, Pan::surround, Pan::direct, "NullPanning", "null", "direct" },
    { "panr_1x3", 1, 3, Pan::panr, Pan::direct, "NullPanning", "null", "direct" },
    { "panr_1x4", 1, 4, Pan::panr, Pan::direct, "RecursivePanning", "panr", "direct" },
    { "panr_1x8", 1, 8, Pan::panr, Pan::direct, "RecursivePanning", "panr", "direct" },
    { "panr_1x9", 1, 9, Pan::panr, Pan::direct, "NullPanning", "null", "direct" },
    { "panr_1x11", 1, 11, Pan::panr, Pan::direct, "NullPanning", "null", "direct" },
    { "panr_1x12", 1, 12, Pan::panr, Pan::direct, "RecursivePanning", "panr", "direct" },
    { "panr_1x13", 1, 13, Pan::panr, Pan::direct, "NullPanning", "null", "direct" },
    { "subwoofers_1x0", 1, 0, Pan::subwoofers, Pan::direct, "NullPanning", "null", "direct" },
    { "subwoofers_1x1", 1, 1, Pan::subwoofers, Pan::direct, "SubwoofersPanning", "subwoofers", "direct" },
    { "subwoofers_2x3", 2, 3, Pan::subwoofers, Pan::early, "SubwoofersPanning", "subwoofers", "early" },
    // diffuse rows
    { "angular_diffuse", 8, 4, Pan::angular, Pan::diffuse, "DiffusePanning", "angular", "diffuse" },
    { "vbap2d_diffuse_1", 8, 1, Pan::vbap2d, Pan::diffuse, "DiffusePanning", "vbap2d", "diffuse" },
    { "hoa2d_diffuse_6", 4, 6, Pan::hoa2d, Pan::diffuse, "DiffusePanning", "hoa2d", "diffuse" },
    { "nfchoa3d_diffuse_8", 4, 8, Pan::nfchoa3d, Pan::diffuse, "DiffusePanning", "nfchoa3d", "diffuse" },
    { "null_diffuse", 4, 4, Pan::null, Pan::diffuse, "DiffusePanning", "null", "diffuse" },
    { "binaural_diffuse_1", 1, 2, Pan::binaural, Pan::diffuse, "NullPanning", "null", "direct" },
    { "binaural_diffuse_2", 2, 2, Pan::binaural, Pan::diffuse, "other", "binaural", "diffuse" },
    // binaural rows
    { "binaural_direct", 1, 2, Pan::binaural, Pan::direct, "other", "binaural", "direct" },
    { "binaural_snowman", 1, 2, Pan::binaural, Pan::snowmanmodel, "other", "binaural", "snowmanmodel" },
    // values outside the table
    { "null_direct", 2, 2, Pan::null, Pan::direct, "NullPanning", "null", "direct" },
    { "type_26", 2, 2, 26, Pan::direct, "NullPanning", "null", "direct" },
    { "type_minus_1", 2, 2, -1, Pan::early, "NullPanning", "null", "direct" },
    { "subtype_9", 2, 3, Pan::angular, 9, "AngularPanning", "angular", "null" },
};

// The diffuse rows follow a rule of their own: the type is recorded but does not select the class,
// and the count limits of the kind do not apply, so vbap2d with one output gives a DiffusePanning
// although the direct form needs two. Binaural is the exception: with one input it falls back to
// NullPanning, and with two it builds its own class.
INSTANTIATE_TEST_SUITE_P (PanFactory, PanFactoryCases, ::testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PanFactory, BuildsTheReverberatorsThreePanners)
{
    // Goes through both choices of type: angular for one and two loudspeakers, vbap2d from three
    // to eight. vbap2d would accept two as well, so the limit used here is the test's choice and
    // not that of the factory.
    for (unsigned speakers = 1; speakers <= 8; ++speakers)
    {
        // Adds the loudspeaker count to the messages of failures inside the loop, which would
        // otherwise look alike for the eight passes.
        SCOPED_TRACE ("loudspeakers " + std::to_string (speakers));
        const Pan::Type type = speakers <= 2 ? Pan::angular : Pan::vbap2d;
        ASSERT_TRUE (Pan::isNumberOfSpeakersSupported (type, speakers));
        // The three panners share type and outputs but differ in subtype and number of inputs: 3
        // direct, 2 early and 8 diffuse.
        std::unique_ptr<Pan> direct (Pan::createPanner (3, speakers, type, Pan::direct));
        std::unique_ptr<Pan> early (Pan::createPanner (2, speakers, type, Pan::early));
        std::unique_ptr<Pan> diffuse (Pan::createPanner (8, speakers, type, Pan::diffuse));
        const char* amplitude = speakers <= 2 ? "AngularPanning" : "Vbap2DPanning";
        EXPECT_STREQ (kindName (direct.get()), amplitude);
        EXPECT_STREQ (kindName (early.get()), amplitude);
        EXPECT_STREQ (kindName (diffuse.get()), "DiffusePanning");
        // Direct and early use the same class, so the recorded subtype is what tells them apart.
        EXPECT_EQ (early->getSubType(), Pan::early);
        // A DiffusePanning still reports the type that was asked for, angular or vbap2d.
        EXPECT_EQ (diffuse->getType(), type);
    }
}

//==============================================================================
struct CountCase { int type; unsigned n; bool supported; };

TEST (PanFactory, NumberOfSpeakersSupportedAtTheBoundaries)
{
    // The 2D ambisonic kinds need an odd count, 2 * N + 1 for order N: 1, 3, 5 and 81 pass, 2 and
    // 4 do not. The 3D kinds need a square, (N + 1) * (N + 1): 1, 4, 9 and 16 pass, 8 and 15 do
    // not. panr takes 4, 8 or 12 of the counts tried.
    const CountCase rows[] = {
        { Pan::panr, 3, false }, { Pan::panr, 4, true }, { Pan::panr, 8, true }, { Pan::panr, 9, false },
        { Pan::panr, 10, false }, { Pan::panr, 11, false }, { Pan::panr, 12, true }, { Pan::panr, 13, false },
        { Pan::hoa2d, 0, false }, { Pan::hoa2d, 1, true }, { Pan::hoa2d, 2, false }, { Pan::hoa2d, 3, true },
        { Pan::hoa2d, 5, true }, { Pan::nfchoa2d, 4, false }, { Pan::nfchoa2d, 81, true },
        { Pan::hoa3d, 0, false }, { Pan::hoa3d, 1, true }, { Pan::hoa3d, 4, true }, { Pan::hoa3d, 8, false },
        { Pan::hoa3d, 9, true }, { Pan::nfchoa3d, 16, true }, { Pan::nfchoa3d, 15, false },
        { Pan::binaural, 1, false }, { Pan::binaural, 2, true }, { Pan::xy, 3, false }, { Pan::stereopan, 2, true },
        { Pan::surround, 2, false }, { Pan::surround, 3, true }, { Pan::surround, 4, true },
        { Pan::bformat, 5, false }, { Pan::angular, 0, false }, { Pan::angular, 1, true },
        { Pan::subwoofers, 1, true }, { Pan::vbap2d, 1, false }, { Pan::vbap2d, 2, true },
        { Pan::vbip2d, 2, true }, { Pan::vbap, 2, false }, { Pan::vbap, 3, true }, { Pan::dbap, 1, false },
        { Pan::dbap3d, 2, false }, { Pan::dbap3d, 3, true }, { Pan::vdbap, 3, true }, { Pan::aep2d, 4, false },
        { Pan::aep3d, 5, true }, { Pan::null, 2, false }, { 26, 4, false }, { -1, 4, false },
    };
    // The answers are not the same as the limits in createPanner: dbap with one loudspeaker and
    // dbap3d with one are built by the factory but count as unsupported here, and so does angular
    // with none. A change to one of the two does not carry over to the other.
    for (const auto& r : rows)
        EXPECT_EQ (Pan::isNumberOfSpeakersSupported (static_cast<Pan::Type> (r.type), r.n), r.supported)
            << Pan::typeToString (static_cast<Pan::Type> (r.type)) << " with " << r.n;
}
} // namespace

namespace
{
using namespace Vort;

TEST (PanFactory, StereopanStartsWithLawTwo)
{
    // The type comes from a mixed-case second name, so the test covers the path from text to
    // panner.
    std::unique_ptr<Pan> p (Pan::createPanner (1, 2, Pan::typeFromString ("PanLaw"), Pan::direct));
    // A view into the panner that p owns; it must not be deleted or used after p is gone.
    auto* law = dynamic_cast<StereoPanLaw*> (p.get());
    ASSERT_NE (law, nullptr);
    // The law is checked as an enumerator and as text, so a change of either the starting law or
    // its written name is noticed.
    EXPECT_EQ (law->getLawType(), StereoPanLaw::sinCos3dB);
    EXPECT_EQ (StereoPanLaw::lawToString (law->getLawType()), "sin/cos -3 db");
}

TEST (PanFactory, Dbap3dStartsOnTheDefaultLayout)
{
    // One, four and nine loudspeakers; the smallest count shows that a layout is in place even
    // when there is a single output.
    for (unsigned n : { 1u, 4u, 9u })
    {
        std::unique_ptr<Pan> p (Pan::createPanner (1, n, Pan::dbap3d, Pan::direct));
        ASSERT_NE (dynamic_cast<DbapPanning3D*> (p.get()), nullptr);
        const olv::Point3Array expected = defaultLayout (n);
        // The comparison is exact, as the panner is expected to hold the very values of
        // defaultLayout and not recomputed ones.
        for (unsigned k = 0; k < n; ++k)
            EXPECT_EQ (p->getSpeakersPositions()[k], expected[k]) << n << " loudspeakers, " << k;
        // The source straight ahead already has its unit-power row.
        const auto& g = dynamic_cast<DbapPanning3D&> (*p).getTargetGains();
        // No source has been moved up to here, so the gains must stem from the construction of the
        // panner. The reference g is read while p is still alive.
        double power = 0;
        // The squares are summed in double so that the rounding of the sum does not add to that of
        // the float gains. Four equal gains of 0.5, for example, would give 4 * 0.25 = 1.
        for (unsigned k = 0; k < n; ++k)
            power += (double) g[k] * g[k];
        EXPECT_NEAR (power, 1.0, 1e-5) << n;
    }
}
} // namespace
