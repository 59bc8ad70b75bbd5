#pragma once
// The response view of one three-band shelving filter: the magnitude curve
// over 20 Hz..20 kHz (log axis) and -30..+30 dB, five handles moved with the
// mouse and the wheel, and the listeners told of every change.

#include "dsp/containers/Vector.h"
#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/dsp/filters/HLShelfResponse.h"
#include "gui/components/KeloComponent.h"
#include "gui/lookandfeel/Vort4LookAndFeel.h"

#include <functional>
#include <string>

namespace kelo
{
/** Holds the shelf block (stored exactly as set, never clipped; the display
    model designs from its own clipped copy at 44100 Hz) and draws it.
    Handles: 0, 1, 2 the low, middle and high band gains, 3 and 4 the
    crossovers fl and fh, -1 none. Listeners are kept in registration order
    and called first registered first; the view does not own them.
    Thread: JUCE message thread. */
class HLShelfFrequencyResponseComponent : public kelo::Component
{
public:
    /** Observer of a view. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The block of the view changed; read it with getParameters. */
        virtual void responseChanged (HLShelfFrequencyResponseComponent* view) = 0;
        /** The close shortcut was pressed in the editor holding the view. */
        virtual void closeRequested() {}
    };

    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float minGain = -30.0f;
    static constexpr float maxGain = 30.0f;

    /** Named view of 200 x 100 with the default block. */
    explicit HLShelfFrequencyResponseComponent (const std::string& name);
    ~HLShelfFrequencyResponseComponent() override;

    /** Stores the block unchanged when any value differs (exact float
        comparison) or force is set, recomputes the model, notifies when
        notify is set and repaints; otherwise does nothing. A block with a
        value that is not finite is refused whole: nothing stored, told or
        repainted. */
    void setParameters (const olv::HLShelfParameters& block, bool notify, bool force);

    /** The stored block (the live one). */
    olv::HLShelfParameters& getParameters() noexcept { return parameters; }
    const olv::HLShelfParameters& getParameters() const noexcept { return parameters; }

    /** Each stores its field unchanged, recomputes, notifies and repaints. */
    void setGl (float gainDb);
    void setGm (float gainDb);
    void setGh (float gainDb);
    void setFl (float frequencyHz);
    void setFh (float frequencyHz);

    /** Recomputes the model from the stored block. */
    void updateModel() noexcept { model.setParameters (parameters); }

    /** responseChanged (this) on every listener, first registered first; the
        count is read again before each step. */
    void notifyListeners();
    /** closeRequested () on every listener in the same order. */
    void notifyCloseRequested();

    /** The listener list (registration order); the editor adds to it. */
    olv::Vector<Listener*>& getListeners() noexcept { return listeners; }

    /** The display model. */
    const olv::HLShelfResponse& getModel() const noexcept { return model; }

    /** The picked handle (-1 none, 0 to 4). */
    int getSelectedHandle() const noexcept { return selectedHandle; }

    /** Coordinates of the view's current size: frequency (Hz) to x and back,
        gain (dB) to y and back. */
    float frequencyToX (float frequencyHz) const;
    float xToFrequency (float x) const;
    float gainToY (float gainDb) const;
    float yToGain (float y) const;

    /** Pick tolerance and handle radius: min (5, round (0.05 h)) pixels. */
    int getHandleRadius() const;

    /** The handle under the point, by the picking order, or -1. */
    int pickHandle (int px, int py) const;

    /** Test seams: how many repaints the view asked for, and the probe of
        "the mouse is over the view or dragging" (empty: JUCE's own). */
    int getRepaintCount() const noexcept { return repaintCount; }
    void setPointerOverProbe (std::function<bool()> probe) { pointerOverProbe = std::move (probe); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changed();
    void requestRepaint();
    bool isPointerOver() const;
    void drawGainGrid (juce::Graphics& g);
    void drawFrequencyGrid (juce::Graphics& g);
    void drawCurve (juce::Graphics& g);
    void drawHandles (juce::Graphics& g);

    Vort4LookAndFeelV2 ownLookAndFeel;
    juce::Path framePath;
    olv::HLShelfResponse model;
    olv::HLShelfParameters parameters;
    int selectedHandle = -1;
    olv::Vector<Listener*> listeners;
    juce::Path curvePath;
    int repaintCount = 0;
    std::function<bool()> pointerOverProbe;

    JUCE_DECLARE_NON_COPYABLE (HLShelfFrequencyResponseComponent)
};
} // namespace kelo
