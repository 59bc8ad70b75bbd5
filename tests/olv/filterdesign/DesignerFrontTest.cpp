// The designer's public front: name tables, dispatch, the single-precision
// cascade it returns, and the owning-list form.
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/filterdesign/FilterDesignPipeline.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

#include <thread>

using namespace olv;
using D = DigitalFilterDesigner;
using T = DigitalFilterDesignBase;

namespace
{
// Copies each section into a row of b0, b1, b2, a0, a1, a2, the column order that designSections
// is compared in below. The rows hold values, not pointers, so they stay valid after a temporary
// cascade is gone and can serve as a snapshot of a list that is about to change.
MatrixD rowsOf (const Vector<BiquadCoefficients*>& c)
{
    MatrixD m (c.size(), 6);
    for (std::size_t r = 0; r < c.size(); ++r)
    {
        const auto& s = *c[r];
        const double v[6] = { s.b0, s.b1, s.b2, s.a0, s.a1, s.a2 };
        for (uint64_t j = 0; j < 6; ++j)
            m (r, j) = v[j];
    }
    return m;
}
}

TEST (FilterDesigner, NameTables)
{
    struct Case { const char* name; T::FilterType type; };
    // Letter case is ignored, and a name that is not in the table, the empty one included, falls
    // back to lowpass.
    const Case types[] = { { "lowpass", T::lowpass }, { "HIGHPASS", T::highpass }, { "BandPass", T::bandpass },
                           { "bandstop", T::bandstop }, { "notch", T::lowpass }, { "", T::lowpass } };
    for (auto& c : types)
        EXPECT_EQ (T::filterTypeFromName (c.name), c.type) << c.name;

    struct Topo { const char* name; D::AnalogFilterTopology value; };
    // Type 1 and type 2 each have several spellings. A bare "chebyshev" names neither and falls
    // back to butterworth, as an unknown name does.
    const Topo topologies[] = {
        { "butterworth", D::butterworth }, { "BUTTERWORTH", D::butterworth },
        { "chebyshevType1", D::chebyshevType1 }, { "chebyshev1", D::chebyshevType1 }, { "Chebyshev 1", D::chebyshevType1 },
        { "chebyshev-1", D::chebyshevType1 }, { "chebyshevtype2", D::chebyshevType2 }, { "chebyshev2", D::chebyshevType2 },
        { "chebyshev 2", D::chebyshevType2 }, { "CHEBYSHEV-2", D::chebyshevType2 }, { "bessel", D::bessel },
        { "elliptic", D::elliptic }, { "Cauer", D::elliptic }, { "chebyshev", D::butterworth }, { "unknown", D::butterworth },
    };
    for (auto& c : topologies)
        EXPECT_EQ (D::topologyFromName (c.name), c.value) << c.name;

    // first uses from several threads all see the same full tables
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element and nothing is reallocated.
    // The -1 marks a slot that was never filled.
    std::vector<int> seen (8, -1);
    // The index is captured by value, since the loop changes i while the threads run. Both lookups
    // are packed into one number, topology plus ten times filter type, so 34 reads as 4 and 3.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&, i] { seen[std::size_t (i)] = D::topologyFromName ("cauer") + 10 * T::filterTypeFromName ("bandstop"); });
    // The joins must come before the results are read; they also make the threads' writes visible
    // here.
    for (auto& t : threads)
        t.join();
    for (int v : seen)
        EXPECT_EQ (v, 34);
}

TEST (FilterDesigner, CascadeIsTheRoundedSectionsWithTheGainInFront)
{
    // The family is spelled out beside the topology name, so the request below does not depend on
    // the name lookup that design uses.
    struct Case { const char* type; const char* topology; int order; float f1, f2, rp, rs; detail::DesignFamily family; };
    const Case cases[] = {
        { "highpass", "butterworth", 4, 120, 0, 0, 0, detail::DesignFamily::butterworth },
        { "bandpass", "Chebyshev 1", 3, 500, 2000, 1, 0, detail::DesignFamily::chebyshevType1 },
        { "lowpass", "chebyshev2", 5, 3000, 0, 0, 40, detail::DesignFamily::chebyshevType2 },
        { "bandstop", "bessel", 4, 800, 1200, 0, 0, detail::DesignFamily::bessel },
        { "lowpass", "cauer", 4, 2000, 0, 1, 50, detail::DesignFamily::elliptic },
    };
    for (auto& c : cases)
    {
        const auto cascade = D::design (c.order, c.f1, c.f2, c.rp, c.rs, 44100.0f, c.type, c.topology);
        // The same design again, one level lower: designSections yields the sections in double
        // precision, which the cascade must match once they are rounded.
        detail::DesignRequest r;
        r.order = c.order; r.f1 = c.f1; r.f2 = c.f2; r.rippleDb = c.rp; r.attenuationDb = c.rs;
        r.sampleRate = 44100; r.type = T::filterTypeFromName (c.type); r.family = c.family;
        MatrixD unrounded;
        ASSERT_TRUE (detail::designSections (unrounded, r)) << c.topology;
        const auto rows = rowsOf (cascade);
        // The row counts have to match before the flat data arrays are walked with one index.
        ASSERT_EQ (rows.rows, unrounded.rows) << c.topology;
        for (std::size_t i = 0; i < rows.data.size(); ++i)
        {
            // Exact equality is intended. Both sides come from the same double computation and are
            // rounded to float once, so a second rounding or a gain applied after it could show up
            // here.
            EXPECT_EQ (rows.data[i], double (float (unrounded.data[i]))) << c.topology << " " << i;
            EXPECT_EQ (rows.data[i], double (float (rows.data[i])));
        }
    }
}

