#pragma once
// The "filters" and "Vort" pages of the reverberator panel.

#include "gui/panel/shelf/HLShelfComponent.h"
#include "gui/plane/PlaneComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

namespace kelo
{
/** Four shelving-filter editors named "direct", "room", "early" and
    "cluster", side by side. Thread: JUCE message thread. */
class OrvelVerbFiltersTabComponent : public juce::Component
{
public:
    explicit OrvelVerbFiltersTabComponent (const juce::String& componentName);
    ~OrvelVerbFiltersTabComponent() override;

    /** The editor of a band, 0 direct, 1 room, 2 early, 3 cluster. */
    HLShelfComponent& getEditor (int band) const noexcept { return *editors[(size_t) band]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::array<std::unique_ptr<HLShelfComponent>, 4> editors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelVerbFiltersTabComponent)
};

/** The plane view of the sources and loudspeakers (400 pixels, shown at
    350 x 350). Thread: JUCE message thread. */
class OrvelVerbVortTabComponent : public juce::Component
{
public:
    OrvelVerbVortTabComponent (std::uint32_t numSources, std::uint32_t numSpeakers);
    ~OrvelVerbVortTabComponent() override;

    PlaneComponent& getPlaneComponent() const noexcept { return *plane; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::uint32_t numSources;
    std::uint32_t numSpeakers;
    std::unique_ptr<PlaneComponent> plane;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelVerbVortTabComponent)
};
} // namespace kelo
