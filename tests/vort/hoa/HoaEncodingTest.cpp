// Vort::HoaEncodingVector, Vort::HoaLookupTable and Vort::HoaLookupTableSet:
// precise and fast encoding, the one-degree grid and normalisation changes.

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/common/Exception.h"
#include "space/hoa/HoaEncodingVector.h"
#include "space/hoa/HoaLookupTableSet.h"
#include "dsp/geometry/SphericalPoint.h"

#include "tests/olv/ambisonics/CsvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer reserves a very large address range for its own bookkeeping, which does not go
// together with a test that lowers the address-space limit. This macro removes that test and its
// system headers.
#define ORVEL_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The feature check sits in an inner #if because a preprocessor without __has_feature could not
// parse the call-like expression, even behind a defined() test on the same line.
#define ORVEL_TEST_UNDER_SANITIZER 1
#endif
#endif
#if ! defined(ORVEL_TEST_UNDER_SANITIZER)
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#endif

using olv::Ambisonics::Normalization;
using N = Normalization;
using Mode = Vort::HoaEncodingVector::Mode;
using Grid = Vort::HoaLookupTableSet::GridIndices;

namespace
{
const double kPi = 3.14159265358979323846;

/** The direction of a navigation azimuth and an elevation in degrees,
    computed in double and rounded to float. */
olv::Point3 directionFromDegrees (double azimuthDeg, double elevationDeg)
{
    // Navigation azimuth counts from +y towards +x, hence the sine on x and the cosine on y.
    // Azimuth 0 gives (0, 1, 0), and azimuth 90 at elevation 0 gives (1, 0, 0) up to rounding.
    const double a = azimuthDeg * kPi / 180.0, e = elevationDeg * kPi / 180.0;
    return olv::Point3 (static_cast<float> (std::sin (a) * std::cos (e)), static_cast<float> (std::cos (a) * std::cos (e)),
                        static_cast<float> (std::sin (e)));
}

/** The direction of whole degrees as the system forms it in float (navigation
    azimuth and elevation through olv::SphericalPoint, distance 1). */
olv::Point3 wholeDegreeDirection (int azimuthDeg, int elevationDeg)
{
    return olv::Coordinates::sphericalToCartesian (
        olv::SphericalPoint (1, static_cast<float> (azimuthDeg), 1.0f, static_cast<float> (elevationDeg)));
}

/** Encoders built once per (order, dimension): building fast tables is the costly part. */
struct EncoderPair
{
    std::unique_ptr<Vort::HoaEncodingVector> precise, fast;
};

// The cache is static, so the pairs are shared between tests for the life of the process. Callers
// should only compute with them: changing the mode or normalisation would carry over into later
// tests. A returned reference stays valid while further pairs are added, since inserting into a
// std::map does not move its elements.
EncoderPair& encoders (unsigned order, int dimension)
{
    static std::map<std::pair<unsigned, int>, EncoderPair> cache;
    auto& pair = cache[{ order, dimension }];
    // The fast encoder is assigned last, so its presence alone shows that the entry is complete.
    // If a constructor throws, the next call finds it null and builds both again.
    if (pair.fast == nullptr)
    {
        // Both encoders get the same normalisation, otherwise their channels could not be compared
        // value by value.
        const N normalization = olv::Ambisonics::getDefaultNormalization (dimension);
        pair.precise = std::make_unique<Vort::HoaEncodingVector> (order, dimension, normalization, Mode::precise);
        pair.fast = std::make_unique<Vort::HoaEncodingVector> (order, dimension, normalization, Mode::fast);
    }
    return pair;
}

//==============================================================================
TEST (HoaEncoding, ModeNamesAndValues)
{
    using V = Vort::HoaEncodingVector;
    // Names match regardless of case but as whole words: "fastest" begins with "fast" and still
    // gives precise, the fallback for unknown and empty names.
    const std::pair<const char*, Mode> names[] = { { "fast", Mode::fast },       { "FAST", Mode::fast },
                                                   { "Fast", Mode::fast },       { "precise", Mode::precise },
                                                   { "PRECISE", Mode::precise }, { "fastest", Mode::precise },
                                                   { "", Mode::precise },        { "slow", Mode::precise } };
    for (const auto& c : names)
        EXPECT_EQ (V::modeFromString (c.first), c.second) << c.first;
    EXPECT_EQ (V::modeToString (Mode::precise), "precise");
    EXPECT_EQ (V::modeToString (Mode::fast), "fast");
    // A value outside the enumeration prints as the same fallback that parsing uses.
    EXPECT_EQ (V::modeToString (static_cast<Mode> (7)), "precise");

    // Without a mode argument the encoder starts precise and holds no table set. The switch to
    // fast below is what creates one.
    V encoder (1, 3, N::SN3D);
    EXPECT_EQ (encoder.getMode(), Mode::precise);
    EXPECT_EQ (encoder.getLookupTableSet(), nullptr);
    encoder.setMode ("Fast");
    EXPECT_EQ (encoder.getMode(), Mode::fast);
    EXPECT_NE (encoder.getLookupTableSet(), nullptr);
}

TEST (HoaEncoding, PreciseEncodingGivesTheHarmonics)
{
    const float r3 = std::sqrt (3.0f);
    olv::Vector<float> out;
    // Order 1 has four channels, with the constant first. A direction along +y lands wholly in
    // channel 1, where N3D scales it by sqrt(3), and leaves channels 2 and 3 at zero.
    Vort::HoaEncodingVector n3d (1, 3, N::N3D);
    n3d.compute (out, olv::Point3 (0.0f, 1.0f, 0.0f));
    ASSERT_EQ (out.size(), 4u);
    EXPECT_NEAR (out[0], 1.0f, 1e-6f);
    EXPECT_NEAR (out[1], r3, 1e-6f);
    EXPECT_NEAR (out[2], 0.0f, 1e-6f);
    EXPECT_NEAR (out[3], 0.0f, 1e-6f);

    // 2-D SN2D: 1, sin phi, cos phi, sin 2phi, ... times cos^n(elevation).
    Vort::HoaEncodingVector circular (5, 2, N::SN2D);
    // Here phi counts from +x towards +y, unlike the navigation azimuth of the helpers above, so
    // the cosine goes on x.
    const double phi = 0.7, elevation = 0.4;
    circular.compute (out, olv::Point3 (static_cast<float> (std::cos (phi) * std::cos (elevation)),
                                        static_cast<float> (std::sin (phi) * std::cos (elevation)),
                                        static_cast<float> (std::sin (elevation))));
    // A circular encoder has 2 * order + 1 channels: 2 * 5 + 1 = 11.
    ASSERT_EQ (out.size(), 11u);
    EXPECT_NEAR (out[0], 1.0f, 1e-6f);
    for (unsigned n = 1; n <= 5; ++n)
    {
        // Order n occupies channels 2n - 1 (sine) and 2n (cosine). For n = 1, out[1] is cos(0.4) *
        // sin(0.7), about 0.593. Elevation shrinks higher orders faster because its cosine is
        // raised to the power n.
        EXPECT_NEAR (out[2 * n - 1], std::pow (std::cos (elevation), n) * std::sin (n * phi), 2e-6) << n;
        EXPECT_NEAR (out[2 * n], std::pow (std::cos (elevation), n) * std::cos (n * phi), 2e-6) << n;
    }

    // Any other dimension leaves the output alone.
    olv::Vector<float> untouched (3, 7.0f);
    Vort::HoaEncodingVector other (2, 4, N::SN3D);
    other.compute (untouched, olv::Point3 (0.0f, 1.0f, 0.0f));
    EXPECT_EQ (untouched.size(), 3u);
    EXPECT_EQ (untouched[0], 7.0f);
}

TEST (HoaEncoding, DoublePathAboveOrderTwentyMatchesScipy)
{
    // Each row gives a direction in columns 0 to 2 and the order and degree in columns 5 and 6.
    // The expected value is found by its column name.
    const auto table = olvtest::readCsvFixture (std::string (ORVEL_SOURCE_DIR)
                                                + "/tests/olv/ambisonics/fixtures/harmonics_random.csv");
    std::map<unsigned, std::unique_ptr<Vort::HoaEncodingVector>> byOrder;
    olv::Vector<double> out;
    int checked = 0;
    for (const auto& row : table.rows)
    {
        const auto n = static_cast<unsigned> (row[5]);
        if (n < 21)
            continue;
        const auto m = static_cast<int> (row[6]);
        // One encoder is kept per order, so further rows of the same order reuse it.
        auto& encoder = byOrder[n];
        if (encoder == nullptr)
            encoder = std::make_unique<Vort::HoaEncodingVector> (n, 3, N::SN3D);
        encoder->compute (out, olv::Point3 (static_cast<float> (row[0]), static_cast<float> (row[1]),
                                            static_cast<float> (row[2])));
        ASSERT_EQ (out.size(), static_cast<std::size_t> ((n + 1) * (n + 1)));
        // In this channel order, degree m of order n sits at n * (n + 1) + m: order 21, degree -21
        // is 462 - 21 = 441. The sum is unsigned, so a negative m wraps around and still yields
        // the right index. The tolerance grows with the order and is 1.1e-5 at 21.
        EXPECT_NEAR (out[n * (n + 1) + m], row[table.column ("sn3d")], 5e-7 * (n + 1)) << n << "," << m;
        ++checked;
    }
    // Rows below order 21 are skipped, so without these counts a fixture lacking high orders would
    // let the test pass with nothing compared.
    EXPECT_GT (checked, 40);
    EXPECT_EQ (byOrder.size(), 5u); // orders 21 to 25
}

//==============================================================================
TEST (HoaEncoding, FastEqualsPreciseAtWholeDegrees)
{
    olv::Vector<float> precise, fast;
    olv::Vector<double> fastD;
    for (int dimension : { 2, 3 })
        for (unsigned order = 1; order <= 5; ++order)
        {
            auto& pair = encoders (order, dimension);
            // Elevation includes both poles. The azimuth step of 13 does not divide 360, so it
            // reaches varied columns, and the range covers negative angles as well as those above
            // 180.
            for (int elevation = -90; elevation <= 90; elevation += (dimension == 2 ? 30 : 5))
                for (int azimuth = -180; azimuth < 360; azimuth += 13)
                {
                    const olv::Point3 p = wholeDegreeDirection (azimuth, elevation);
                    const Grid grid = Vort::HoaLookupTableSet::getGridIndices (p);
                    // Rows count upwards from straight down: elevation -90 is row 0, the horizon
                    // row 90 and +90 row 180.
                    EXPECT_EQ (grid.row, static_cast<std::size_t> (elevation + 90));
                    // At the poles x and y are nothing but rounding residue, so the azimuth of the
                    // direction no longer tells which column was asked for.
                    if (std::abs (elevation) < 90)
                    {
                        // Adding 360 first keeps the remainder non-negative: azimuth -11 becomes
                        // 349 and -180 becomes 180.
                        EXPECT_EQ (grid.column, static_cast<std::size_t> ((azimuth + 360) % 360)) << azimuth;
                    }
                    pair.precise->compute (precise, p);
                    pair.fast->compute (fast, p);
                    pair.fast->compute (fastD, p);
                    ASSERT_EQ (fast.size(), precise.size());
                    ASSERT_EQ (fastD.size(), precise.size());
                    for (std::size_t i = 0; i < precise.size(); ++i)
                    {
                        EXPECT_NEAR (fast[i], precise[i], 1e-6f)
                            << dimension << "-D order " << order << " channel " << i << " at " << azimuth << ","
                            << elevation;
                        // Exact equality is intended: in fast mode the double output must be the
                        // float output widened, not a value recomputed in double.
                        EXPECT_EQ (fastD[i], static_cast<double> (fast[i]));
                    }
                }
        }
}

TEST (HoaEncoding, FastReadsTheNearestWholeDegreeElsewhere)
{
    std::mt19937 rng (17);
    // Elevation stops at 89.4 so that it rounds to 89 at most. At 90 the pole row would be read,
    // where azimuth loses its meaning. The fixed seed makes each run use the same directions.
    std::uniform_real_distribution<double> azimuths (-180.0, 180.0), elevations (-89.4, 89.4);
    olv::Vector<float> fast, precise, atGrid, corner;
    for (int dimension : { 2, 3 })
        for (unsigned order : { 1u, 3u, 5u })
        {
            auto& pair = encoders (order, dimension);
            for (int k = 0; k < 300; ++k)
            {
                const double azimuth = azimuths (rng), elevation = elevations (rng);
                // Measures how close the fraction of an angle is to one half. For 12.4995 the
                // fraction 0.4995 is 0.0005 away, below 1e-3, so the sample is skipped.
                auto nearTie = [] (double v) { return std::abs (std::abs (v - std::trunc (v)) - 0.5) < 1e-3; };
                if (nearTie (azimuth) || nearTie (elevation))
                    continue; // float rounding of the angles may pick either neighbour
                const olv::Point3 p = directionFromDegrees (azimuth, elevation);
                pair.fast->compute (fast, p);
                pair.precise->compute (precise, p);
                // The expected result is the precise encoding at the rounded angles. Azimuth 12.3
                // and elevation -4.6 must therefore read the cell at 12 and -5.
                pair.precise->compute (atGrid, wholeDegreeDirection (static_cast<int> (std::nearbyint (azimuth)),
                                                                     static_cast<int> (std::nearbyint (elevation))));

                // The change of the harmonics over the half degree around p: the largest
                // difference to the corners of its one-degree cell.
                std::vector<double> bound (precise.size(), 0.0);
                // Floor and ceiling give the four surrounding whole-degree directions. The nearest
                // grid point is one of them, so the error of the fast value cannot exceed the
                // largest corner difference, apart from the small allowance for rounding.
                for (double da : { std::floor (azimuth), std::ceil (azimuth) })
                    for (double de : { std::floor (elevation), std::ceil (elevation) })
                    {
                        pair.precise->compute (corner, directionFromDegrees (da, de));
                        for (std::size_t i = 0; i < bound.size(); ++i)
                            bound[i] = std::max (bound[i], static_cast<double> (std::abs (corner[i] - precise[i])));
                    }
                for (std::size_t i = 0; i < precise.size(); ++i)
                {
                    EXPECT_NEAR (fast[i], atGrid[i], 1e-6f) << "channel " << i << " at " << azimuth << "," << elevation;
                    EXPECT_LE (std::abs (fast[i] - precise[i]), bound[i] + 1e-6) << "channel " << i;
                }
            }
        }
}

//==============================================================================
/** A direction whose navigation azimuth (Point3::getAzimuth) is exactly the
    given float, found by stepping x one float at a time. */
olv::Point3 directionWithExactAzimuth (float azimuthDeg)
{
    // Starts within rounding of the wanted azimuth with z at 0, so stepping x leaves the direction
    // on the horizon. Raising x raises the azimuth only while y is positive, so the angle asked
    // for must lie in the front half, as 0.5, 1.5 and 2.5 do.
    olv::Point3 p = directionFromDegrees (azimuthDeg, 0.0);
    // The step count is bounded because some floats may not be reachable by changing x alone. In
    // that case the last point tried is returned, so a caller that relies on an exact angle has to
    // check it.
    for (int step = 0; step < 100000 && p.getAzimuth() != azimuthDeg; ++step)
        p.x = std::nextafter (p.x, p.getAzimuth() < azimuthDeg ? 2.0f : -2.0f);
    return p;
}

// Expected cell of one direction, with rows from 0 to 180 and columns from 0 to 360, both ends
// included.
struct GridCase
{
    const char* name;
    olv::Point3 direction;
    std::size_t row, column;
};

TEST (HoaEncoding, GridIndicesOfSpecialDirections)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Azimuth -0.3 is 359.7 on the full circle and rounds to column 360, not back to 0. Directions
    // without a usable length or with a non-finite coordinate share cell (90, 90), the cell of +x.
    // For 1e-30 the square is 1e-60, below the smallest float, so the length becomes zero, while a
    // lone z of 1e-20 must still count as up or down. Halves go to the even neighbour: 0.5 to 0,
    // but 1.5 and 2.5 both to 2.
    const GridCase cases[] = {
        { "front", { 0.0f, 1.0f, 0.0f }, 90, 0 },
        { "right", { 1.0f, 0.0f, 0.0f }, 90, 90 },
        { "left", { -1.0f, 0.0f, 0.0f }, 90, 180 + 90 },
        { "back", { 0.0f, -1.0f, 0.0f }, 90, 180 },
        { "just left of front rounds to 360", directionFromDegrees (-0.3, 0.0), 90, 360 },
        { "straight up", { 0.0f, 0.0f, 1.0f }, 180, 90 },
        { "nearly up, any azimuth", directionFromDegrees (-120.0, 89.7), 180, 240 },
        { "straight down", { 0.0f, 0.0f, -3.0f }, 0, 90 },
        { "zero vector", { 0.0f, 0.0f, 0.0f }, 90, 90 },
        { "NaN coordinate", { nan, 1.0f, 0.0f }, 90, 90 },
        { "infinite coordinate", { 0.0f, inf, 0.0f }, 90, 90 },
        { "squares underflow upwards", { 0.0f, 0.0f, 1e-20f }, 180, 90 },
        { "squares underflow downwards", { 0.0f, 0.0f, -1e-20f }, 0, 90 },
        { "length underflows to zero", { 1e-30f, 0.0f, 1e-30f }, 90, 90 },
        { "tie 0.5 to even", directionWithExactAzimuth (0.5f), 90, 0 },
        { "tie 1.5 to even", directionWithExactAzimuth (1.5f), 90, 2 },
        { "tie 2.5 to even", directionWithExactAzimuth (2.5f), 90, 2 },
    };
    for (const auto& c : cases)
    {
        const Grid grid = Vort::HoaLookupTableSet::getGridIndices (c.direction);
        EXPECT_EQ (grid.row, c.row) << c.name;
        EXPECT_EQ (grid.column, c.column) << c.name;
    }
    // Confirms that the search really hit a tie. A neighbouring float would round the ordinary way
    // and the tie cases would prove nothing.
    EXPECT_EQ (directionWithExactAzimuth (1.5f).getAzimuth(), 1.5f);
}

