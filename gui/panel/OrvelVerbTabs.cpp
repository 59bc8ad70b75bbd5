/*
 * Two pages that own their child components and lend them out by reference. The filters page
 * builds four shelf editors and sets them in one row; the Vort page wraps a single plane view.
 * Placement is in fixed pixels, so a larger page leaves its children at the same size.
 */
#include "gui/panel/OrvelVerbTabs.h"

namespace kelo
{
OrvelVerbFiltersTabComponent::OrvelVerbFiltersTabComponent (const juce::String& componentName)
    : juce::Component (componentName)
{
    // Array order is the band number that getEditor takes, so "early" must stay at index 2.
    const char* names[] = { "direct", "room", "early", "cluster" };
    for (size_t band = 0; band < editors.size(); ++band)
    {
        editors[band] = std::make_unique<HLShelfComponent> (names[band]);
        addAndMakeVisible (*editors[band]);
    }
}

OrvelVerbFiltersTabComponent::~OrvelVerbFiltersTabComponent() = default;

void OrvelVerbFiltersTabComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFDBDBDB));
}

void OrvelVerbFiltersTabComponent::resized()
{
    // Columns step by 224 pixels.
    const int xs[] = { 8, 232, 456, 680 };
    for (size_t band = 0; band < editors.size(); ++band)
        editors[band]->setBounds (xs[band], 8, 230, 386);
}

//==============================================================================
OrvelVerbVortTabComponent::OrvelVerbVortTabComponent (std::uint32_t nSources, std::uint32_t nSpeakers)
    : numSources (nSources), numSpeakers (nSpeakers),
      plane (std::make_unique<PlaneComponent> ((int) nSources, (int) nSpeakers, 400))
{
    addAndMakeVisible (*plane);
}

OrvelVerbVortTabComponent::~OrvelVerbVortTabComponent() = default;

void OrvelVerbVortTabComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFDBDBDB));
}

void OrvelVerbVortTabComponent::resized()
{
    plane->setBounds (32, 24, 350, 350);
}
} // namespace kelo
