// The Vort~ extern lib: panning laws, angles, tables, parsers and guards.

#include "platform/maxhost/HostTest.h"
#include "platform/maxhost/MaxApi.h"

#define MAX4_NO_SHORT_NAMES
#include "externals/legacy/lib/VortExtern.h"

#include <gtest/gtest.h>

#include "LegacyFixture.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Each test runs between two host resets, with the console echo switched off after the first.
// posts and errors read back the recorded lines by kind, so a test can compare the whole list of
// messages and fail on an extra one as well as on a missing one.
class VortExternLib : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
    }
    void TearDown() override { maxhost::test::reset(); }
    static std::vector<std::string> posts() { return maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Post); }
    static std::vector<std::string> errors() { return maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Error); }
};

// The tag and the union member must agree, since a reader picks the member from a_type. gensym
// interns its text, so equal spellings share one pointer and AtomGetters can compare symbols by
// address.
max4_atom sym (const char* s)
{
    max4_atom a;
    a.a_type = A_SYM;
    a.a_w.w_sym = gensym (s);
    return a;
}

max4_atom flt (float f)
{
    max4_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = f;
    return a;
}

// Long and float atoms are kept apart on purpose: the parsers below take a float as a value but
// answer a long with "bad type".
max4_atom lng (long n)
{
    max4_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = n;
    return a;
}

// The grid runs from -1.2 to 1.2 in steps of 0.1 on both axes, 625 points for each law, so it also
// covers positions just outside the unit square.
TEST_F (VortExternLib, PanningLawsAreNonNegativeAndSumToOne)
{
    using Law = void (*) (float, float, float*);
    // n is the number of gains summed for a law. It must not exceed 12, the size of the output
    // buffer in the loop.
    const struct
    {
        Law law;
        int n;
    } laws[] = { { panr4, 4 }, { panr5, 5 }, { panr6, 6 }, { panr7, 7 }, { panr8, 8 }, { panr12, 12 } };
    for (const auto& l : laws)
        for (int i = -12; i <= 12; ++i)
            for (int j = -12; j <= 12; ++j)
            {
                float o[12];
                // The negative fill makes a gain that the law leaves unwritten fail the sign check
                // below.
                std::fill (o, o + 12, -7.0f);
                const float x = static_cast<float> (i) / 10.0f, y = static_cast<float> (j) / 10.0f;
                l.law (x, y, o);
                double sum = 0.0;
                for (int k = 0; k < l.n; ++k)
                {
                    // The small negative bound leaves room for float rounding around zero. The
                    // streamed values give the law, the position and the gain that broke the rule.
                    ASSERT_GE (o[k], -1e-6f) << l.n << " " << x << " " << y << " " << k;
                    sum += o[k];
                }
                // A handful of float products and differences of values in [0, 1].
                ASSERT_NEAR (sum, 1.0, 1e-5) << l.n << " " << x << " " << y;
            }
    float o[4];
    panr4 (0.0f, 0.0f, o);
    for (float v : o)
        EXPECT_FLOAT_EQ (v, 0.25f);
    float a[4], b[4];
    // An x beyond the edge must give exactly the gains of the edge itself: 2.0 is treated as 1.0,
    // and std::equal allows no tolerance.
    panr4 (2.0f, 0.3f, a);
    panr4 (1.0f, 0.3f, b);
    EXPECT_TRUE (std::equal (a, a + 4, b));
}

TEST_F (VortExternLib, HeadtrackAgainstScipyRotations)
{
    const auto rows = readFixture ("headtrack.txt");
    // The row count is asserted first, because the loop would pass without checking anything on an
    // empty list.
    ASSERT_EQ (rows.size(), 40u);
    for (const auto& r : rows)
    {
        float az = 0, el = 0;
        headtrack (static_cast<float> (r[0]), static_cast<float> (r[1]), static_cast<float> (r[2]),
                   static_cast<float> (r[3]), static_cast<float> (r[4]), &az, &el);
        // Directions are compared (the azimuth is ill-defined near the poles);
        // float angles give errors of a few 1e-7.
        const double got[3] = { std::cos (el) * std::cos (az), std::cos (el) * std::sin (az), std::sin (el) };
        // Columns 5 and 6 hold the wanted azimuth and elevation in radians, after the five inputs.
        // Comparing unit vectors also removes the wrap of the azimuth: angles just below pi and
        // just above -pi are nearly 2 pi apart as numbers but almost the same direction.
        const double want[3] = { std::cos (r[6]) * std::cos (r[5]), std::cos (r[6]) * std::sin (r[5]), std::sin (r[6]) };
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (got[k], want[k], 2e-5) << r[0] << " " << k;
    }
}

