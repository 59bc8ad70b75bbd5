/*
 * Pins both version texts, the 32-bit sample size and the default rate of 44100.
 */
#include "dsp/common/Version.h"

#include <gtest/gtest.h>

TEST (Version, Texts)
{
    EXPECT_EQ (olv::getVersionText (false), "libolv v5.0.0");
    EXPECT_EQ (olv::getVersionText (true), "libolv v5.0.0 (32-bit float)");
    EXPECT_EQ (olv::getSampleBits(), 32);
    EXPECT_EQ (olv::getDefaultSampleRate(), 44100.0f);
}
