/*
 * Escapes text for XML in a single pass, so replacements are not escaped again, though entities
 * already in the input are. Attribute values escape every special character handled here, while
 * element text lets a few exact inline tags through.
 */
#include "max/XmlText.h"

olv::String orvelmax_xmlattribute (const olv::String& text)
{
    olv::String out;
    for (char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

olv::String orvelmax_xmltext (const olv::String& text)
{
    static const char* const kInlineTags[] = { "<br/>", "<m>", "</m>", "<o>", "</o>" };
    olv::String out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '<')
        {
            bool tag = false;
            for (const char* t : kInlineTags)
            {
                const olv::String tagText (t);
                if (text.compare (i, tagText.size(), tagText) == 0)
                {
                    out += tagText;
                    // Stops on the tag's last character because the loop's own increment follows:
                    // a five-character tag at index 4 sets i to 8, and reading resumes at 9.
                    i += tagText.size() - 1;
                    tag = true;
                    break;
                }
            }
            if (! tag)
                out += "&lt;";
        }
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}
