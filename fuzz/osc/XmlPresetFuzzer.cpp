// Fuzz target: the ".xml" preset reader on a document in memory. A document
// that is refused must end in an olv::Exception.
#include "dsp/common/Exception.h"
#include "dsp/osc/OscInterface.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    try
    {
        const std::string text (reinterpret_cast<const char*> (data), size);
        const auto bundle = olv::OscInterface::readXmlPresetFromText (text, "fuzz.xml");
        (void) bundle.toText ("\n");
    }
    catch (const olv::Exception&)
    {
    }

    return 0;
}