TEST (HoaEncoding, TablesCoverTheGridAndRepeatColumnZero)
{
    // Order 2 in three dimensions has (2 + 1) * (2 + 1) = 9 channels, with one table each.
    const Vort::HoaLookupTableSet set (2, 3, N::SN3D);
    ASSERT_EQ (set.getNumTables(), 9u);
    // Channel 0 does not depend on direction, so a single cell is enough, and reading it at row
    // 123, column 45 must still return that cell.
    EXPECT_EQ (set.getTable (0).getNumRows(), 1u);
    EXPECT_EQ (set.getTable (0).getNumColumns(), 1u);
    EXPECT_NEAR (set.getTable (0).getValue (123, 45), 1.0f, 1e-7f);
    for (std::size_t i = 1; i < 9; ++i)
    {
        const auto& t = set.getTable (i);
        ASSERT_EQ (t.getNumRows(), 181u);
        ASSERT_EQ (t.getNumColumns(), 361u);
        unsigned n = 0;
        int m = 0;
        // The channel index alone fixes which harmonic a table holds: index 5 is order 2, degree
        // -1, since 2 * 3 - 1 = 5.
        olv::Ambisonics::getOrderAndDegree (static_cast<unsigned> (i), 3, olv::Ambisonics::ChannelOrdering::ACN, n, m);
        EXPECT_EQ (t.getOrder(), n);
        EXPECT_EQ (t.getDegree(), m);
        // Azimuths just below 360 round to column 360. Repeating column 0 there lets such a lookup
        // proceed without wrapping the index.
        for (std::size_t r = 0; r < 181; ++r)
            EXPECT_NEAR (t.getValue (r, 360), t.getValue (r, 0), 1e-6f) << "table " << i << " row " << r;
    }
    // Row 180 is straight up: the same value in every column.
    for (std::size_t c = 0; c <= 360; c += 37)
        EXPECT_NEAR (set.getTable (2).getValue (180, c), 1.0f, 1e-6f);

    // In two dimensions order 3 gives 2 * 3 + 1 = 7 tables. The last two hold degrees -3 and 3,
    // the sine and cosine parts of the highest order.
    const Vort::HoaLookupTableSet circular (3, 2, N::SN2D);
    ASSERT_EQ (circular.getNumTables(), 7u);
    EXPECT_EQ (circular.getTable (5).getDegree(), -3);
    EXPECT_EQ (circular.getTable (6).getDegree(), 3);
}

