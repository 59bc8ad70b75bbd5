#pragma once

// Rendering and measuring helpers of the late-reverberation tests.

#include "space/reverb/Reverb.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace reverbtest
{
/** Drives the stage block by block, the same block input on every line. */
struct Render
{
    explicit Render (Vort::Reverb& r, unsigned block = 512) : reverb (r), block (block)
    {
        const unsigned n = r.getNumLines();
        in.assign (n, std::vector<float> (block, 0.0f));
        out.assign (n, std::vector<float> (block, 0.0f));
        for (unsigned c = 0; c < n; ++c)
        {
            ip.push_back (in[c].data());
            op.push_back (out[c].data());
        }
    }
    /** One block; input[c] (may be empty) is the block's input of every line. */
    void run (const std::vector<float>* input = nullptr)
    {
        for (auto& x : in)
            std::fill (x.begin(), x.end(), 0.0f);
        if (input)
            for (auto& x : in)
                std::copy (input->begin(), input->begin() + std::min<size_t> (block, input->size()), x.begin());
        reverb.process (op.data(), ip.data(), block);
    }
    /** Output of one channel summed, or the sum of squares over all channels per sample. */
    void appendEnergy (std::vector<double>& e) const
    {
        for (unsigned i = 0; i < block; ++i)
        {
            double s = 0.0;
            for (const auto& y : out)
                s += double (y[i]) * y[i];
            e.push_back (s);
        }
    }
    Vort::Reverb& reverb;
    unsigned block;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> ip, op;
};

/** Decay time (s) from Schroeder's backward integral of an energy envelope, fitted
    by least squares between fromDb and toDb and extrapolated to -60 dB. */
inline double decayTime (const std::vector<double>& energy, double rate, double fromDb = -10.0, double toDb = -40.0)
{
    std::vector<double> edc (energy.size());
    double acc = 0.0;
    for (size_t i = energy.size(); i-- > 0;)
        edc[i] = acc += energy[i];
    const double total = edc[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t k = 0;
    for (size_t i = 0; i < edc.size(); ++i)
    {
        const double db = 10.0 * std::log10 (edc[i] / total);
        if (db > fromDb || db < toDb)
            continue;
        const double t = i / rate;
        sx += t; sy += db; sxx += t * t; sxy += t * db;
        ++k;
    }
    const double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}

/** A one-octave band-pass (RBJ cookbook, constant peak gain, Q = sqrt 2), run twice. */
inline std::vector<float> octaveBand (const std::vector<float>& x, double fc, double rate)
{
    const double w = 2.0 * M_PI * fc / rate, alpha = std::sin (w) / (2.0 * std::sqrt (2.0));
    const double b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * std::cos (w), a2 = 1 - alpha;
    std::vector<float> y = x;
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (float& v : y)
        {
            const double in = v, o = (b0 * in + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1; x1 = in; y2 = y1; y1 = o;
            v = static_cast<float> (o);
        }
    }
    return y;
}

} // namespace reverbtest
