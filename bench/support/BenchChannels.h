#pragma once
// Channel buffers of the benchmarks: count vectors of one length, every
// sample set to one value, and the pointer table a block call takes.

#include <vector>

namespace benchsupport
{
struct Channels
{
    Channels (unsigned count, unsigned length, float value = 0.1f) : data (count, std::vector<float> (length, value))
    {
        for (auto& d : data)
            pointers.push_back (d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};
} // namespace benchsupport
