#pragma once
#include "dsp/geometry/Point3Array.h"

namespace Vort {

// The 710 directions of the built-in set as points at distance 1.
olv::Point3Array getBuiltInDirections();

} // namespace Vort
