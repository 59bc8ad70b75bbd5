#pragma once
// A point array from a list, for the geometry tests.
#include "dsp/geometry/Point3Array.h"

#include <initializer_list>

namespace geomtest
{
inline olv::Point3Array makeArray (std::initializer_list<olv::Point3> points)
{
    olv::Point3Array a;
    for (const auto& p : points)
        a.push_back (p);
    return a;
}
}
