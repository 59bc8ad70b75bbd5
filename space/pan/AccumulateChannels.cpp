#include "space/pan/AccumulateChannels.h"

#include <algorithm>

namespace Vort
{
void accumulateChannels (olv::AudioBufferBase<float>& destination, const olv::AudioBufferBase<float>& source,
                         float gain, std::size_t maxSamples) noexcept
{
    const unsigned channels = std::min (destination.getNumChannels(), source.getNumChannels());
    const std::size_t n = std::min ({ destination.getNumSamples(), source.getNumSamples(), maxSamples });
    for (unsigned c = 0; c < channels; ++c)
    {
        float* d = destination.getChannel (c);
        const float* s = source.getChannel (c);
        for (std::size_t k = 0; k < n; ++k)
            d[k] += gain * s[k];
    }
}
} // namespace Vort
