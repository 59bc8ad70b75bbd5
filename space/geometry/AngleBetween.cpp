#include "space/geometry/AngleBetween.h"

#include "dsp/geometry/VbapTriplets.h"

namespace Vort
{
float angleBetween (const olv::Point3& a, const olv::Point3& b) noexcept
{
    // The triangulation's distance measure is the same function.
    return olv::VbapTriplets::angleBetween (a, b);
}
} // namespace Vort
