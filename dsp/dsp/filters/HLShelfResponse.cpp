/*
 * Fills the cookbook's shelf block, updates the cookbook, then hands the resulting section to the
 * base class, in that order.
 */
#include "dsp/dsp/filters/HLShelfResponse.h"

namespace olv
{
namespace
{
constexpr BiquadCookbook::Type shelfType = BiquadCookbook::hlshelf;
} // namespace

HLShelfResponse::HLShelfResponse()
    : BiquadResponse (44100.0), cookbook (&shelfType)
{
    HLShelfParameters::setDefault (cookbook.shelf);
    cookbook.update();
    section = cookbook.coefficients;
    setCoefficients (section);
}

void HLShelfResponse::setParameters (const HLShelfParameters& block) noexcept
{
    cookbook.shelf = block;
    // Comes before the update so the section follows the limited values: a G0 of 50 dB becomes 30.
    cookbook.shelf.clip();
    cookbook.update();
    section = cookbook.coefficients;
    setCoefficients (section);
}

} // namespace olv
