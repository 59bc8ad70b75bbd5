#pragma once
// Path texts of the fixed icons 4 to 21, each drawn within its box; internal
// to gui/icons.

#include <string>
#include <vector>

namespace kelo
{
namespace IconPaths
{
/** The box of a path icon and its path texts in drawing order. */
struct PathIcon
{
    double width = 512, height = 512;
    bool grouped = false;   ///< the paths sit in one "g" and carry stroke, stroke-width and fill
    std::vector<std::string> paths;
};

/** The paths of fixed icon 4 to 21. */
PathIcon getPathIcon (int index);
} // namespace IconPaths
} // namespace kelo
