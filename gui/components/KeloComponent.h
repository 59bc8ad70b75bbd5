#pragma once
// kelo::Component: the base of every panel component.

#include "dsp/osc/OscInterface.h"
#include "gui/lookandfeel/Vort4LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace juce { class OpenGLContext; }

namespace kelo
{
/** Both look-and-feels, owned by value, and the index of the one in use
    (0 = V2, 1 = V3). Names "v2"/"V2" select 0, "v3"/"V3" select 1. */
struct LookAndFeelSelector
{
    int current = 0;
    Vort4LookAndFeelV2 v2;
    Vort4LookAndFeelV3 v3;

    /** The object of the index in use. */
    juce::LookAndFeel& getCurrent() noexcept;

    /** Index of a name: exact, case-sensitive lookup in the process-wide
        table; any other name gives 0. */
    static int indexOfName (const std::string& name);
};

/** A juce::Component with optional painting through an OpenGL context
    (attached to its top-level component), a frame-time overlay drawn over
    its children, and the choice of one of its two own look-and-feels by
    name. The installed look-and-feel is always one the component owns.
    Thread: JUCE message thread. */
class Component : public juce::Component
{
public:
    /** Names the component (UTF-8) and installs the V2 style. */
    explicit Component (const std::string& name);
    /** Detaches the OpenGL context, uninstalls the look-and-feel, then deletes the context. */
    ~Component() override;

    /** Draws the frame-time overlay when it is on and the component has no
        parent or a juce::TopLevelWindow parent. */
    void paintOverChildren (juce::Graphics& g) override;

    /** Selects "V3"/"v3" or, for any other name, the V2 style, and installs it. */
    virtual void setLookAndFeelByName (const std::string& name);

    /** Turns the overlay on or off; repaints only when the value changes. */
    void setShowFrameRate (bool shouldShow);
    /** True when the overlay is on. */
    bool isShowingFrameRate() const noexcept { return showFrameRate; }

    /** On: creates the context once, detaches it when attached, enables
        component painting and attaches it to the top-level component.
        Off: detaches it (kept for later). */
    void setOpenGLRendering (bool shouldUseOpenGL);
    /** The owned context, or null before the first switch-on. */
    juce::OpenGLContext* getOpenGLContext() const noexcept { return openGLContext.get(); }

    /** Called by a subclass at the start and end of its paint; nothing while the overlay is off. */
    void beginFrameTiming();
    void endFrameTiming();

    /** Top right corner: width w/4 (w < 800) else 200, height h/4 (h < 400) else 100. */
    juce::Rectangle<int> getFrameRateOverlayArea() const;
    /** The overlay's four lines of text. */
    juce::String getFrameRateOverlayText() const;
    /** "OpenGL Renderer" while the context is attached, else the peer's engine name, else empty. */
    juce::String getRendererName() const;
    /** The peer's rendering engines followed by "OpenGL Renderer"; empty without a peer. */
    juce::StringArray getRenderingEngineNames() const;

    /** The index of the look-and-feel in use (0 = V2, 1 = V3). */
    int getLookAndFeelIndex() const noexcept { return lookAndFeels.current; }
    /** Smoothed paint duration in ms and paint rate. */
    double getRenderTimeMs() const noexcept { return renderTimeMs; }
    double getFramesPerSecond() const noexcept { return framesPerSecond; }

    /** Test seams: the clock of the frame timing (ms) and the repaint request
        of setShowFrameRate. Empty functions restore the defaults. */
    void setTimingClock (std::function<double()> clockMs);
    void setRepaintRequest (std::function<void()> request);

private:
    std::unique_ptr<juce::OpenGLContext> openGLContext;
    LookAndFeelSelector lookAndFeels;
    bool showFrameRate = false;
    double paintStartMs = 0.0;
    double renderTimeMs = 0.0;
    double framesPerSecond = 0.0;
    double lastFrameMs = 0.0;
    std::function<double()> clock;
    std::function<void()> repaintRequest;

    JUCE_DECLARE_NON_COPYABLE (Component)
};

/** A kelo::Component that is also an OSC endpoint; adds nothing of its own. */
class ComponentWithOscInterface : public Component, public olv::OscInterface
{
public:
    explicit ComponentWithOscInterface (const std::string& name) : Component (name) {}
};
} // namespace kelo
