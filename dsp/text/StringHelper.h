#pragma once

#include <string>

namespace olv {

/** Free functions over 8-bit texts (std::string). */
namespace StringHelper {

/** True when the text begins and ends with a double quote, or begins and ends
    with a single quote (a text of one quote character counts). */
bool isQuoted (const std::string& text);

/** A copy of the text between double quotes, unless it isQuoted already. */
std::string quoted (const std::string& text);

} // namespace StringHelper
} // namespace olv
