/*
 * Lets a test drive JUCE components without a running event loop or a user. It builds mouse and
 * key events, pumps the message queue until a condition holds, and paints a component into an
 * image whose covered pixels can be counted.
 */
#include "tests/kelo/support/Harness.h"

namespace juce
{
// JUCE's own one-step dispatcher (defined in juce_events on Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelotest
{

// The limit is tested before dispatching, so no message is taken from the queue beyond it; an
// empty queue ends the loop early.
int pumpMessages (int maxMessages)
{
    int count = 0;
    while (count < maxMessages && juce::dispatchNextMessageOnSystemQueue (true))
        ++count;
    return count;
}

// Sleeps only when the queue was empty, and asks done once more at the end, so a condition met
// just at the deadline still counts.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    pumpMessages();
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
    {
        if (pumpMessages() == 0)
            juce::Thread::sleep (1);
    }
    return done();
}

juce::Image render (juce::Component& component)
{
    // At least 1 x 1, since an image needs a positive size. It starts transparent, so alpha above
    // 0 marks painted pixels.
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

uint32_t argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

int countCoveredPixels (const juce::Image& image, juce::Rectangle<int> area, int minAlpha)
{
    const auto r = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > minAlpha)
                ++count;
    return count;
}

int countCoveredPixelsOutside (const juce::Image& image, juce::Rectangle<int> area, int minAlpha)
{
    // The inner count clips area to the image, so the difference cannot become negative.
    return countCoveredPixels (image, image.getBounds(), minAlpha) - countCoveredPixels (image, area, minAlpha);
}

// The press position equals the current one, so the drag distance is 0 even with wasDragged set.
juce::MouseEvent makeMouseEvent (juce::Component& component, float x, float y, juce::ModifierKeys modifiers,
                                 int numberOfClicks, bool wasDragged)
{
    const juce::Point<float> position (x, y);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             numberOfClicks, wasDragged);
}

juce::KeyPress makeKeyPress (juce::juce_wchar character, juce::ModifierKeys modifiers)
{
    return juce::KeyPress ((int) character, modifiers, character);
}

juce::KeyPress makeKeyCodePress (int keyCode, juce::ModifierKeys modifiers)
{
    return juce::KeyPress (keyCode, modifiers, 0);
}

} // namespace kelotest
