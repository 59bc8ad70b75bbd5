/*
 * Turns sample rates, gains and times into short text for status lines. The public functions
 * choose the unit and sign and mostly leave the digits to two private helpers, one for whole
 * numbers and one for decimals. Whole numbers are cut toward zero rather than rounded, so 999.9
 * reads as "999 Hz".
 */
#include "dsp/dsp/Formatters.h"

#include "dsp/text/StringHelper.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace olv
{
namespace
{
/** The value truncated toward zero, as decimal digits; a value beyond the
    64-bit range (or not finite) takes the default float form instead. */
std::string truncatedText (double value)
{
    // The limit sits just below 2^63, about 9.223e18, because casting a larger double to long long
    // is undefined.
    if (std::isfinite (value) && std::fabs (value) < 9.2e18)
        return std::to_string (static_cast<long long> (value));
    return StringHelper::toString (value, 0);
}

/** The value with the given decimals, by the library's number formatting. */
std::string decimalsText (double value, int decimals)
{
    if (decimals == 0)
        return truncatedText (value);
    // Here 0 asks toString for its default float form and not for zero digits, so the
    // zero-decimals case has to be caught above.
    return StringHelper::toString (value, decimals > 0 ? decimals : 0);
}
} // namespace

std::string formatSampleRate (float rate, bool withUnit)
{
    std::string text;
    // Needs its own test: 44.1 is not a whole number, so the last branch would print "44100 Hz".
    if (rate == 44100.0f)
        text = "44.1 kHz";
    else if (rate < 1000.0f)
        text = truncatedText (rate) + " Hz";
    else if (rate >= 1e9f)
        text = StringHelper::toString (static_cast<double> (rate / 1e9f), "%.2f") + " GHz";
    else if (rate >= 1e6f)
        text = StringHelper::toString (static_cast<double> (rate / 1e6f), "%.2f") + " MHz";
    else
    {
        // 96000 gives 96 and prints "96 kHz"; 22050 gives 22.05 and prints "22050 Hz".
        const float q = rate / 1000.0f;
        if (q == std::trunc (q))
            text = truncatedText (q) + " kHz";
        else
            text = truncatedText (rate) + " Hz";
    }

    if (withUnit)
        return text;

    // "22050 Hz" ends as "22050" and "2.00 MHz" as "2.00M".
    const auto hz = text.rfind ("Hz");
    if (hz != std::string::npos)
        text.erase (hz, 2);
    std::string compact;
    for (char c : text)
        if (c != ' ')
            compact += c;
    return compact;
}

// The sign follows the value and not the printed digits, so -0.4 with 0 decimals reads "-0".
std::string formatDecibels (float value, int decimals, bool withUnit)
{
    std::string text;
    if (value > 0.0f)
        text = "+" + decimalsText (value, decimals);
    else if (value < 0.0f)
        text = "-" + decimalsText (-static_cast<double> (value), decimals);
    else
        text = "0";
    if (withUnit)
        text += " dB";
    return text;
}

std::string formatMilliseconds (float value, int decimals, bool withUnit)
{
    std::string text;
    if (decimals == 0)
    {
        // Truncated toward zero to a signed 32-bit whole number (saturating).
        const double v = std::isnan (value) ? 0.0 : std::trunc (static_cast<double> (value));
        // Both limits are exact in a double, so the cast below cannot overflow: 3e9 gives
        // 2147483647.
        const double lo = static_cast<double> (std::numeric_limits<std::int32_t>::min());
        const double hi = static_cast<double> (std::numeric_limits<std::int32_t>::max());
        text = std::to_string (static_cast<std::int32_t> (v < lo ? lo : (v > hi ? hi : v)));
    }
    else
        text = decimalsText (value, decimals);
    if (withUnit)
        text += " ms";
    return text;
}

std::string formatMilliseconds (float value, bool withUnit)
{
    return formatMilliseconds (value, 0, withUnit);
}

} // namespace olv