TEST (HoaEncoding, NormalizationChangeReachesAnExistingTableSet)
{
    Vort::HoaEncodingVector encoder (2, 3, N::SN3D);
    encoder.setMode (Mode::fast);
    // A plain pointer to the set held by the encoder. It is kept to show below that later changes
    // update this same set instead of replacing it.
    const auto* set = encoder.getLookupTableSet();
    ASSERT_NE (set, nullptr);

    encoder.setNormalization (N::N3D);
    EXPECT_EQ (encoder.getLookupTableSet(), set);
    for (std::size_t i = 0; i < set->getNumTables(); ++i)
        EXPECT_EQ (set->getTable (i).getNormalization(), N::N3D);

    Vort::HoaEncodingVector reference (2, 3, N::N3D);
    olv::Vector<float> fast, precise;
    // Whole degrees are chosen so that the table lookup and the precise reference describe the
    // same direction. Elsewhere they would differ by the rounding to the grid.
    const olv::Point3 p = directionFromDegrees (40.0, 20.0);
    encoder.compute (fast, p);
    reference.compute (precise, p);
    for (std::size_t i = 0; i < precise.size(); ++i)
        EXPECT_NEAR (fast[i], precise[i], 2e-6f) << i;

    // Back to precise keeps the set (already in N3D); fast again reuses it.
    encoder.setMode (Mode::precise);
    EXPECT_EQ (encoder.getLookupTableSet(), set);
    // Lies off the grid on purpose. A lookup would return the values for 40 and 20 degrees, so
    // exact equality with the reference shows that the precise path is in use again.
    encoder.compute (fast, directionFromDegrees (40.4, 20.3));
    reference.compute (precise, directionFromDegrees (40.4, 20.3));
    for (std::size_t i = 0; i < precise.size(); ++i)
        EXPECT_EQ (fast[i], precise[i]) << i;

    encoder.setNormalization (N::FuMa); // while precise: the kept set follows
    encoder.setMode (Mode::fast);
    EXPECT_EQ (encoder.getLookupTableSet(), set);
    for (std::size_t i = 0; i < set->getNumTables(); ++i)
        EXPECT_EQ (set->getTable (i).getNormalization(), N::FuMa);
}

