#pragma once

#include <string>

namespace olv {

/** The library's version. */
constexpr int kVersionMajor = 5;
constexpr int kVersionMinor = 0;
constexpr int kVersionPatch = 0;

/** "libolv v5.0.0", followed by " (32-bit float)" when withSampleFormat. */
std::string getVersionText (bool withSampleFormat);

/** 32: the bit depth of the library's float samples. */
int getSampleBits() noexcept;

/** The sample rate new ramps start with, 44100 Hz. Constant-initialised, so
    it holds before any dynamic initialiser of any translation unit runs. */
float getDefaultSampleRate() noexcept;

} // namespace olv
