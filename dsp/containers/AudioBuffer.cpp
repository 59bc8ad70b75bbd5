/*
 * Keeps per-channel sample pointers over either one owned flat block or storage owned elsewhere.
 * An owning buffer checks the shape's size, obtains table and samples, stores the shape and only
 * then points the table into the block. The channel and sample count setters go through the
 * virtual resize, which reshapes the samples too in an owning buffer but just the table in a
 * reference.
 */
#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/AudioBufferReference.h"

#include "dsp/common/Exception.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

namespace olv
{
namespace
{
// The line is a parameter because __LINE__ used in here would report this helper instead of the
// failing call.
[[noreturn]] void throwReallocationFailed (unsigned numChannels, std::size_t numSamples, int line)
{
    throw Exception ("memory re-allocation failed (numChannels = " + std::to_string (numChannels)
                         + ", numSamples = " + std::to_string (numSamples) + ")",
                     SourceLocation (__FILE__, static_cast<std::uint64_t> (line)));
}

/** numChannels x numSamples, or false when the product does not fit a size. */
bool flatSize (unsigned numChannels, std::size_t numSamples, std::size_t& total) noexcept
{
    // Dividing the limit avoids a product that could wrap to a small size, and the zero test
    // guards the division. With 2 channels, a sample count above half the largest size is refused
    // and total stays unwritten.
    if (numChannels != 0 && numSamples > std::numeric_limits<std::size_t>::max() / numChannels)
        return false;
    total = static_cast<std::size_t> (numChannels) * numSamples;
    return true;
}

/** Runs a reshaping step, turning whatever it throws into olv::Exception
    located in this file (the library's wrapping convention). */
template <typename Fn>
void wrapped (Fn&& fn, int line)
{
    try
    {
        fn();
    }
    catch (const Exception& e)
    {
        throw Exception (e, SourceLocation (__FILE__, static_cast<std::uint64_t> (line)));
    }
    catch (const std::exception& e)
    {
        throw Exception (e, SourceLocation (__FILE__, static_cast<std::uint64_t> (line)));
    }
    catch (...)
    {
        throw exceptions::Unknown (SourceLocation (__FILE__, static_cast<std::uint64_t> (line)));
    }
}
} // namespace

// ---------------------------------------------------------------------------
template <typename T>
AudioBufferBase<T>::AudioBufferBase (unsigned numChannelsIn, std::size_t numSamplesIn)
    : numChannels (numChannelsIn), numSamples (numSamplesIn)
{
    channels.resize (numChannels);
}

template <typename T>
AudioBufferBase<T>::~AudioBufferBase()
{
    std::fill (channels.begin(), channels.end(), nullptr);
}

template <typename T>
void AudioBufferBase<T>::resize (unsigned newNumChannels, std::size_t newNumSamples)
{
    if (newNumChannels != numChannels)
    {
        // The table is resized before the count is stored, so a failed allocation leaves the two
        // in agreement.
        channels.resize (newNumChannels);
        numChannels = newNumChannels;
    }
    numSamples = newNumSamples;
}

template <typename T>
void AudioBufferBase<T>::setNumChannels (unsigned n)
{
    if (n != numChannels)
        resize (n, numSamples);
}

template <typename T>
void AudioBufferBase<T>::setNumSamples (std::size_t n)
{
    if (n != numSamples)
        resize (numChannels, n);
}

template <typename T>
double AudioBufferBase<T>::getMemorySize() const
{
    return 0.0;
}

// ---------------------------------------------------------------------------
template <typename T>
AudioBuffer<T>::AudioBuffer (unsigned numChannelsIn, std::size_t numSamplesIn)
    : AudioBufferBase<T> (numChannelsIn, numSamplesIn)
{
    std::size_t total = 0;
    if (! flatSize (numChannelsIn, numSamplesIn, total))
        throwReallocationFailed (numChannelsIn, numSamplesIn, __LINE__);
    wrapped ([&] { data.resize (total); }, __LINE__);
    pointChannels();
}

template <typename T>
AudioBuffer<T>::~AudioBuffer() = default;

template <typename T>
void AudioBuffer<T>::pointChannels() noexcept
{
    // Needs a table of numChannels entries and a block of numChannels x numSamples values: 2
    // channels of 4 samples start at elements 0 and 4. It has to run after a change of block or
    // shape, since a reallocation leaves the old pointers dangling.
    for (unsigned c = 0; c < this->numChannels; ++c)
        this->channels[c] = data.data() + static_cast<std::size_t> (c) * this->numSamples;
}

template <typename T>
void AudioBuffer<T>::resize (unsigned newNumChannels, std::size_t newNumSamples)
{
    if (newNumChannels == this->numChannels && newNumSamples == this->numSamples)
        return;

    std::size_t total = 0;
    if (! flatSize (newNumChannels, newNumSamples, total))
        throwReallocationFailed (newNumChannels, newNumSamples, __LINE__);

    // Everything that can fail comes first, into new storage, so that a
    // failure leaves the buffer as it was.
    Vector<T*> table;
    wrapped ([&] {
        // The table comes first: if it fails the samples are untouched, and if growing data fails
        // its old elements stay where the current table points.
        table.resize (newNumChannels);
        // Acts on the flat block, so a new sample count shifts values across channels. From 2 x 4
        // to 2 x 3, elements 0 to 5 stay, and element 3, once the last sample of channel 0,
        // becomes the first of channel 1.
        data.resize (total);
        if (data.size() != total)
            throwReallocationFailed (newNumChannels, newNumSamples, __LINE__);
    }, __LINE__);
    std::copy_n (this->channels.begin(), std::min (this->numChannels, newNumChannels), table.begin());
    this->channels.swap (table);
    this->numChannels = newNumChannels;
    this->numSamples = newNumSamples;
    pointChannels();
}

template <typename T>
void AudioBuffer<T>::resizeKeepingContent (unsigned newNumChannels, std::size_t newNumSamples)
{
    if (newNumChannels == this->numChannels && newNumSamples == this->numSamples)
        return;

    std::size_t total = 0;
    if (! flatSize (newNumChannels, newNumSamples, total))
        throwReallocationFailed (newNumChannels, newNumSamples, __LINE__);

    // A second block is needed because channels change their offsets; resize fills it with zeros,
    // which is what remains outside the overlap.
    Vector<T> reshaped;
    wrapped ([&] { reshaped.resize (total); }, __LINE__);
    const unsigned keptChannels = std::min (this->numChannels, newNumChannels);
    const std::size_t keptSamples = std::min (this->numSamples, newNumSamples);
    // From 2 x 4 to 3 x 6, the 4 samples of channel 1 move from element 4 to element 6.
    for (unsigned c = 0; c < keptChannels; ++c)
        std::copy_n (this->channels[c], keptSamples, reshaped.data() + static_cast<std::size_t> (c) * newNumSamples);

    Vector<T*> table;
    wrapped ([&] { table.resize (newNumChannels); }, __LINE__);
    this->channels.swap (table);
    this->numChannels = newNumChannels;
    this->numSamples = newNumSamples;
    // The copies read the old block through the old table, so this swap must follow them; the old
    // block is then freed with reshaped on return.
    data.swap (reshaped);
    pointChannels();
}

template <typename T>
double AudioBuffer<T>::getMemorySize() const
{
    // Capacity rather than size: shrinking through resize does not lower the figure. 262144 floats
    // give 1.0.
    const std::size_t bytes = data.capacity() * sizeof (T);
    return static_cast<double> (bytes) / 1048576.0;
}

template <typename T>
void AudioBuffer<T>::clear() noexcept
{
    std::fill (data.begin(), data.end(), T (0));
}

// ---------------------------------------------------------------------------
template <typename T>
void AudioBufferReference<T>::referTo (T** sources, unsigned newNumChannels, std::size_t newNumSamples, std::size_t offset)
{
    // Resizing first guarantees a slot for each entry written below; sources must hold at least
    // newNumChannels pointers.
    this->resize (newNumChannels, newNumSamples);
    for (unsigned c = 0; c < newNumChannels; ++c)
        this->channels[c] = sources[c] + offset;
}

// The headers declare these instantiations extern, so other units link to the ones made here.
template class AudioBufferBase<float>;
template class AudioBuffer<float>;
template class AudioBufferReference<float>;

} // namespace olv
