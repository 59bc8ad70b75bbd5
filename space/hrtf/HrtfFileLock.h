#pragma once
#include <mutex>

namespace Vort {

/** The one process-wide lock over every call into the SDIF reader, the SOFA
    reader and netCDF: none of them is safe to use from two threads at once.
    Recursive, so that helpers that take it can be called by loaders that
    already hold it. */
std::recursive_mutex& hrtfFileMutex();

} // namespace Vort

namespace Vort {

/** Throws olv::Exception "HRTF sets are not loaded on the audio thread" when
    the calling thread is running a processor's block; every HRTF load calls
    it first. */
void refuseLoadInsideBlock();

} // namespace Vort
