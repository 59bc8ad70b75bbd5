/*
 * Limits six reverberation decay values to fixed ranges as they are constructed and hands them out
 * as an OSC bundle; fields assigned later stay unlimited until clamp is called again.
 */
#include "space/reverb/ReverbDecayParameters.h"

#include <algorithm>

namespace Vort
{

ReverbDecayParameters::ReverbDecayParameters (float tr0_, float trl_, float trm_, float trh_, float fl_, float fh_) noexcept
    : tr0 (tr0_), trl (trl_), trm (trm_), trh (trh_), fl (fl_), fh (fh_)
{
    clamp();
}

void ReverbDecayParameters::clamp() noexcept
{
    tr0 = std::max (tr0, 0.1f);
    trl = std::max (trl, 0.1f);
    trm = std::max (trm, 0.1f);
    trh = std::max (trh, 0.1f);
    // The inner max raises and the outer min lowers, so 5 Hz becomes 10, 24000 Hz becomes 20000
    // and 250 Hz stays.
    fl = std::min (std::max (fl, 10.0f), 20000.0f);
    fh = std::min (std::max (fh, 10.0f), 20000.0f);
}

olv::OSCBundle ReverbDecayParameters::getState() const
{
    olv::OSCBundle state;
    state.addMessage (olv::OscPatternAddress ("/tr0"), tr0);
    state.addMessage (olv::OscPatternAddress ("/trl"), trl);
    state.addMessage (olv::OscPatternAddress ("/trm"), trm);
    state.addMessage (olv::OscPatternAddress ("/trh"), trh);
    state.addMessage (olv::OscPatternAddress ("/fl"), fl);
    state.addMessage (olv::OscPatternAddress ("/fh"), fh);
    return state;
}

} // namespace Vort
