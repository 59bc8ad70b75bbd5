// Markers of an AIFF or AIFC MARK chunk; see FerlinReaders.h.
#include "FerlinReaders.h"

#include <cmath>

namespace ferlin
{
// Reads the markers of a copied MARK chunk and supplies helpers for number text, rates and times.
// aiffMarkers walks the records in order, stops at the first that does not fit, and names unnamed
// ones through ntostr. The count it reports is that of the markers kept, not the stored one.
std::string ntostr (uint32_t n)
{
    std::string digits;
    for (; n != 0; n /= 10)
        digits.insert (digits.begin(), char ('0' + n % 10));
    return digits;
}

bool isValidRate (double rateHz) noexcept { return std::isfinite (rateHz) && rateHz > 0.0; }

float singleTimeMs (int64_t position, int rateHz) noexcept
{
    // Single precision holds whole frames only up to 2^24, so later positions are rounded.
    return float (position) / float (rateHz) * 1000.0f;
}

double waveTimeMs (int64_t position, uint32_t rateHz) noexcept
{
    return double (position) * 1000.0 / double (rateHz);
}

MarkerOutput aiffMarkers (const uint8_t* mark, size_t size, bool peak)
{
    MarkerOutput out;
    if (mark == nullptr || size < 10)
        return out;
    // The chunk ends at its own size or at the copy's end, whichever is first.
    const uint64_t declared = 8 + ((uint64_t (mark[4]) << 24) | (uint32_t (mark[5]) << 16) | (uint32_t (mark[6]) << 8) | mark[7]);
    const size_t end = declared < size ? size_t (declared) : size;
    const unsigned count = (unsigned (mark[8]) << 8) | mark[9];
    size_t at = 10;
    for (unsigned i = 0; i < count; ++i)
    {
        // A record has 7 fixed bytes: id, position and name length. Testing end first keeps the
        // subtraction from wrapping.
        if (end < 7 || at > end - 7)
            break;
        const uint8_t* m = mark + at;
        const uint32_t id = (uint32_t (m[0]) << 8) | m[1];
        const uint32_t position = (uint32_t (m[2]) << 24) | (uint32_t (m[3]) << 16) | (uint32_t (m[4]) << 8) | m[5];
        const size_t length = m[6];
        if (length > end - at - 7)
            break;
        std::string name (reinterpret_cast<const char*> (m + 7), length);
        name = name.substr (0, name.find ('\0'));
        if (name.empty())
            name = ntostr (id);
        else if (peak && name.back() == ' ')
            name.pop_back();
        out.markers.push_back ({ name, int64_t (position) });
        // The length byte and the name together fill an even number of bytes: a length of 4 gets a
        // pad byte (12 in all), a length of 3 none (10).
        at += 7 + length + (length % 2 == 0 ? 1 : 0);
    }
    out.count = long (out.markers.size());
    return out;
}
}
