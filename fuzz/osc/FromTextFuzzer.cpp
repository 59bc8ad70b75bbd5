// Fuzz target: parsing a message from one line of text, then printing it.
// A line that does not parse must end in an olv::Exception.
#include "dsp/common/Exception.h"
#include "dsp/osc/OscMessage.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    try
    {
        const std::string line (reinterpret_cast<const char*> (data), size);
        const auto message = olv::OSCMessage::fromText (line);
        (void) message.toText();
        (void) message.matches ("/source/1/xyz");
        (void) message.matchesPrefix ("/preset/load");
    }
    catch (const olv::Exception&)
    {
    }

    return 0;
}
