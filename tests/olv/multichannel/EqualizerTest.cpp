// olv::MonoEqualizer and olv::MultiEqualizer against the cookbook's closed
// form |H| (RBJ peaking EQ, computed here in double precision).

#include "dsp/common/Exception.h"
#include "dsp/dsp/multichannel/MultiEqualizer.h"
#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Measurements.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
/** |H(f)| of the RBJ cookbook peaking filter (f0, Q, dB) at rate fs. */
double peakMagnitude (double f, double f0, double q, double db, double fs)
{
    // A is the square root of the linear peak gain, hence 40 and not 20: 6 dB gives A = 1.4125,
    // and A * A = 1.9953 is the gain at f0.
    const double A = std::pow (10.0, db / 40.0);
    const double w0 = 2.0 * M_PI * f0 / fs;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double b0 = 1 + alpha * A, b1 = -2 * std::cos (w0), b2 = 1 - alpha * A;
    const double a0 = 1 + alpha / A, a1 = -2 * std::cos (w0), a2 = 1 - alpha / A;
    // z stands for a delay of one sample on the unit circle, e^(-jw), so b1 and a1 multiply z and
    // b2 and a2 multiply z * z. The coefficients need no division by a0, as it cancels in the
    // ratio.
    const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * f / fs);
    return std::abs ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z));
}

// Measures the gain at one frequency from a sine run through the processor, as a magnitude without
// phase. Only output channel 0 is read. The caller's processor is used as it stands, so its state
// carries over from one measurement to the next.
double measuredGain (olv::AudioProcessorBase& eq, double f, double fs)
{
    const std::vector<float> x = olvtest::sine (f, fs, 16384, 0.25);
    const olvtest::Channels y = olvtest::runBlocks (eq, { x });
    return std::abs (olvtest::goertzelGain (y[0], x, f, fs, 4096));
}

TEST (Equalizer, PeakBandMatchesTheCookbook)
{
    constexpr double fs = 48000.0;
    for (bool immediate : { true, false })
    {
        // Band 0 is never set, so the single-peak formula fits only if an untouched band passes
        // the signal unchanged.
        olv::MultiEqualizer eq (1, 2);
        eq.setSampleRateAndBufferSize (static_cast<float> (fs), 256, true);
        eq.setBandType (0, 1, olv::BiquadCookbook::peak, immediate);
        eq.setBandFrequency (0, 1, 1000.0f, immediate);
        eq.setBandQ (0, 1, 2.0f, immediate);
        eq.setBandGain (0, 1, 6.0f, immediate);
        for (double f : { 1000.0, 300.0, 2500.0 })
            EXPECT_NEAR (measuredGain (eq, f, fs), peakMagnitude (f, 1000.0, 2.0, 6.0, fs), 2e-3)
                << f << " Hz, immediate " << immediate;
        // +6 dB at f0: |H(f0)| = A^2 = 10^(6/20).
        EXPECT_NEAR (measuredGain (eq, 1000.0, fs), std::pow (10.0, 0.3), 2e-3);
    }
}

TEST (Equalizer, NewBandsAndChannelsAreFlat)
{
    olv::MultiEqualizer eq (2, 4);
    // Grows from two channels to three; the added channel must have the four bands given to the
    // constructor.
    eq.setNumChannels (3);
    EXPECT_EQ (eq.getChannel (2).getNumBands(), 4u);
    EXPECT_NEAR (measuredGain (eq, 700.0, 44100.0), 1.0, 1e-4);
    olv::MonoEqualizer mono (3);
    EXPECT_NEAR (measuredGain (mono, 5000.0, 44100.0), 1.0, 1e-4);
}

TEST (Equalizer, BadBandValuesAreRefused)
{
    olv::MultiEqualizer eq (1, 1);
    eq.setBandType (0, 0, olv::BiquadCookbook::peak, true);
    // A gain other than 0 lets the check below tell a kept value from one put back to flat.
    eq.setBandGain (0, 0, 3.0f, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A Q of 0 would divide by zero in alpha = sin(w0) / (2 Q).
    EXPECT_THROW (eq.setBandQ (0, 0, 0.0f, true), olv::Exception);
    EXPECT_THROW (eq.setBandQ (0, 0, -1.0f, true), olv::Exception);
    EXPECT_THROW (eq.setBandGain (0, 0, nan, true), olv::Exception);
    EXPECT_THROW (eq.setBandFrequency (0, 0, nan, true), olv::Exception);
    // A refused call must leave the band as it was: Q and frequency still hold their initial
    // values, the gain the 3 dB set above.
    EXPECT_EQ (eq.getChannel (0).getBand (0).q, 1.0);
    EXPECT_EQ (eq.getChannel (0).getBand (0).gainDb, 3.0);
    EXPECT_EQ (eq.getChannel (0).getBand (0).frequency, 1000.0);
}

TEST (Equalizer, ResetIsFlatAt44100)
{
    olv::MonoEqualizer mono (1);
    // Moves the rate away from 44100 first, so that the values read after the reset can only come
    // from the reset.
    mono.setSampleRateAndBufferSize (48000.0f, 512, true);
    mono.reset (true);
    EXPECT_EQ (mono.getSampleRate(), 44100.0f);
    // The band holds a sample rate of its own, which must follow the processor's.
    EXPECT_EQ (mono.getBand (0).sampleRate, 44100.0);
}

TEST (Equalizer, BlockLength)
{
    const olvtest::ProcessorFactory equalizer = [] {
        auto eq = std::make_unique<olv::MultiEqualizer> (2, 2);
        eq->setSampleRateAndBufferSize (48000.0f, 128, true);
        // Only channel 1 gets a peak, so the two channels are processed differently.
        eq->setBandType (1, 0, olv::BiquadCookbook::peak, false);
        eq->setBandGain (1, 0, -9.0f, false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (eq));
    };
    const olvtest::ProcessorFactory shelf = [] {
        auto m = std::make_unique<olv::MultiFadedHLShelf> (2);
        m->setSampleRateAndBufferSize (48000.0f, 128, true);
        m->setParameters (olv::HLShelfParameters (0, 6, 0, -6, 200, 5000), false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (m));
    };
    olvtest::RunOptions options;
    // 300 is longer than the buffer size of 128 set in both factories, and 7 is far shorter.
    options.blockLengths = { 300, 7 };
    // Different seeds give the channels different noise, so mixed-up channels would show.
    const olvtest::Channels input { olvtest::noise (6000, 1), olvtest::noise (6000, 2) };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (equalizer, input, options));
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (shelf, input, options));
}

} // namespace
