// The status text of a processor for the host's status dump.

#include "dsp/dsp/AudioProcessorBase.h"
#include "dsp/dsp/Formatters.h"
#include "dsp/text/StringHelper.h"

#include <sstream>

namespace olv
{
void AudioProcessorBase::printStatus (std::ostream& stream) const
{
    stream << "samplerate           : " << formatSampleRate (sampleRate, true) << '\n';
    stream << "buffersize           : " << bufferSize << '\n';
    const unsigned latency = getEffectiveLatency();
    // The time is truncated to whole milliseconds: 30 samples at 48000 Hz are 0.625 ms and print
    // as "30 samples = 0 ms".
    if (latency != 0)
        stream << "latency              : " << latency << " samples = "
               << formatMilliseconds (static_cast<float> (latency) * 1000.0f / sampleRate, true) << '\n';
    else
        stream << "latency              : 0" << '\n';
}

Vector<std::string> AudioProcessorBase::getStatusText() const
{
    std::ostringstream stream;
    // A new stream takes the global locale, whose digit grouping could print a block size of 1024
    // as "1,024". The classic locale must be set before printStatus writes.
    stream.imbue (std::locale::classic());
    printStatus (stream);
    Vector<std::string> lines;
    for (const auto& line : StringHelper::split (stream.str(), '\n', true))
        lines.push_back (line);
    return lines;
}

} // namespace olv
