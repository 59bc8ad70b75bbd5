/*
 * Measures how the rendered output of an eight-line reverb decays, with air absorption off.
 * Impulse or noise blocks go through Render, silent blocks follow, and the output is collected.
 * Decay times come from decayTime on the energy, after octaveBand where a single band is wanted;
 * the infinite case compares mean levels instead.
 */
#include "space/reverb/Reverb.h"

#include "RenderHelpers.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using reverbtest::Render;
using reverbtest::decayTime;
using reverbtest::octaveBand;

TEST (Reverb, DecayTimeFollowsTr0)
{
    for (float tr0 : { 0.5f, 2.0f, 8.0f })
    {
        SCOPED_TRACE ("tr0 " + std::to_string (tr0));
        Vort::Reverb r (8);
        r.setAirEnabled (false);
        r.setTrh (1.0f, true);
        // Lines of 20 to 42.5 ms: enough passes within the fitted range at 0.5 s.
        r.setDelaysFromMinSum (20.0f, 250.0f, 0.5f, true);
        r.setTr0 (tr0, true);
        Render render (r);
        std::vector<float> pulse = olvtest::impulse (512);
        std::vector<double> energy;
        render.run (&pulse);
        render.appendEnergy (energy);
        // At 60 dB per tr0 this covers about 90 dB, well past the -40 dB end of the fit, so the
        // cut tail hardly bends the backward integral. For 0.5 s, 64.6 truncates to 64 and the 1
        // makes it 65 blocks, the pulse block included.
        const size_t blocks = static_cast<size_t> (1.5 * tr0 * 44100.0 / 512.0) + 1;
        for (size_t b = 1; b < blocks; ++b)
        {
            render.run();
            render.appendEnergy (energy);
        }
        EXPECT_NEAR (decayTime (energy, 44100.0), tr0, 0.05 * tr0);
    }
}

TEST (Reverb, InfiniteKeepsTheLevel)
{
    Vort::Reverb r (8);
    r.setAirEnabled (false);
    r.setInfinite (true);
    r.setTr0 (2.0f, true);
    r.updateDecay (true);
    Render render (r);
    const std::vector<float> burst = olvtest::noise (512, 3);
    for (int b = 0; b < 10; ++b)
        render.run (&burst);
    for (int b = 0; b < 20; ++b)
        render.run();
    std::vector<double> windows;
    for (int w = 0; w < 10; ++w)
    {
        std::vector<double> e;
        // 87 blocks, about 1.01 s: a finite 2 s decay would drop some 30 dB from one window to the
        // next.
        for (size_t s = 0; s < 44100; s += 512)
        {
            render.run();
            render.appendEnergy (e);
        }
        double sum = 0;
        for (double v : e)
            sum += v;
        windows.push_back (10.0 * std::log10 (sum / e.size()));
    }
    for (double w : windows)
        EXPECT_NEAR (w, windows[0], 0.5);
}

TEST (Reverb, HighBandDecaysAtTrhTimesTr0)
{
    Vort::Reverb r (8);
    r.setAirEnabled (false);
    r.setFh (2000.0f, true);
    r.setTrh (0.5f, true);
    r.setTr0 (2.0f, true);
    Render render (r, 512);
    std::vector<float> pulse = olvtest::impulse (512);
    std::vector<float> sum;
    render.run (&pulse);
    const size_t blocks = static_cast<size_t> (3.0 * 44100 / 512);
    // Output is read before the next run, so the pulse's own block is kept. The lines are summed
    // with their signs because the band filter needs a waveform, not an energy.
    for (size_t b = 0; b < blocks; ++b)
    {
        for (unsigned i = 0; i < 512; ++i)
        {
            float s = 0;
            for (const auto& y : render.out)
                s += y[i];
            sum.push_back (s);
        }
        render.run();
    }
    auto bandDecay = [&] (double fc)
    {
        const std::vector<float> band = octaveBand (sum, fc, 44100.0);
        std::vector<double> e (band.size());
        for (size_t i = 0; i < band.size(); ++i)
            e[i] = double (band[i]) * band[i];
        return decayTime (e, 44100.0);
    };
    // With fh at 2 kHz, 8 kHz lies two octaves above it and decays in 0.5 x 2 s = 1 s; 700 Hz lies
    // about 1.5 octaves below and keeps nearly the full 2 s.
    const double high = bandDecay (8000.0), mid = bandDecay (700.0);
    EXPECT_LT (high, mid);
    EXPECT_NEAR (high, 1.0, 0.15);
    EXPECT_NEAR (mid, 2.0, 0.3);
}
