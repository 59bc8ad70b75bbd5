// Signatures as texts: eight result buffers used in turn, so that up to eight
// signature texts can be alive in one message.
#include "libsdif/src/SdifInternal.h"

namespace
{
char gSignatureTexts[8][5];
unsigned gNextSignatureText = 0;
}

const char* SdifSignatureToText (SdifSignature signature)
{
    char* t = gSignatureTexts[gNextSignatureText];
    gNextSignatureText = (gNextSignatureText + 1) % 8;
    t[0] = char ((signature >> 24) & 0xFF);
    t[1] = char ((signature >> 16) & 0xFF);
    t[2] = char ((signature >> 8) & 0xFF);
    t[3] = char (signature & 0xFF);
    t[4] = 0;
    return t;
}

SdifSignature SdifStringToSignature (const char* text)
{
    uint32_t s = 0;
    for (int i = 0; i < 4; ++i)
    {
        const unsigned char c = (text != nullptr && text[0] != 0) ? static_cast<unsigned char> (*text++) : 0;
        s = (s << 8) | c;
        if (c == 0)
            text = nullptr;
    }
    return s;
}
