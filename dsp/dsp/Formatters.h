#pragma once

#include <string>

namespace olv
{
/** Text of a sample rate for status lines, in the "C" locale.
    With the unit: exactly 44100 gives "44.1 kHz"; below 1000 the whole number
    and " Hz"; from 1e9 "%.2f" of rate / 1e9 and " GHz"; from 1e6 "%.2f" of
    rate / 1e6 and " MHz"; otherwise rate / 1000 and " kHz" when that is a whole
    number, else the whole number of the rate and " Hz". Without the unit the
    last "Hz" and every space are removed (48000 gives 48k). */
std::string formatSampleRate (float rate, bool withUnit);

/** Text of a gain in dB: "+" or "-" and the magnitude (truncated to a whole
    number when decimals is 0, with that many decimals when above 0, the
    default float form when below), "0" alone for 0 (or NaN); " dB" when
    withUnit. */
std::string formatDecibels (float value, int decimals, bool withUnit);

/** Text of a time in ms: truncated toward zero to a whole number when decimals
    is 0, with that many decimals when above 0, the default float form when
    below; no sign added; " ms" when withUnit. */
std::string formatMilliseconds (float value, int decimals, bool withUnit);

/** formatMilliseconds with 0 decimals. */
std::string formatMilliseconds (float value, bool withUnit);

} // namespace olv
