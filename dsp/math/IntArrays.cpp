#include "dsp/math/IntArrays.h"

#include <algorithm>
#include <vector>

namespace olv
{

int32_t getMinValue (const int32_t* values, int n) noexcept
{
    int32_t v = values[0];
    for (int i = 1; i < n; ++i)
        v = std::min (v, values[i]);
    return v;
}

int32_t getMaxValue (const int32_t* values, int n) noexcept
{
    int32_t v = values[0];
    for (int i = 1; i < n; ++i)
        v = std::max (v, values[i]);
    return v;
}

bool containsDuplicates (const int32_t* values, int n, bool sorted)
{
    if (n < 2)
        return false;

    std::vector<int32_t> copy;

    if (! sorted)
    {
        copy.assign (values, values + n);
        std::sort (copy.begin(), copy.end());
        values = copy.data();
    }

    for (int i = 1; i < n; ++i)
        if (values[i] == values[i - 1])
            return true;

    return false;
}

} // namespace olv
