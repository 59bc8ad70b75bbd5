#pragma once

// Helpers of the binaural panner tests: channel buffers driven through a
// processor's own per-block operations, and small HRTF sets built in memory.

#include "dsp/geometry/Point3.h"
#include "space/hrtf/HrtfData.h"
#include "space/pan/Pan.h"

#include <cmath>
#include <functional>
#include <vector>

namespace bintest
{
/** Input and output channels with pointer tables. */
struct Buffers
{
    Buffers (unsigned inputs, unsigned outputs, std::size_t n)
        : in (inputs, std::vector<float> (n, 0.0f)), out (outputs, std::vector<float> (n, 0.0f))
    {
        for (auto& c : in)
            inPointers.push_back (c.data());
        for (auto& c : out)
            outPointers.push_back (c.data());
    }
    float** ins() { return inPointers.data(); }
    float** outs() { return outPointers.data(); }

    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPointers, outPointers;
};

/** Runs the whole of b.in through f (out, in, n) in blocks of `block`. */
inline void runBlocks (Buffers& b, unsigned block, const std::function<void (float**, float**, unsigned)>& f)
{
    const std::size_t length = b.in.empty() ? b.out[0].size() : b.in[0].size();
    std::vector<float*> ins (b.in.size()), outs (b.out.size());
    for (std::size_t offset = 0; offset < length; offset += block)
    {
        const unsigned n = (unsigned) std::min<std::size_t> (block, length - offset);
        for (std::size_t c = 0; c < ins.size(); ++c)
            ins[c] = b.in[c].data() + offset;
        for (std::size_t c = 0; c < outs.size(); ++c)
            outs[c] = b.out[c].data() + offset;
        f (outs.data(), ins.data(), n);
    }
}

/** A set filled by hand (its load does nothing). */
class TestSet : public Vort::HrtfData
{
public:
    void load (const olv::String&) override {}
};

/** A set of the given shape: point i at positions[i] with filter rows made
    by row (i, channel) (numCoefficients values), ITD itds[i] (0 when
    empty); the search tree built. */
inline TestSet makeSet (const std::vector<olv::Point3>& positions, unsigned channels, unsigned numCoefficients,
                        Vort::Hrtfs::FilterType filterType, Vort::Hrtfs::Architecture architecture,
                        const std::function<std::vector<float> (unsigned, unsigned)>& row,
                        const std::vector<float>& itds = {})
{
    TestSet set;
    set.setSize ((unsigned) positions.size(), channels, numCoefficients);
    auto& infos = set.getInfos();
    infos.name = "test set";
    infos.architecture = architecture;
    infos.filterType = filterType;
    infos.numChannels = channels;
    infos.numCoefficients = numCoefficients;
    infos.numPoints = (unsigned) positions.size();
    infos.samplingRate = 44100.0f;
    for (unsigned i = 0; i < (unsigned) positions.size(); ++i)
    {
        auto& p = set.getPoint (i);
        p.index = i;
        p.position = positions[i];
        p.itd = itds.empty() ? 0.0f : itds[i];
        for (unsigned c = 0; c < channels; ++c)
        {
            const auto values = row (i, c);
            for (unsigned k = 0; k < numCoefficients && k < values.size(); ++k)
                p.coefficients (c, k) = values[k];
        }
    }
    set.buildSearchTree();
    return set;
}

/** One pure-gain section b0 = g (the rest of a cascade identity). */
inline std::vector<float> gainSections (float g, unsigned sections)
{
    std::vector<float> v;
    for (unsigned s = 0; s < sections; ++s)
    {
        const float b0 = s == 0 ? g : 1.0f;
        v.insert (v.end(), { b0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f });
    }
    return v;
}

/** Index of the largest |x|. */
inline std::size_t peakIndex (const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    std::size_t best = from;
    for (std::size_t i = from; i < to; ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

inline double maxAbs (const std::vector<float>& x)
{
    double m = 0.0;
    for (float v : x)
        m = std::max (m, (double) std::abs (v));
    return m;
}
} // namespace bintest
