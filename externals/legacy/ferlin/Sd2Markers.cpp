// Markers and rate of a Sound Designer II file's resources; see FerlinReaders.h.
#include "FerlinReaders.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace ferlin
{
namespace
{
// Decodes two big-endian Sound Designer II resources: marker records into names and positions, and
// a text into an integer sample rate. Both readers bound each access by the size passed in.
// sdmlMarkers keeps the records before the first bad one, while strSampleRate gives a rate or
// fails.
int32_t be32s (const uint8_t* p) noexcept
{
    return int32_t ((uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | p[3]);
}
}

MarkerOutput sdmlMarkers (const uint8_t* sdml, size_t size)
{
    MarkerOutput out;
    if (sdml == nullptr || size < 8)
        return out;
    // Signed, so a stored 0xFFFF is -1 and gives no markers.
    const int count = int16_t ((sdml[6] << 8) | sdml[7]);
    size_t at = 8;
    for (int i = 0; i < count; ++i)
    {
        if (size < 20 || at > size - 20)
            break;
        const uint8_t* r = sdml + at;
        const int32_t position = be32s (r + 4);
        const uint32_t id = uint16_t ((r[14] << 8) | r[15]);
        const int32_t length = be32s (r + 16);
        if (length < 0 || size_t (length) > size - at - 20)
            break;
        std::string name (reinterpret_cast<const char*> (r + 20), size_t (length) < 255 ? size_t (length) : 255);
        name = name.substr (0, name.find ('\0'));
        if (length == 0)
            name = ntostr (id);
        out.markers.push_back ({ name, int64_t (position) });
        // Names have no padding here: a length of 5 moves 25 bytes.
        at += 20 + size_t (length);
    }
    out.count = long (out.markers.size());
    return out;
}

bool strSampleRate (const uint8_t* str, size_t size, int& rate)
{
    if (str == nullptr || size < 1)
        return false;
    // At most 255, so the closing zero fits into text.
    const size_t length = str[0] < size - 1 ? str[0] : size - 1;
    char text[256];
    std::memcpy (text, str + 1, length);
    text[length] = 0;
    float value = 0.0f;
    // sscanf follows the locale's decimal sign. uselocale changes it for the calling thread only.
    locale_t c = newlocale (LC_ALL_MASK, "C", locale_t (0));
    locale_t previous = c != locale_t (0) ? uselocale (c) : locale_t (0);
    const int scanned = std::sscanf (text, "%f", &value);
    if (c != locale_t (0))
    {
        // The earlier locale returns first, as one in use must not be freed.
        uselocale (previous);
        freelocale (c);
    }
    // Truncated to an int, which must stay a usable rate.
    if (scanned != 1 || ! std::isfinite (value) || value < 1.0f || value >= 2147483648.0f)
        return false;
    // 44100.7 gives 44100. On failure rate keeps its old value.
    rate = int (value);
    return true;
}
}
