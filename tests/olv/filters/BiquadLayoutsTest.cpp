/*
 * Checks how second-order sections are written to and read from flat coefficient lists in three
 * layouts, and how the cascade that owns the sections manages them. Small cases with hand-computed
 * values fix the counts, the place of the gain and the treatment of zero coefficients. Others
 * resize, copy, move and clear a cascade, or fill it from an OSC message that must be taken whole
 * or refused without change. The last test sends random stable cascades through each layout and
 * compares frequency responses, because the single coefficients may change while the filter stays
 * the same.
 */
#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/support/ReferenceFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
using olv::BiquadCoefficients;
using Cascade = olv::Vector<BiquadCoefficients*>;
using Layout = BiquadCoefficients::Layout;

// The functions under test take the layout by pointer, so the constants need addresses of their
// own.
const Layout kSix = BiquadCoefficients::sixPerSection;
const Layout kGain = BiquadCoefficients::gainFirst;
const Layout kFive = BiquadCoefficients::fivePerSection;
// A value that matches none of the three layouts. It must lead to zero counts, empty lists and
// refused messages.
const Layout kUnknown = static_cast<Layout> (3);

// Expects six values in the order b0, b1, b2, a0, a1, a2 and does not check the number given. The
// comparison is tight enough that a value which came through float must be written as a float
// literal, such as -0.9f.
void expectSection (const BiquadCoefficients& s, std::initializer_list<double> v)
{
    const double* e = v.begin();
    EXPECT_DOUBLE_EQ (s.b0, e[0]);
    EXPECT_DOUBLE_EQ (s.b1, e[1]);
    EXPECT_DOUBLE_EQ (s.b2, e[2]);
    EXPECT_DOUBLE_EQ (s.a0, e[3]);
    EXPECT_DOUBLE_EQ (s.a1, e[4]);
    EXPECT_DOUBLE_EQ (s.a2, e[5]);
}

TEST (BiquadLayouts, SectionBasics)
{
    BiquadCoefficients s;
    expectSection (s, { 1, 0, 0, 1, 0, 0 });
    EXPECT_TRUE (s.isGain());
    // A section counts as a pure gain whatever b0 and a0 are. There is no tolerance on the others:
    // 1e-30 in a2 is enough to answer false.
    EXPECT_TRUE (BiquadCoefficients (2, 0, 0, 5, 0, 0).isGain());
    EXPECT_FALSE (BiquadCoefficients (2, 0, 0, 5, 0, 1e-30f).isGain());

    BiquadCoefficients n (2, 4, 6, 2, 1, 0);
    const BiquadCoefficients copy = n.normalized();
    expectSection (n, { 2, 4, 6, 2, 1, 0 }); // the source is unchanged
    expectSection (copy, { 1, 2, 3, 1, 0.5, 0 });
    n.normalize();
    expectSection (n, { 1, 2, 3, 1, 0.5, 0 });

    // With a0 = 0 there is nothing to divide by, so normalize leaves the section as it is.
    BiquadCoefficients zeroA0 (1, 2, 3, 0, 1, 1);
    zeroA0.normalize();
    expectSection (zeroA0, { 1, 2, 3, 0, 1, 1 });
}

struct CountCase
{
    const Layout* layout;
    unsigned count;
    bool valid;
};

