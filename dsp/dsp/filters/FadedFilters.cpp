/*
 * Builds the crossfade template once for each filter kind used and holds its shared error routine.
 */
#include "dsp/dsp/filters/FadedFilters.h"

#include "dsp/common/Exception.h"

#include <cstdio>
#include <locale>
#include <sstream>

namespace olv
{
void throwInvalidFilterParameter (const std::string& name, double value)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point, so 0.5 never prints as 0,5.
    text.imbue (std::locale::classic());
    text << "invalid filter parameter (" << name << " = " << value << ")";
    OLV_THROW (text.str());
}

// These match the extern declarations in the header.
template class FadedFilters<BiquadIPP>;
template class FadedFilters<CascadeIPP>;
template class FadedFilters<Fir>;
template class FadedFilters<FirstOrder>;

} // namespace olv
