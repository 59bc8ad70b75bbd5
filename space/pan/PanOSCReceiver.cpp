#include "space/pan/PanOSCReceiver.h"

#include "space/pan/Pan.h"

namespace Vort
{
PanOSCReceiver::~PanOSCReceiver() = default;

bool PanOSCReceiver::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    // The addresses common to every endpoint and the "/dsp" addresses, on the
    // panner's own OSC part.
    return panner.processBaseOscMessage (message, origin);
}

olv::OSCBundle PanOSCReceiver::getState() const
{
    olv::OSCBundle state;
    state.addBundle (panner.getDspState());
    return state;
}
} // namespace Vort
