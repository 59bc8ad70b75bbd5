#pragma once

#include "dsp/containers/AudioBufferBase.h"

namespace olv
{
/** A channel-pointer table over storage owned elsewhere: a window onto another
    buffer or onto host buffers, without copying. It owns only its table.

    The caller guarantees that every channel it points at holds the samples
    the reference is used for, as long as the reference is used. */
template <typename T>
class AudioBufferReference : public AudioBufferBase<T>
{
public:
    using AudioBufferBase<T>::AudioBufferBase;

    /** Reshapes the table (resize, table only), then points entry c at
        channels[c] + offset for every c. Nothing is copied. Allocates when the
        channel count grows. */
    void referTo (T** channels, unsigned numChannels, std::size_t numSamples, std::size_t offset = 0);

    /** Points channel c (below getNumChannels()) at the given samples. */
    void setChannel (unsigned c, T* samples) noexcept { this->channels[c] = samples; }
};

extern template class AudioBufferReference<float>;

} // namespace olv