TEST_F (VortExternLib, CubeTablesAreConsistent)
{
    int* corners = load_3Dcorners();
    int* faces = load_hpvirt();
    int* triangles = load_trlist();
    ASSERT_TRUE (corners && faces && triangles);
    // Points are numbered from 1 with three coordinates each, so point 1 starts at offset 0 and
    // point 9 at offset 24. Points 1 to 8 are the cube's corners and 9 to 14 the middles of its
    // faces.
    auto point = [&] (int n) { return corners + 3 * (n - 1); };
    for (int p = 1; p <= 8; ++p)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (std::abs (point (p)[k]), 1);
    // These two fix the orientation: point 1 lies on the negative side of the third axis and point
    // 5 on the positive side.
    EXPECT_EQ (point (1)[2], -1);
    EXPECT_EQ (point (5)[2], 1);
    // Each face point is the mean of its four corners.
    for (int f = 0; f < 6; ++f)
    {
        // A face row has five entries: the number of the middle point, then its four corners.
        const int* row = faces + 5 * f;
        EXPECT_EQ (row[0], 9 + f);
        for (int k = 0; k < 3; ++k)
        {
            int sum = 0;
            for (int c = 1; c < 5; ++c)
                sum += point (row[c])[k];
            // Multiplying the middle by four keeps the mean in integers. On the face where a
            // coordinate is 1 the corners sum to 4, and along the other two axes they cancel to 0.
            EXPECT_EQ (sum, 4 * point (row[0])[k]) << f << " " << k;
        }
    }
    // 24 distinct triangles: two neighbouring corners of a face and its middle.
    std::set<std::vector<int>> seen;
    for (int t = 0; t < 24; ++t)
    {
        const int* tri = triangles + 3 * t;
        // The key is sorted so that the same three points listed in another order count as a
        // duplicate.
        std::vector<int> key (tri, tri + 3);
        std::sort (key.begin(), key.end());
        EXPECT_TRUE (seen.insert (key).second) << t;
        // The third entry has to be a face middle, because it selects the face row below; a
        // smaller number would index before the table.
        ASSERT_GE (tri[2], 9);
        const int* row = faces + 5 * (tri[2] - 9);
        int differ = 0;
        // Neighbouring corners of a cube differ in one coordinate, while corners diagonal across a
        // face differ in two.
        for (int k = 0; k < 3; ++k)
            differ += point (tri[0])[k] != point (tri[1])[k];
        EXPECT_EQ (differ, 1) << t;
        EXPECT_TRUE (std::count (row + 1, row + 5, tri[0]) == 1 && std::count (row + 1, row + 5, tri[1]) == 1) << t;
    }
    sysmem_freeptr (corners);
    sysmem_freeptr (faces);
    sysmem_freeptr (triangles);
}

TEST_F (VortExternLib, ParsersMatchExactKeywords)
{
    // Keywords match whole and with their case: "Gl" is accepted, "GL" and "gl " are not. An
    // accepted atom posts nothing; a refused one gives -1 and one line that tells a bad word from
    // a bad type.
    const struct
    {
        int which; // 0 hlshelf, 1 localisation, 2 oper speakers
        max4_atom a;
        int code;
        const char* text; // posted, or ""
    } cases[] = {
        { 0, sym ("Gl"), 4, "" },         { 0, sym ("g0"), 0, "" },   { 0, sym ("Gh"), 8, "" },
        { 0, sym ("bang"), 9, "" },       { 0, flt (1.5f), 2, "" },
        { 0, sym ("g0x"), -1, "parse hlshelf inlet : bad message" },
        { 0, sym ("gl "), -1, "parse hlshelf inlet : bad message" },
        { 0, sym ("GL"), -1, "parse hlshelf inlet : bad message" },
        { 0, lng (3), -1, "parse hlshelf inlet : bad type" },
        { 1, sym ("log2"), 0, "" },       { 1, sym ("linear"), 1, "" }, { 1, flt (0.0f), 2, "" },
        { 1, sym ("lin"), -1, "parse localisation drop inlet : bad message" },
        { 1, lng (1), -1, "parse localisation drop : bad type" },
        { 2, sym ("delay"), 1, "" },      { 2, sym ("fl"), 7, "" },     { 2, sym ("fh"), 6, "" },
        { 2, flt (3.0f), 8, "" },
        { 2, sym ("delays"), -1, "parse dump_oper_speakers : bad message" },
        { 2, lng (2), -1, "parse dump_oper_speakers : bad type" },
    };
    for (const auto& c : cases)
    {
        maxhost::test::clearRecords();
        int got;
        if (c.which == 0)
            got = parse_hlshelf_inlet (&c.a);
        else if (c.which == 1)
            got = parse_localisation_drop_inlet (&c.a);
        else
        {
            // This parser reads its keyword from the second atom, so the tested atom is placed
            // behind a leading name.
            const max4_atom pair[2] = { sym ("speaker"), c.a };
            got = parse_oper_spkrs_param_name (2, pair);
        }
        EXPECT_EQ (got, c.code) << c.which << " " << c.text;
        const auto p = posts();
        if (c.text[0] == '\0')
            EXPECT_TRUE (p.empty());
        else
            EXPECT_EQ (p, std::vector<std::string> { c.text });
    }
    // With the leading name alone there is no keyword to read, and the result is -1.
    const max4_atom one[1] = { sym ("speaker") };
    EXPECT_EQ (parse_oper_spkrs_param_name (1, one), -1);
}