TEST (BiquadLayouts, ValidCoefficientCounts)
{
    // Valid counts are 6n, 1 + 4n and 5n for at least one section. That makes 9 valid for
    // gainFirst, while a lone gain or an empty list is refused.
    const CountCase cases[] = {
        { &kSix, 6, true },    { &kSix, 12, true },   { &kSix, 7, false },  { &kSix, 0, false },
        { &kGain, 5, true },   { &kGain, 9, true },   { &kGain, 4, false }, { &kGain, 8, false },
        { &kGain, 1, false },  { &kFive, 5, true },   { &kFive, 10, true }, { &kFive, 1, false },
        { &kFive, 4, false },  { &kFive, 0, false },  { &kUnknown, 6, false }, { &kUnknown, 5, false },
        { nullptr, 6, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BiquadCoefficients::isValidCoefficientCount (c.count, c.layout), c.valid)
            << "layout " << (c.layout ? int (*c.layout) : -1) << " count " << c.count;

    EXPECT_EQ (BiquadCoefficients::getNumSections (9, &kGain), 2u);
    EXPECT_EQ (BiquadCoefficients::getNumSections (12, &kSix), 2u);
    EXPECT_EQ (BiquadCoefficients::getNumSections (10, &kFive), 2u);
    EXPECT_EQ (BiquadCoefficients::getNumSections (10, &kUnknown), 0u);
    // Zero sections need zero values even in the gainFirst layout, where the formula 1 + 4n would
    // give 1.
    for (const Layout* l : { &kSix, &kGain, &kFive, &kUnknown })
        EXPECT_EQ (BiquadCoefficients::getNumCoefficients (0, l), 0u);
    EXPECT_EQ (BiquadCoefficients::getNumCoefficients (2, &kGain), 9u);
    EXPECT_EQ (BiquadCoefficients::getNumCoefficients (2, &kSix), 12u);
    EXPECT_EQ (BiquadCoefficients::getNumCoefficients (3, &kFive), 15u);
    EXPECT_EQ (BiquadCoefficients::getNumCoefficients (3, &kUnknown), 0u);
}

TEST (BiquadLayouts, GainFirstRoundTrip)
{
    // The leading gain is multiplied into the numerator of the section: b1 = 2 * 0.5 = 1 and b2 =
    // 2 * 0.25 = 0.5. The layout has no a0, which becomes 1.
    const Cascade c (olv::Vector<float> { 2.0f, 0.5f, 0.25f, -0.9f, 0.2f }, &kGain);
    ASSERT_EQ (c.size(), 1u);
    expectSection (*c[0], { 2, 1, 0.5, 1, -0.9f, 0.2f });

    // Exporting reverses this: b0 is taken out as the gain and b1 and b2 are divided by it.
    const olv::Vector<float> g = c.toFloatList (&kGain);
    ASSERT_EQ (g.size(), 5u);
    EXPECT_FLOAT_EQ (g[0], 2.0f);
    EXPECT_FLOAT_EQ (g[1], 0.5f);
    EXPECT_FLOAT_EQ (g[2], 0.25f);
    EXPECT_FLOAT_EQ (g[3], -0.9f);
    EXPECT_FLOAT_EQ (g[4], 0.2f);

    const olv::Vector<float> f = c.toFloatList (&kFive);
    // Here the gain stays in the numerator, and a0 is left out.
    const float expected[] = { 2.0f, 1.0f, 0.5f, -0.9f, 0.2f };
    ASSERT_EQ (f.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (f[i], expected[i]);

    EXPECT_TRUE (c.toDoubleList (&kUnknown).empty());
    const Cascade none;
    // An empty cascade exports as the unit gain alone, although getNumCoefficients gives 0 for no
    // sections.
    const olv::Vector<double> unit = none.toDoubleList (&kGain);
    ASSERT_EQ (unit.size(), 1u);
    EXPECT_EQ (unit[0], 1.0);
}

TEST (BiquadLayouts, ZeroLeadingCoefficientGivesZeroGain)
{
    Cascade c (2u);
    c.setSection (0, BiquadCoefficients (2, 1, 0, 2, 0.5f, 0));
    // With b0 = 0 the numerator cannot be scaled to a leading 1, so the whole gain becomes 0 and
    // the four values of this section are cleared.
    c.setSection (1, BiquadCoefficients (0, 1, 1, 1, 0.3f, 0.1f));
    const olv::Vector<double> g = c.toDoubleList (&kGain);
    ASSERT_EQ (g.size(), 9u);
    EXPECT_EQ (g[0], 0.0);
    EXPECT_DOUBLE_EQ (g[1], 0.5); // first section: b1'/b0' = 0.5/1
    // The list has no b0 or a0, so index 3 is a1 of the first section: 0.5 / 2 = 0.25.
    EXPECT_DOUBLE_EQ (g[3], 0.25);
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ (g[i], 0.0) << i; // a1' and a2' are dropped too
}

TEST (BiquadLayouts, SixPerSectionKeepsA0AndFiveNormalises)
{
    const Cascade c (olv::Vector<float> { 2, 4, 6, 2, 1, 0, 1, 2, 3, 0, 1, 1, 9 }, &kSix);
    ASSERT_EQ (c.size(), 2u); // the 13th value is cut
    expectSection (*c[0], { 2, 4, 6, 2, 1, 0 });
    const olv::Vector<double> f = c.toDoubleList (&kFive);
    // The first section is divided by its a0 = 2, so 2, 4, 6 become 1, 2, 3 and a1 becomes 0.5.
    const double expected[] = { 1, 2, 3, 0.5, 0, 1, 2, 3, 1, 1 }; // a0 = 0 exported as stored
    ASSERT_EQ (f.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ (f[i], expected[i]) << i;
}

TEST (BiquadLayouts, SetNumSectionsAndOwnership)
{
    Cascade c (1u);
    c.setSection (0, BiquadCoefficients (3, 2, 1, 1, 0.5f, 0.25f));
    // Growing keeps the existing sections and fills the new places with identity sections.
    c.setNumSections (3);
    ASSERT_EQ (c.size(), 3u);
    expectSection (*c[0], { 3, 2, 1, 1, 0.5, 0.25 });
    expectSection (*c[1], { 1, 0, 0, 1, 0, 0 });
    expectSection (*c[2], { 1, 0, 0, 1, 0, 0 });
    c.setNumSections (1);
    ASSERT_EQ (c.size(), 1u);
    expectSection (*c[0], { 3, 2, 1, 1, 0.5, 0.25 });

    // Copies are deep; moves take the sections over.
    Cascade copy (c);
    copy[0]->b0 = 7;
    EXPECT_EQ (c[0]->b0, 3.0);
    Cascade moved (std::move (copy));
    // The source of a move ends up with no sections, so two cascades do not own the same ones. It
    // can still be assigned to afterwards.
    EXPECT_TRUE (copy.empty());
    EXPECT_EQ (moved[0]->b0, 7.0);
    copy = moved;
    EXPECT_EQ (copy[0]->b0, 7.0);
    // Assignment makes new section objects with equal values.
    EXPECT_NE (copy[0], moved[0]);

    moved.setNumSections (4);
    // deleteFrom removes the sections from index 2 on but keeps their places as null pointers, so
    // the size stays 4. Such entries must not be dereferenced until they are filled again.
    moved.deleteFrom (2);
    EXPECT_EQ (moved.size(), 4u);
    EXPECT_NE (moved[1], nullptr);
    EXPECT_EQ (moved[2], nullptr);
    EXPECT_EQ (moved[3], nullptr);
    moved.deleteAll();
    EXPECT_EQ (moved.size(), 4u);
    EXPECT_EQ (moved[0], nullptr);
    // Creates sections again where the pointers are null, which makes the cascade usable after
    // deleteAll.
    moved.setAllIdentity();
    expectSection (*moved[3], { 1, 0, 0, 1, 0, 0 });
}

struct OscCase
{
    const char* name;
    olv::OSCMessage message;
    bool accepted;
    // The expected size after the call. A refused message leaves the two sections the cascade
    // started with.
    unsigned sections;
};

TEST (BiquadLayouts, SetFromOscMessage)
{
    auto numbers = [] (int count) {
        olv::OSCMessage m ("/cascades");
        for (int i = 0; i < count; ++i)
            m.addFloat (0.1f * float (i + 1));
        return m;
    };
    // Four numbers and a string make five arguments, a valid count for fivePerSection, so the type
    // alone causes the refusal. The NaN and infinity messages are built the same way.
    olv::OSCMessage withText = numbers (4);
    withText.addString ("x");
    olv::OSCMessage withInts ("/cascades");
    for (int i = 0; i < 5; ++i)
        withInts.addInt (i);
    olv::OSCMessage withNaN = numbers (4);
    withNaN.addFloat (std::nanf (""));
    olv::OSCMessage withInf = numbers (4);
    withInf.addFloat (INFINITY);

    const OscCase cases[] = {
        { "seven numbers", numbers (7), false, 2 },
        { "text among numbers", withText, false, 2 },
        { "no argument", numbers (0), false, 2 },
        { "not a number", withNaN, false, 2 },
        { "infinity", withInf, false, 2 },
        { "five numbers", numbers (5), true, 1 },
        { "fifteen numbers", numbers (15), true, 3 },
        { "integers", withInts, true, 1 },
    };
    for (const auto& c : cases)
    {
        Cascade cascade (2u);
        // The 5 marks the old content: it must still be there after a refused message.
        cascade.setSection (1, BiquadCoefficients (5, 0, 0, 1, 0, 0));
        EXPECT_EQ (cascade.setFromOscMessage (c.message, &kFive), c.accepted ? 1 : 0) << c.name;
        ASSERT_EQ (cascade.size(), c.sections) << c.name;
        // An accepted list has no a0, so each section read from it must have a0 = 1.
        if (! c.accepted)
            EXPECT_EQ (cascade[1]->b0, 5.0) << c.name;
        else
            for (const auto* s : cascade)
                EXPECT_EQ (s->a0, 1.0) << c.name;
    }
    Cascade cascade (2u);
    EXPECT_EQ (cascade.setFromOscMessage (numbers (5), &kUnknown), 0);
    // Nine values are 1 + 4 * 2, a gain and two sections.
    EXPECT_EQ (cascade.setFromOscMessage (numbers (9), &kGain), 1);
    EXPECT_EQ (cascade.size(), 2u);
}

/** A random section with its poles inside the unit circle and a0 != 1. */
BiquadCoefficients randomStableSection (std::mt19937& rng)
{
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::uniform_real_distribution<double> radius (0.05, 0.95);
    const double r = radius (rng), theta = std::acos (u (rng));
    // Lies between 0.5 and 1.5, so dividing by a0 is safe and usually changes the values.
    const double a0 = 0.5 + std::fabs (u (rng));
    // Poles at r exp (+-i theta) have the sum 2 r cos (theta) and the product r * r. Both
    // coefficients are multiplied by a0 below, so normalising gives these values back.
    const double a1 = -2.0 * r * std::cos (theta), a2 = r * r;
    // b0 lies between 0.5 and 2.5. It must not be 0, because the gainFirst export would then set
    // the whole gain to 0 and lose the response.
    return BiquadCoefficients (float (u (rng) + 1.5), float (u (rng)), float (u (rng)), float (a0),
                               float (a1 * a0), float (a2 * a0));
}

TEST (BiquadLayouts, ResponseKeptThroughEveryLayout)
{
    std::mt19937 rng (1234);
    for (int trial = 0; trial < 20; ++trial)
    {
        const unsigned n = 1 + unsigned (trial % 4);
        Cascade c (n);
        olvtest::ReferenceCascade reference;
        for (unsigned i = 0; i < n; ++i)
        {
            const BiquadCoefficients s = randomStableSection (rng);
            c.setSection (i, s);
            // The reference is built from the section itself, so it does not depend on what the
            // cascade stores or exports.
            reference.addSection (olvtest::ReferenceBiquad (s.b0, s.b1, s.b2, s.a0, s.a1, s.a2));
        }
        for (const Layout* layout : { &kSix, &kGain, &kFive })
        {
            const olv::Vector<float> list = c.toFloatList (layout);
            ASSERT_EQ (list.size(), BiquadCoefficients::getNumCoefficients (n, layout));
            // Reads the cascade back from the list alone. With gainFirst the gains of all sections
            // end up in the first one, so the sections differ from the originals while their
            // product does not.
            const Cascade back (list, layout);
            ASSERT_EQ (back.size(), n);
            olvtest::ReferenceCascade rebuilt;
            for (const auto* s : back)
                rebuilt.addSection (olvtest::ReferenceBiquad (s->b0, s->b1, s->b2, s->a0, s->a1, s->a2));
            for (int k = 0; k < 64; ++k)
            {
                // The half step keeps the frequencies off 0 and pi.
                const double w = M_PI * (k + 0.5) / 64.0;
                // The difference is taken relative to the reference, but with a floor of 1e-3, so
                // that a near-zero response does not blow up the ratio.
                const std::complex<double> h0 = reference.response (w), h1 = rebuilt.response (w);
                // float lists: about 1e-6 relative per value, a few sections
                EXPECT_NEAR (std::abs (h1 - h0) / std::max (std::abs (h0), 1e-3), 0.0, 2e-4)
                    << "trial " << trial << " layout " << int (*layout) << " w " << w;
            }
        }
    }
}

} // namespace
