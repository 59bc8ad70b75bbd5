#include "dsp/common/Version.h"

namespace olv {

namespace {
// A constant initialiser: set before any dynamic initialisation, so static
// objects of other units built at load already see it.
constexpr float kDefaultSampleRate = 44100.0f;
const float defaultSampleRate = kDefaultSampleRate;
} // namespace

std::string getVersionText (bool withSampleFormat)
{
    std::string text = "libolv v" + std::to_string (kVersionMajor) + "." + std::to_string (kVersionMinor)
                       + "." + std::to_string (kVersionPatch);
    if (withSampleFormat)
        text += " (" + std::to_string (getSampleBits()) + "-bit float" + ")";
    return text;
}

int getSampleBits() noexcept
{
    return 32;
}

float getDefaultSampleRate() noexcept
{
    return defaultSampleRate;
}

} // namespace olv