TEST_F (VortExternLib, AtomGetters)
{
    const max4_atom av[3] = { lng (7), flt (-2.75f), sym ("name") };
    EXPECT_EQ (get_int (0, av, "t"), 7);
    // The conversion cuts towards zero: -2.75 becomes -2, where rounding down would give -3.
    EXPECT_EQ (get_int (1, av, "t"), -2);
    EXPECT_EQ (get_float (0, av, "t"), 7.0f);
    EXPECT_EQ (get_float (1, av, "t"), -2.75f);
    EXPECT_TRUE (errors().empty());
    // A symbol is no number: both getters fall back to zero and log an error that starts with the
    // text passed as last argument.
    EXPECT_EQ (get_int (2, av, "t"), 0);
    EXPECT_EQ (get_float (2, av, "u"), 0.0f);
    EXPECT_EQ (errors(), (std::vector<std::string> { "t:wrong  type of argument (int or float)",
                                                     "u:wrong  type of argument (int or float)" }));
    maxhost::test::clearRecords();
    // get_name takes the index, the atom count and the atoms. Failure gives the symbol "error"
    // instead of null: index 0 of 0 atoms is a missing argument, index 1 of 3 is a float and so a
    // wrong type.
    EXPECT_EQ (get_name (2, 3, av), gensym ("name"));
    EXPECT_EQ (get_name (0, 0, av), gensym ("error"));
    EXPECT_EQ (get_name (1, 3, av), gensym ("error"));
    EXPECT_EQ (errors(), (std::vector<std::string> { "get name error (no arg)", "get name error (type)" }));
}

TEST_F (VortExternLib, ArithmeticGuards)
{
    const struct
    {
        // A positive b brings a into the range from 0 up to but not including b, so -10 becomes
        // 350 and -720 becomes 0. A zero or negative b returns a unchanged.
        float a, b, want;
    } mods[] = { { 370, 360, 10 }, { -10, 360, 350 }, { -720, 360, 0 }, { 5, 0, 5 }, { 5, -3, 5 },
                 { 1e30f, 360, std::fmod (1e30f, 360.0f) }, { 720, 360, 0 } };
    for (const auto& m : mods)
    {
        const float r = modulo (m.a, m.b);
        EXPECT_FLOAT_EQ (r, m.want) << m.a << " " << m.b;
        if (m.b > 0)
        {
            // The float comparison above tolerates a few units in the last place, so the half-open
            // range is checked strictly as well.
            EXPECT_TRUE (r >= 0 && r < m.b);
        }
    }
    // An input range of zero width gives the low end of the output instead of a division by zero.
    // Otherwise the mapping is linear: 3 within 1 to 5 is halfway, hence 50 within 0 to 100.
    EXPECT_EQ (fonction_SCALE (3, 2, 2, 10, 20), 10.0f);
    EXPECT_FLOAT_EQ (fonction_SCALE (0.5f, 0, 1, 10, 20), 15.0f);
    EXPECT_EQ (fonction_SCALE_int (5, 4, 4, -1, 9), -1);
    EXPECT_EQ (fonction_SCALE_int (3, 1, 5, 0, 100), 50);
    // Zero and negative input have no logarithm and give a fixed floor value.
    EXPECT_EQ (db (0.0f), -999999.0f);
    EXPECT_EQ (db (-1.0f), -999999.0f);
    EXPECT_FLOAT_EQ (db (10.0f), 10.0f);
    EXPECT_EQ (split (-2, -1, 1), -1.0f);
    EXPECT_EQ (split (2, -1, 1), 1.0f);
    EXPECT_EQ (val_abs (-0.0f), 0.0f);
    // -0.0f equals 0.0f in a comparison, so only the sign bit shows that the minus sign is gone.
    EXPECT_FALSE (std::signbit (val_abs (-0.0f)));
    float g1, g2;
    rd1_range (2.0f, 0.0f, &g1, &g2);
    EXPECT_EQ (posts(), std::vector<std::string> { "rd1 range divide by 0 (es)" });
    EXPECT_NEAR (g1, 10.0 * std::log10 (0.1), 1e-5);
    EXPECT_NEAR (g2, 10.0 * std::log10 (0.37), 1e-5);
    // Here the first result is -30 and the second is the floor that db gives for input without a
    // logarithm.
    rd1_range (-20.0f, 1.0f, &g1, &g2);
    EXPECT_EQ (g1, -30.0f);
    EXPECT_EQ (g2, -999999.0f);
}

