// Audio-file loading and MAT export of the audio buffers.

#include "dsp/containers/AudioBufferBase.h"

#include "dsp/audiofiles/AudioFileReader.h"
#include "dsp/common/Exception.h"
#include "dsp/math/Matrix.h"
#include "dsp/text/StringHelper.h"

#include <cstring>
#include <memory>

namespace olv
{
template <typename T>
bool AudioBufferBase<T>::saveAsMatFile (const File& file, const std::string& name)
{
    // The matrix starts at zero, so a channel with no samples attached is saved as a row of zeros.
    // Row c begins at c x numSamples, for example element 4 for channel 1 of 4 samples.
    Matrix<float> m (numChannels, numSamples, 0.0f);
    for (unsigned c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr && numSamples > 0)
            std::memcpy (m.data.data() + static_cast<std::size_t> (c) * numSamples, channels[c], numSamples * sizeof (float));
    return m.saveAsMatFile (file, name, true);
}

template <typename T>
bool AudioBufferBase<T>::loadChannel (const File& file, unsigned channelIndex)
{
    std::unique_ptr<AudioFileReader> reader (AudioFileReader::createReader (file));
    if (reader == nullptr)
        return false;
    // Checked before the resize, so a bad index throws with the buffer still in its old shape; a
    // two-channel file accepts 0 and 1.
    if (channelIndex >= reader->getNumChannels())
    {
        const String& path = file.getFullPathName();
        OLV_THROW ("Invalid channel index " + StringHelper::toString (channelIndex) + " for file "
                   + (StringHelper::isQuoted (path) ? path : StringHelper::quoted (path)));
    }
    // The virtual resize also stores the file's length in numSamples, which the read below relies
    // on.
    resize (1, static_cast<std::size_t> (reader->getLengthInSamples()));
    return reader->readIntoChannel (*this, 0, 0, numSamples, channelIndex, 0);
}

template <typename T>
bool AudioBufferBase<T>::load (const File& file)
{
    std::unique_ptr<AudioFileReader> reader (AudioFileReader::createReader (file));
    if (reader == nullptr)
        return false;
    resize (reader->getNumChannels(), static_cast<std::size_t> (reader->getLengthInSamples()));
    // When the read fails, the result is false but the new shape stays.
    return reader->read (*this, 0, numSamples, 0);
}

// Instantiated one by one because these three bodies are visible here and not where the rest of
// the class is instantiated.
template bool AudioBufferBase<float>::saveAsMatFile (const File&, const std::string&);
template bool AudioBufferBase<float>::loadChannel (const File&, unsigned);
template bool AudioBufferBase<float>::load (const File&);

} // namespace olv