TEST (FilterDesigner, FrontEdgesAndEmptyResults)
{
    // Orders of zero or less, a Bessel order of 26, and a zero or NaN sample rate return an empty
    // cascade instead of throwing.
    EXPECT_EQ (D::design (0, 1000, 0, 0, 0, 44100, "lowpass", "butterworth").size(), 0u);
    EXPECT_EQ (D::design (-3, 1000, 0, 0, 0, 44100, "lowpass", "butterworth").size(), 0u);
    EXPECT_EQ (D::design (26, 1000, 0, 0, 0, 44100, "lowpass", "bessel").size(), 0u);
    EXPECT_EQ (D::design (4, 1000, 0, 0, 0, 0, "lowpass", "butterworth").size(), 0u);
    EXPECT_EQ (D::design (4, 1000, 0, 0, 0, NAN, "lowpass", "butterworth").size(), 0u);
    // Order 3 needs two sections, one of second order and one for the remaining single pole.
    EXPECT_EQ (D::design (3, 1000, 0, 0, 0, 44100, "lowpass", "butterworth").size(), 2u);

    // names in other letter case design the same filter
    const auto a = rowsOf (D::design (3, 1000, 0, 0, 0, 44100, "HIGHPASS", "BUTTERWORTH"));
    const auto b = rowsOf (D::design (3, 1000, 0, 0, 0, 44100, "highpass", "butterworth"));
    EXPECT_EQ (fdtest::maxDifference (a, b), 0.0);

    // 5 Hz designs at 10 Hz; 30000 Hz at 0.49 fs
    EXPECT_EQ (fdtest::maxDifference (rowsOf (D::design (2, 5, 0, 0, 0, 44100, "highpass", "butterworth")),
                                      rowsOf (D::design (2, 10, 0, 0, 0, 44100, "highpass", "butterworth"))), 0.0);
    // The limit 0.49 * 44100 is about 21609 Hz. A difference of exactly zero needs the limited
    // frequency to give the same rounded coefficients as asking for it directly.
    EXPECT_EQ (fdtest::maxDifference (rowsOf (D::design (2, 30000, 0, 0, 0, 44100, "lowpass", "butterworth")),
                                      rowsOf (D::design (2, 0.49f * 44100, 0, 0, 0, 44100, "lowpass", "butterworth"))), 0.0);
}

TEST (FilterDesigner, OwningListFormReplacesOrKeeps)
{
    // Order 2 makes one section and order 6 makes three. Appending would leave four, so the count
    // of 3 shows that the old section was replaced.
    auto sections = D::design (2, 1000, 0, 0, 0, 44100, "lowpass", "butterworth");
    ASSERT_EQ (sections.size(), 1u);
    D::design (sections, 6, 200, 0, 0, 0, 48000, "highpass", "butterworth");
    EXPECT_EQ (sections.size(), 3u);
    const auto before = rowsOf (sections);
    // Order 120 lies far above the range of 50 to 60 where the elliptic prototype test finds the
    // first refusal at 1 dB and 40 dB. The exception must leave the three high-pass sections in
    // the list.
    EXPECT_THROW (D::design (sections, 120, 1000, 0, 1, 40, 44100, "lowpass", "elliptic"), Exception);
    EXPECT_EQ (fdtest::maxDifference (rowsOf (sections), before), 0.0);
}

TEST (FilterDesigner, ChebyshevType2IsAnInverseChebyshevDesign)
{
    // not the type I filter with the attenuation as its ripple
    const auto two = rowsOf (D::design (4, 2000, 0, 1, 20, 44100, "lowpass", "chebyshevType2"));
    // Here 20 dB is passed as passband ripple, while the type 2 call passes it as attenuation.
    // Code that treated the two alike would give nearly the same rows.
    const auto one = rowsOf (D::design (4, 2000, 0, 20, 0, 44100, "lowpass", "chebyshevType1"));
    EXPECT_GT (fdtest::maxDifference (two, one), 1e-3);
    const double pi = 3.14159265358979323846;
    // The type 2 passband is flat, with unit gain at zero frequency. The 1e-5 margin leaves room
    // for coefficients rounded to float.
    EXPECT_NEAR (std::abs (fdtest::sosValue (two, 0.0)), 1.0, 1e-5);
    // The type 2 frequency marks where the full attenuation is reached: at 2000 Hz, about 0.285
    // radians per sample, the response is -20 dB. A type 1 edge would sit at the ripple level.
    EXPECT_NEAR (20 * std::log10 (std::abs (fdtest::sosValue (two, 2 * pi * 2000 / 44100))), -20.0, 1e-3);
}
