#pragma once

#include "dsp/containers/AudioBufferBase.h"

namespace olv
{
/** An audio buffer that owns its samples: one contiguous, 16-byte aligned block
    of numChannels x numSamples values in which channel c starts at element
    c x numSamples (channels lie one after another).

    Thread: a buffer belongs to one processor; every reshape may allocate and
    moves the storage, so references pointed into it must be pointed again. */
template <typename T>
class AudioBuffer : public AudioBufferBase<T>
{
public:
    /** A buffer of numChannels x numSamples zeros; (0, 0) is empty. Allocates;
        throws olv::Exception when the storage cannot be obtained. */
    AudioBuffer (unsigned numChannels = 0, std::size_t numSamples = 0);

    /** Frees the samples, then the table. */
    ~AudioBuffer() override;

    /** Takes a new shape. Nothing happens (no allocation) when the shape is the
        current one. Otherwise the flat block is resized (leading values keep
        their place, new values are 0; samples are not moved between channels)
        and the table re-pointed, so channel contents survive only when
        channels are added or removed at the end with the same sample count.
        Allocates; throws olv::Exception "memory re-allocation failed
        (numChannels = ..., numSamples = ...)" when the storage cannot be had
        (also when the shape's size overflows), leaving the buffer unchanged. */
    void resize (unsigned numChannels, std::size_t numSamples) override;

    /** Takes a new shape keeping each channel's samples in place: the overlap
        of the old and new shapes keeps its samples, everything else is 0.
        Allocates; throws as resize. */
    virtual void resizeKeepingContent (unsigned numChannels, std::size_t numSamples);

    /** The capacity of the sample block in mebibytes. */
    double getMemorySize() const override;

    /** Sets every sample of every channel to 0. Never allocates. */
    void clear() noexcept;

    /** The whole flat block (getNumChannels() x getNumSamples() values). */
    T* getData() noexcept { return data.data(); }

private:
    void pointChannels() noexcept;

    Vector<T> data;
};

extern template class AudioBuffer<float>;

} // namespace olv
