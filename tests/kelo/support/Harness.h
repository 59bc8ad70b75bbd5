#pragma once
// Test support of the kelo tests: message pumping, rendering into images
// with pixel probes, and builders of mouse events and key presses.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace kelotest
{
/** Dispatches pending JUCE messages until none is left (never waits for
    new ones); returns how many ran. Stops after maxMessages. */
int pumpMessages (int maxMessages = 100000);

/** Dispatches JUCE messages, waiting for new ones, until done() holds or
    timeoutMs pass (a bound for a loaded machine, not a timing); returns
    done(). */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 10000);

/** The component (and its children) painted into a new ARGB image of its
    size, starting transparent. No display needed. */
juce::Image render (juce::Component& component);

/** The pixel at (x, y) as 0xAARRGGBB, unpremultiplied as JUCE reads it. */
uint32_t argbAt (const juce::Image& image, int x, int y);

/** Number of pixels of the rectangle (clipped to the image) whose alpha is above minAlpha. */
int countCoveredPixels (const juce::Image& image, juce::Rectangle<int> area, int minAlpha = 0);

/** Number of pixels of the image outside the rectangle whose alpha is above minAlpha. */
int countCoveredPixelsOutside (const juce::Image& image, juce::Rectangle<int> area, int minAlpha = 0);

/** A mouse event on the component at (x, y) with exactly these modifiers
    (mouse buttons included), from the desktop's main mouse source. */
juce::MouseEvent makeMouseEvent (juce::Component& component, float x, float y, juce::ModifierKeys modifiers,
                                 int numberOfClicks = 1, bool wasDragged = false);

/** A key press of a character with exactly these modifiers. */
juce::KeyPress makeKeyPress (juce::juce_wchar character, juce::ModifierKeys modifiers = {});

/** A key press of a key code (numeric pad and the like) with exactly these modifiers. */
juce::KeyPress makeKeyCodePress (int keyCode, juce::ModifierKeys modifiers = {});
} // namespace kelotest
