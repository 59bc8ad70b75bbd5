#pragma once

#include "dsp/containers/AudioBufferBase.h"

#include <cstddef>
#include <limits>

namespace Vort
{
/** destination += gain x source, channel by channel, over the channels and
    samples the two buffers share (and at most maxSamples samples). Never
    allocates. */
void accumulateChannels (olv::AudioBufferBase<float>& destination, const olv::AudioBufferBase<float>& source,
                         float gain, std::size_t maxSamples = std::numeric_limits<std::size_t>::max()) noexcept;
} // namespace Vort