TEST_F (VortExternLib, AzimuthConversion)
{
    // Entries go 45, 315, 225, 135, so the angles fall after the first one. A layout equal to the
    // square itself must leave an azimuth unchanged.
    const float square[4] = { 45, 315, 225, 135 };
    for (int i = 0; i < 1440; ++i)
    {
        const float az = static_cast<float> (i) / 4.0f;
        ASSERT_NEAR (float_azCONVERT (az, square), az, 1e-3) << az;
    }
    // Another layout: its loudspeakers land on the square's, and the map is
    // continuous and increasing everywhere, the former gaps below each
    // loudspeaker included.
    const float spk[4] = { 30, 300, 200, 120 };
    EXPECT_NEAR (float_azCONVERT (30, spk), 45, 1e-4);
    EXPECT_NEAR (float_azCONVERT (120, spk), 135, 1e-4);
    EXPECT_NEAR (float_azCONVERT (200, spk), 225, 1e-4);
    EXPECT_NEAR (float_azCONVERT (300, spk), 315, 1e-4);
    // Between two loudspeakers the map is linear. From 120 to 200 the 80 degrees stretch to 90, so
    // 199.5 gives 135 + 79.5 * 90 / 80 = 224.4375.
    EXPECT_NEAR (float_azCONVERT (119.5f, spk), 134.5, 1e-4);
    EXPECT_NEAR (float_azCONVERT (199.5f, spk), 224.4375, 1e-4);
    EXPECT_NEAR (float_azCONVERT (29.5f, spk), 44.5, 1e-4);
    double previous = float_azCONVERT (30, spk);
    for (int i = 1; i <= 1440; ++i)
    {
        const double now = float_azCONVERT (30.0f + static_cast<float> (i) / 4.0f, spk);
        double step = now - previous;
        // The sweep covers a full turn, so the result once falls from near 360 to near 0; adding
        // 360 turns that fall back into a small forward step. A quarter degree of input moves the
        // result by at most about 0.28, below the limit of 0.4.
        if (step < -180)
            step += 360;
        ASSERT_GT (step, 0.0) << i;
        ASSERT_LT (step, 0.4) << i;
        previous = now;
    }
    EXPECT_EQ (azCONVERT (45, square), 45);
    EXPECT_EQ (azCONVERT (119, spk), 134);
}

TEST_F (VortExternLib, PanFoldAndRegistry)
{
    int az = 10, el = 0;
    float r = -1.0f; // acos(-1) = 180 degrees: folded to the back
    // pan rewrites its arguments in place: the azimuth gains 180 degrees and r comes back
    // positive.
    pan (&az, &el, &r);
    EXPECT_EQ (az, 190);
    EXPECT_EQ (el, 0);
    EXPECT_NEAR (r, 1.0f, 1e-6);
    float o[2];
    pana2 (0, 1.0f, 0, o);
    EXPECT_NEAR (o[0], 1.0f, 1e-6);
    EXPECT_NEAR (o[1], 0.0f, 1e-6);

    maxhost::test::clearRecords();
    int head = 0;
    create_vort_list (&head);
    // The null call must post nothing and leave both list ends on the node from the first call.
    create_vort_list (nullptr);
    EXPECT_EQ (posts(), std::vector<std::string> { "create vort list" });
    EXPECT_EQ (TETE, &head);
    EXPECT_EQ (QUEUE, &head);
    // The registry keeps its pointer in the s_thing field of a symbol. Only the address counts
    // here, so a plain int can serve as the node; storing null then clears the field before that
    // local goes away.
    EXPECT_EQ (get_vort()->s_thing, reinterpret_cast<t_object*> (&head));
    store_vort (nullptr);
    EXPECT_EQ (get_vort()->s_thing, nullptr);
}
} // namespace
