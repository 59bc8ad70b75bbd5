#include "dsp/text/StringHelper.h"

namespace olv {
namespace StringHelper {

bool isQuoted (const std::string& text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    const char last = text.back();
    return (first == '"' && last == '"') || (first == '\'' && last == '\'');
}

std::string quoted (const std::string& text)
{
    if (isQuoted (text))
        return text;
    return "\"" + text + "\"";
}

} // namespace StringHelper
} // namespace olv
