/*
 * Sets the delay and background colour of the shared tooltip window and counts live instances, up
 * in the constructor and down in the destructor.
 */
#include "gui/panel/TooltipWindow.h"

#include <atomic>

namespace widgets
{
namespace
{
std::atomic<int> liveInstances { 0 };
}

TooltipWindow::TooltipWindow() : juce::TooltipWindow (nullptr, 2500)
{
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xFF808080));
    ++liveInstances;
}

TooltipWindow::~TooltipWindow()
{
    --liveInstances;
}

int TooltipWindow::getNumInstances() noexcept
{
    return liveInstances.load();
}
} // namespace widgets
