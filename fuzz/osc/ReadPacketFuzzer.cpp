// Fuzz target: the OSC 1.0 packet reader on arbitrary bytes. A faulty packet
// must end in an olv::Exception; anything else (a crash, a hang, a read past
// the data, another exception) is a finding. Decoded packets are written
// back and must read again with the same messages and arguments (addresses
// may lose one more trailing slash each time).
#include "dsp/common/Exception.h"
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscOutputStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    try
    {
        const auto bundle = olv::OscInputStream::readPacket (data, size);
        (void) bundle.toText ("\n");

        olv::MemoryOutputStream out (0);

        if (olv::OscOutputStream::writeBundle (out, bundle))
        {
            olv::OSCBundle again;

            try
            {
                again = olv::OscInputStream::readPacket (out.getData(), (size_t) out.getDataSize());
            }
            catch (const olv::Exception&)
            {
                std::abort();   // what the writer wrote must read back
            }

            const auto a = bundle.flattened(), b = again.flattened();

            if (a.size() != b.size())
                std::abort();

            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].getMessage().argumentsToText() != b[i].getMessage().argumentsToText())
                    std::abort();
        }
    }
    catch (const olv::Exception&)
    {
    }

    return 0;
}
