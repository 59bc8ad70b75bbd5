/*
 * Gives the HRTF loaders their shared recursive lock and the check that makes a load throw inside
 * an audio block.
 */
#include "space/hrtf/HrtfFileLock.h"
#include "dsp/common/Exception.h"
#include "dsp/dsp/AudioProcessorBase.h"

namespace Vort {

std::recursive_mutex& hrtfFileMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void refuseLoadInsideBlock()
{
    if (olv::AudioProcessorBase::isInsideBlock())
        OLV_THROW ("HRTF sets are not loaded on the audio thread");
}

} // namespace Vort
