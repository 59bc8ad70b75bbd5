// Audio-file loading and MAT export of the audio buffers. They belong with the
// audio-file readers; until those are in the library, every call reports
// failure without touching the buffer.

#include "dsp/containers/AudioBufferBase.h"

namespace olv
{
template <typename T>
bool AudioBufferBase<T>::saveAsMatFile (const File&, const std::string&)
{
    return false;
}

template <typename T>
bool AudioBufferBase<T>::loadChannel (const File&, unsigned)
{
    return false;
}

template <typename T>
bool AudioBufferBase<T>::load (const File&)
{
    return false;
}

template bool AudioBufferBase<float>::saveAsMatFile (const File&, const std::string&);
template bool AudioBufferBase<float>::loadChannel (const File&, unsigned);
template bool AudioBufferBase<float>::load (const File&);

} // namespace olv
