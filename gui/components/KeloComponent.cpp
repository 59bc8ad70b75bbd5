/*
 * Gives panel components their style, an optional OpenGL context and a frame-time overlay. A
 * subclass brackets its paint with beginFrameTiming and endFrameTiming, which keep smoothed
 * figures in members; paintOverChildren then prints those figures with the size and renderer name.
 * Timing and repaint requests go through two replaceable functions that are never left empty.
 */
#include "gui/components/KeloComponent.h"

#include "gui/components/ComponentHelpers.h"
#include "dsp/text/StringHelper.h"

#include <juce_opengl/juce_opengl.h>

#include <map>

namespace kelo
{

namespace
{
const char* const kOpenGLRendererName = "OpenGL Renderer";

double defaultClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
juce::LookAndFeel& LookAndFeelSelector::getCurrent() noexcept
{
    // An index other than 1 falls back to V2, so a valid object is always returned.
    if (current == 1)
        return v3;
    return v2;
}

int LookAndFeelSelector::indexOfName (const std::string& name)
{
    static const std::map<std::string, int> table { { "v2", 0 }, { "V2", 0 }, { "v3", 1 }, { "V3", 1 } };
    const auto it = table.find (name);
    return it == table.end() ? 0 : it->second;
}

//==============================================================================
Component::Component (const std::string& name)
    : juce::Component (toJuceString (name))
{
    // The empty functions install the defaults, so clock and repaintRequest can be called later
    // without a test.
    setTimingClock ({});
    setRepaintRequest ({});
    setLookAndFeel (&lookAndFeels.getCurrent());
}

// Must stay out of line: the header only forward-declares juce::OpenGLContext, and deleting it
// needs the full type included here.
Component::~Component()
{
    if (openGLContext != nullptr)
        openGLContext->detach();

    // The look-and-feels die with the members: uninstall ours first.
    setLookAndFeel (nullptr);
    openGLContext.reset();
}

void Component::setTimingClock (std::function<double()> clockMs)
{
    clock = clockMs ? std::move (clockMs) : std::function<double()> (defaultClockMs);
}

void Component::setRepaintRequest (std::function<void()> request)
{
    repaintRequest = request ? std::move (request) : std::function<void()> ([this] { repaint(); });
}

void Component::setLookAndFeelByName (const std::string& name)
{
    const int index = LookAndFeelSelector::indexOfName (name);

    if (index != lookAndFeels.current)
        lookAndFeels.current = index;

    // Runs even when the index is unchanged, which puts the component's own style back if another
    // was set through the base class. JUCE ignores a repeat of the same object.
    setLookAndFeel (&lookAndFeels.getCurrent());
}

void Component::setShowFrameRate (bool shouldShow)
{
    if (shouldShow == showFrameRate)
        return;

    showFrameRate = shouldShow;
    repaintRequest();
}

void Component::setOpenGLRendering (bool shouldUseOpenGL)
{
    if (! shouldUseOpenGL)
    {
        if (openGLContext != nullptr)
            openGLContext->detach();
        return;
    }

    if (openGLContext == nullptr)
        openGLContext = std::make_unique<juce::OpenGLContext>();

    // JUCE wants component painting set before the context is attached, hence detach, enable,
    // attach. Calling this again after the component has moved to another window also moves the
    // context to the new top-level component.
    if (openGLContext->getTargetComponent() != nullptr)
        openGLContext->detach();

    openGLContext->setComponentPaintingEnabled (true);
    openGLContext->attachTo (*getTopLevelComponent());
}

void Component::beginFrameTiming()
{
    if (! showFrameRate)
        return;

    paintStartMs = clock();
}

void Component::endFrameTiming()
{
    if (! showFrameRate)
        return;

    const double now = clock();
    // Exponential smoothing with weight 0.1: starting from 0, paints of 10 ms give 1.0, then 1.9,
    // and approach 10.
    renderTimeMs += 0.1 * ((now - paintStartMs) - renderTimeMs);
    // The rate comes from the time between the ends of two paints, idle time included: a 20 ms gap
    // is 50 fps and moves a shown 40 to 41. lastFrameMs is replaced only afterwards, as this step
    // needs the previous value.
    framesPerSecond += 0.1 * (1000.0 / (now - lastFrameMs) - framesPerSecond);
    lastFrameMs = now;
}

juce::Rectangle<int> Component::getFrameRateOverlayArea() const
{
    const int w = getWidth(), h = getHeight();
    // A 600 x 300 component gets a 150 x 75 box at x = 450.
    const int areaWidth = w < 800 ? w / 4 : 200;
    const int areaHeight = h < 400 ? h / 4 : 100;
    return { w - areaWidth, 0, areaWidth, areaHeight };
}

juce::String Component::getFrameRateOverlayText() const
{
    using olv::StringHelper::toString;
    const std::string text = toString (getWidth()) + " x " + toString (getHeight()) + "\n"
                           + "render time : " + toString (renderTimeMs, 2) + " ms\n"
                           + toString (framesPerSecond, 1) + " fps\n"
                           + "renderer : " + toStdString (getRendererName());
    return toJuceString (text);
}

void Component::paintOverChildren (juce::Graphics& g)
{
    if (! showFrameRate)
        return;

    auto* parent = getParentComponent();

    // A component nested in another one stops here, leaving the overlay to the outermost
    // component.
    if (parent != nullptr && dynamic_cast<juce::TopLevelWindow*> (parent) == nullptr)
        return;

    const auto area = getFrameRateOverlayArea();
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRect (area);
    g.setFont (createFontFromStyleText ("Arial", "plain", 11.0f));
    g.setColour (juce::Colours::black);
    g.drawFittedText (getFrameRateOverlayText(), area.reduced (3), juce::Justification::centred, 4, 0.0f);
}

juce::String Component::getRendererName() const
{
    // Tested before the peer, which still reports an engine of its own while OpenGL is attached.
    if (openGLContext != nullptr && openGLContext->isAttached())
        return kOpenGLRendererName;

    if (auto* peer = getPeer())
    {
        const auto names = getRenderingEngineNames();
        // The peer's index fits this list because its own engines come first and the OpenGL name
        // is appended after them.
        return names[peer->getCurrentRenderingEngine()];
    }

    return {};
}

juce::StringArray Component::getRenderingEngineNames() const
{
    juce::StringArray names;

    if (auto* peer = getPeer())
    {
        names = peer->getAvailableRenderingEngines();
        names.add (kOpenGLRendererName);
    }

    return names;
}

} // namespace kelo
