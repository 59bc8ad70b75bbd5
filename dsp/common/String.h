#pragma once

#include <string>

namespace olv {

/** The library's byte string. */
using String = std::string;

} // namespace olv
