// Texts of sample rates, gains and times in status lines, in the "C" locale
// whatever the process locale.

#include "dsp/dsp/Formatters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace
{
struct RateCase
{
    float rate;
    const char* withUnit;
    const char* withoutUnit;
};

// The short kHz form is not used for every rate above 1000: 88200 and 22050 stay in Hz. Below that
// form the fraction is cut, so 999.9 gives 999 and not 1000. Mega and giga values carry two
// decimals.
const RateCase rateCases[] = {
    { 44100.0f, "44.1 kHz", "44.1k" },
    { 48000.0f, "48 kHz", "48k" },
    { 96000.0f, "96 kHz", "96k" },
    { 1000.0f, "1 kHz", "1k" },
    { 88200.0f, "88200 Hz", "88200" },
    { 22050.0f, "22050 Hz", "22050" },
    { 500.0f, "500 Hz", "500" },
    { 999.9f, "999 Hz", "999" },
    { 1.5e6f, "1.50 MHz", "1.50M" },
    { 2.5e6f, "2.50 MHz", "2.50M" },
    { 3e9f, "3.00 GHz", "3.00G" },
};

struct GainCase
{
    float value;
    int decimals;
    bool withUnit;
    const char* expected;
};

// With zero decimals the value is cut towards zero, so 6.9 gives +6 and -6.9 gives -6. Gains carry
// a plus sign. Exact zero and NaN print a bare 0, whatever number of decimals is asked for.
const GainCase decibelCases[] = {
    { -3.5f, 1, true, "-3.5 dB" },
    { 0.0f, 2, true, "0 dB" },
    { 6.9f, 0, false, "+6" },
    { -6.9f, 0, true, "-6 dB" },
    { 0.125f, 2, false, "+0.13" },  // half rounds up
    { -0.001f, 2, true, "-0.00 dB" }, // the sign of a tiny loss stays
    { 3.25f, -1, true, "+3.25 dB" },  // the default float form
    { 1234567.0f, -1, false, "+1.23457e+06" },
    { NAN, 1, true, "0 dB" },
};

// Times follow the same cutting rule but have no plus sign.
const GainCase millisecondCases[] = {
    { 10.9f, 0, true, "10 ms" },
    { -2.7f, 0, true, "-2 ms" },
    { 1.5f, 2, false, "1.50" },
    { -1.5f, 1, true, "-1.5 ms" },
    { 0.25f, -1, true, "0.25 ms" },
    { 3e10f, 0, false, "2147483647" }, // beyond 32 bits: the largest value
};

class Formatters : public ::testing::TestWithParam<const char*>
{
protected:
    // German text uses a decimal comma, so a formatter that followed the process locale would give
    // "44,1 kHz" there.
    void SetUp() override
    {
        const char* wanted = GetParam();
        if (wanted != nullptr && std::setlocale (LC_ALL, wanted) == nullptr)
            GTEST_SKIP() << wanted << " is not installed";
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    void TearDown() override { std::setlocale (LC_ALL, "C"); }
};

TEST_P (Formatters, SampleRates)
{
    for (const auto& t : rateCases)
    {
        EXPECT_EQ (olv::formatSampleRate (t.rate, true), t.withUnit) << t.rate;
        EXPECT_EQ (olv::formatSampleRate (t.rate, false), t.withoutUnit) << t.rate;
    }
}

TEST_P (Formatters, Decibels)
{
    for (const auto& t : decibelCases)
        EXPECT_EQ (olv::formatDecibels (t.value, t.decimals, t.withUnit), t.expected) << t.value;
}

TEST_P (Formatters, Milliseconds)
{
    for (const auto& t : millisecondCases)
        EXPECT_EQ (olv::formatMilliseconds (t.value, t.decimals, t.withUnit), t.expected) << t.value;
    // With two arguments the flag is the unit switch, not a number of decimals, and the time is
    // cut to whole milliseconds. -0.5 becomes 0 without a minus sign.
    EXPECT_EQ (olv::formatMilliseconds (10.4f, true), "10 ms");
    EXPECT_EQ (olv::formatMilliseconds (-0.5f, false), "0");
}

// Test names may not hold the dots and dashes of a locale name, so a plain word is chosen by the
// first letter.
INSTANTIATE_TEST_SUITE_P (Locales, Formatters, ::testing::Values ("C", "de_DE.UTF-8"),
                          [] (const auto& info) { return std::string (info.param[0] == 'C' ? "C" : "German"); });

} // namespace