#if ! defined(ORVEL_TEST_UNDER_SANITIZER)
/** Bytes of address space in use (from /proc/self/statm). */
rlim_t addressSpaceInUse()
{
    // The first number in statm is the total program size in pages, the quantity that RLIMIT_AS
    // restricts. Multiplying by the page size gives bytes: 1000 pages of 4096 bytes are 4096000.
    std::ifstream statm ("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t> (pages) * static_cast<rlim_t> (sysconf (_SC_PAGESIZE));
}

TEST (HoaEncoding, FailedTableBuildKeepsThePreviousMode)
{
    Vort::HoaEncodingVector encoder (6, 3, N::SN3D);
    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_AS, &saved), 0);
    // Room for a few tables of 255 KiB, not for the 49 of order 6.
    rlimit limited = saved;
    // A table of 181 by 361 floats takes 261364 bytes, so 2 MiB holds about eight of them. Only
    // the soft limit is lowered, because a process may raise that again up to its hard limit.
    limited.rlim_cur = addressSpaceInUse() + 2 * 1024 * 1024;
    // setrlimit rejects a soft limit above the hard one, so the test is skipped where the hard
    // limit is already that tight.
    if (saved.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved.rlim_max)
        GTEST_SKIP() << "address-space limit too low to test";
    ASSERT_EQ (setrlimit (RLIMIT_AS, &limited), 0);
    // Records the outcome as text, so that nothing is judged while memory is short. The initial
    // value stands if setMode returns normally.
    std::string message = "no exception";
    try
    {
        encoder.setMode (Mode::fast);
    }
    catch (const olv::Exception& e)
    {
        message = e.what();
    }
    catch (...)
    {
        message = "another exception";
    }
    // Every exception is caught above, so this line is reached and the limit is lifted before the
    // expectations run, which may themselves allocate.
    ASSERT_EQ (setrlimit (RLIMIT_AS, &saved), 0);
    EXPECT_EQ (message, "out of memory");
    // A failed switch must leave the encoder as it was: still precise and without a partly built
    // set.
    EXPECT_EQ (encoder.getMode(), Mode::precise);
    EXPECT_EQ (encoder.getLookupTableSet(), nullptr);

    olv::Vector<float> out;
    encoder.compute (out, olv::Point3 (0.0f, 1.0f, 0.0f));
    // Encoding still works after the failure and gives all (6 + 1) * (6 + 1) = 49 channels.
    EXPECT_EQ (out.size(), 49u);
    encoder.setMode (Mode::fast); // with memory back, the build succeeds
    EXPECT_EQ (encoder.getMode(), Mode::fast);
    EXPECT_NE (encoder.getLookupTableSet(), nullptr);
}
#endif
} // namespace
