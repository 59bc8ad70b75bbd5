// The shelf display model against scipy: the section and its magnitude
// (fixtures/make-shelf-response-fixtures.py, an independent float32 design).
#include "dsp/dsp/filters/BiquadResponse.h"
#include "dsp/dsp/filters/HLShelfResponse.h"
#include "tests/olv/filters/FixtureCsv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int kPoints = 200;
constexpr int kFirstDb = 12;
// scipy evaluates H(e^jw) as a complex ratio, the model as |H|^2 from six
// precomputed terms: both double, for gains within +-60 dB the paths agree
// to a few ulps of the squared magnitude.
constexpr double kBiquadTolDb = 1e-9;
// The model designs in float32 as the script does; tan and pow in float32
// may differ in the last bit between libm and numpy.
constexpr double kShelfTolDb = 1e-4;

double frequencyAt (int i)
{
    return std::pow (10.0, std::log10 (20.0) + (std::log10 (20000.0) - std::log10 (20.0)) * i / (kPoints - 1));
}

std::vector<std::vector<double>> fixtureRows()
{
    auto rows = olvtest::readCsvRows (olvtest::filterFixturePath ("shelf-response-fs44100.csv"));
    EXPECT_EQ (rows.size(), 20u);
    return rows;
}

olv::HLShelfParameters blockOf (const std::vector<double>& r)
{
    return { (float) r[0], (float) r[1], (float) r[2], (float) r[3], (float) r[4], (float) r[5] };
}
} // namespace

TEST (ShelfResponse, BiquadMagnitudeMatchesFreqz)
{
    for (const auto& r : fixtureRows())
    {
        ASSERT_EQ (r.size(), (size_t) (kFirstDb + kPoints));
        olv::BiquadCoefficients c;
        c.set (r[6], r[7], r[8], r[9], r[10], r[11]);
        olv::BiquadResponse response;
        response.setCoefficients (c);
        for (int i = 0; i < kPoints; ++i)
            ASSERT_NEAR (response.getMagnitudeDb (frequencyAt (i)), r[kFirstDb + i], kBiquadTolDb)
                << "block " << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " " << r[4] << " " << r[5]
                << " at " << frequencyAt (i) << " Hz";
    }
}

TEST (ShelfResponse, ShelfModelMatchesFreqzAndKeepsTheBlock)
{
    for (const auto& r : fixtureRows())
    {
        const olv::HLShelfParameters block = blockOf (r);
        const olv::HLShelfParameters before = block;
        olv::HLShelfResponse model;
        model.setParameters (block);
        EXPECT_TRUE (block == before);
        for (int i = 0; i < kPoints; ++i)
            ASSERT_NEAR (model.getMagnitudeDb (frequencyAt (i)), r[kFirstDb + i], kShelfTolDb)
                << "block " << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " " << r[4] << " " << r[5]
                << " at " << frequencyAt (i) << " Hz";
    }
}

TEST (ShelfResponse, NewModelsAreFlatAtZeroDb)
{
    const olv::BiquadResponse identity;
    const olv::HLShelfResponse shelf;
    for (double f : { 20.0, 1000.0, 20000.0 })
    {
        EXPECT_EQ (identity.getMagnitudeDb (f), 0.0);
        EXPECT_NEAR (shelf.getMagnitudeDb (f), 0.0, 1e-12);
    }
    EXPECT_EQ (identity.getSampleRate(), 44100.0);
    EXPECT_EQ (identity.getMagnitudeDb (1000.0f), 0.0f);
}

TEST (ShelfResponse, GainsAndFloor)
{
    olv::HLShelfResponse model;
    model.setParameters ({ -6.0f, 0, 0, 0, 250, 4000 });
    for (int i = 0; i < kPoints; i += 7)
        EXPECT_NEAR (model.getMagnitudeDb (frequencyAt (i)), -6.0, 1e-5); // 10^(-6/20) in float32

    // G0 -200 dB: |H|^2 = 1e-20 is below the floor 2.22e-16, so the result
    // is the floor's 10 log10 (2.22e-16) = -156.5 dB, finite.
    model.setParameters ({ -200.0f, 0, 0, 0, 250, 4000 });
    for (int i = 0; i < kPoints; i += 7)
    {
        const double db = model.getMagnitudeDb (frequencyAt (i));
        EXPECT_TRUE (std::isfinite (db));
        EXPECT_NEAR (db, 10.0 * std::log10 (2.220446049250313e-16), 1e-9);
    }

    // A zero numerator (b = 0) is held to the floor too, not -inf.
    olv::BiquadResponse zero;
    olv::BiquadCoefficients c;
    c.set (0, 0, 0, 1, 0, 0);
    zero.setCoefficients (c);
    EXPECT_TRUE (std::isfinite (zero.getMagnitudeDb (1000.0)));
}

TEST (ShelfResponse, ModelDesignsFromItsClippedCopy)
{
    olv::HLShelfResponse over, at;
    over.setParameters ({ 0, 40.0f, 0, 0, 250, 4000 });
    at.setParameters ({ 0, 30.0f, 0, 0, 250, 4000 });
    EXPECT_EQ (over.getClippedParameters().Gl, 30.0f);
    for (double f : { 20.0, 300.0, 5000.0 })
        EXPECT_EQ (over.getMagnitudeDb (f), at.getMagnitudeDb (f));
}
