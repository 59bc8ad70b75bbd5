#pragma once

#include "dsp/containers/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace olv
{
class File;

/** A table of per-channel sample pointers with a shape (channels x samples).

    The base owns only the table: it neither allocates nor frees samples.
    `AudioBuffer` adds owned storage the table points into, `AudioBufferReference`
    points the table into storage owned elsewhere. Processors read the table
    as a `T**` (one pointer per channel).

    Thread: a buffer belongs to one processor and has no lock. */
template <typename T>
class AudioBufferBase
{
public:
    /** Stores the shape and creates a table of numChannels null pointers. Allocates. */
    AudioBufferBase (unsigned numChannels = 0, std::size_t numSamples = 0);

    /** Sets every table entry to null and frees the table. */
    virtual ~AudioBufferBase();

    AudioBufferBase (const AudioBufferBase&) = delete;
    AudioBufferBase& operator= (const AudioBufferBase&) = delete;

    /** Reshapes the table: when the channel count changes, the first
        min(old, new) pointers stay and new entries are null; the sample count
        is stored in every case. No sample storage is touched. Allocates when
        the channel count grows. */
    virtual void resize (unsigned numChannels, std::size_t numSamples);

    /** `resize (n, getNumSamples())` when n differs from the channel count. */
    virtual void setNumChannels (unsigned n);

    /** `resize (getNumChannels(), n)` when n differs from the sample count. */
    virtual void setNumSamples (std::size_t n);

    /** Writes the buffer as a MAT file, one row per channel, under the given
        variable name; true on success. */
    virtual bool saveAsMatFile (const File& file, const std::string& name);

    /** Loads one channel of an audio file into a one-channel buffer; false when
        there is no reader or the read fails. */
    virtual bool loadChannel (const File& file, unsigned channelIndex);

    /** Loads a whole audio file (its channels and frames); false when there is
        no reader or the read fails. */
    virtual bool load (const File& file);

    /** The sample storage owned, in mebibytes: 0 here. */
    virtual double getMemorySize() const;

    /** Number of channels. */
    unsigned getNumChannels() const noexcept { return numChannels; }

    /** Number of samples (frames) per channel. */
    std::size_t getNumSamples() const noexcept { return numSamples; }

    /** The channel table, numChannels entries (null where nothing is attached);
        null when there are no channels. */
    T** getChannels() noexcept { return numChannels > 0 ? channels.data() : nullptr; }

    /** Pointer to the first sample of channel c (c below getNumChannels()). */
    T* getChannel (unsigned c) const noexcept { return channels[c]; }

protected:
    unsigned numChannels = 0;
    std::size_t numSamples = 0;
    Vector<T*> channels;
};

extern template class AudioBufferBase<float>;

} // namespace olv
