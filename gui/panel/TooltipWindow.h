#pragma once
// widgets::TooltipWindow: the one tooltip window of every reverberator panel.

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets
{
/** A juce::TooltipWindow with no parent, tips after 2500 ms of rest and a
    grey 0xFF808080 background. Panels hold it through
    juce::SharedResourcePointer, so one exists while any panel does.
    Thread: JUCE message thread. */
class TooltipWindow : public juce::TooltipWindow
{
public:
    TooltipWindow();
    ~TooltipWindow() override;

    /** The number of live instances (for tests). */
    static int getNumInstances() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (TooltipWindow)
};
} // namespace widgets
