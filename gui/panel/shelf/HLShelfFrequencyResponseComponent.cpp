/*
 * Draws the filter's magnitude curve over a logarithmic frequency axis and a linear gain axis, and
 * lets the mouse edit the block behind it. mouseDown picks a handle, and drags and the wheel turn
 * movement into a new field value that passes through changed(): model, listeners, repaint.
 * selectedHandle links these steps: 0 to 2 are the gains Gl, Gm and Gh, 3 and 4 the frequencies fl
 * and fh, and -1 is none. Code that writes fields through getParameters() has to update the model
 * and notify by itself.
 */
#include "gui/panel/shelf/HLShelfFrequencyResponseComponent.h"

#include "gui/components/ComponentHelpers.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace kelo
{
namespace
{
const juce::Colour backgroundColour (0xFFDBDBDB);
const juce::Colour gridColour (0xFF808080);
const juce::Colour curveColour (0x9E2A9DA5);

// Both logarithms are taken once here, because each conversion between pixels and frequencies
// needs them.
const float logMinFrequency = std::log10 (HLShelfFrequencyResponseComponent::minFrequency);
const float logMaxFrequency = std::log10 (HLShelfFrequencyResponseComponent::maxFrequency);

/** A number as a standard stream writes it by default, "C" locale. */
juce::String generalNumberText (float value)
{
    std::ostringstream out;
    // Under another global locale the grid labels could get a decimal comma or thousands
    // separators.
    out.imbue (std::locale::classic());
    out << value;
    return juce::String (out.str());
}
} // namespace

HLShelfFrequencyResponseComponent::HLShelfFrequencyResponseComponent (const std::string& name) : kelo::Component (name)
{
    setSize (200, 100);
    setLookAndFeel (&ownLookAndFeel);
    selectedHandle = -1;
    olv::HLShelfParameters::setDefault (parameters);
    // Computes the model so that the first paint has a curve. The listener list is still empty, so
    // nobody is told.
    changed();
    // JUCE no longer clips the painting to the bounds, so anything drawn outside them may show on
    // neighbouring components.
    setPaintingIsUnclipped (true);
}

HLShelfFrequencyResponseComponent::~HLShelfFrequencyResponseComponent()
{
    // ownLookAndFeel is a member and is destroyed before the component base, which must not be
    // left pointing at it.
    setLookAndFeel (nullptr);
}

void HLShelfFrequencyResponseComponent::setParameters (const olv::HLShelfParameters& block, bool notify, bool force)
{
    const char* badName = nullptr;
    float badValue = 0.0f;
    if (! block.findNonFinite (badName, badValue))
        return;
    // exact comparison of the six floats: a block equal to the stored one is no change
    if (! force && block == parameters)
        return;
    // Stored as given, without clipping. With force an equal block also gets this far, so it is
    // recomputed and, if notify is set, reported again.
    parameters = block;
    updateModel();
    if (notify)
        notifyListeners();
    requestRepaint();
}

// Like the four setters below, this stores the value unclamped and notifies even if it is
// unchanged. Limits are the caller's task: mouseDrag clamps first, and the editor's sliders have
// their own ranges.
void HLShelfFrequencyResponseComponent::setGl (float gainDb)
{
    parameters.Gl = gainDb;
    changed();
}

void HLShelfFrequencyResponseComponent::setGm (float gainDb)
{
    parameters.Gm = gainDb;
    changed();
}

void HLShelfFrequencyResponseComponent::setGh (float gainDb)
{
    parameters.Gh = gainDb;
    changed();
}

void HLShelfFrequencyResponseComponent::setFl (float frequencyHz)
{
    parameters.fl = frequencyHz;
    changed();
}

void HLShelfFrequencyResponseComponent::setFh (float frequencyHz)
{
    parameters.fh = frequencyHz;
    changed();
}

void HLShelfFrequencyResponseComponent::changed()
{
    // Has to come first, so that listeners called next find the model and the block in agreement.
    updateModel();
    notifyListeners();
    requestRepaint();
}

void HLShelfFrequencyResponseComponent::requestRepaint()
{
    // Counts requests, not paints, since JUCE merges repaints that are pending together. Pressing
    // on a handle of an enabled view with the pointer over it counts three: one in mouseDown, one
    // in changed() and one at the end of mouseDrag.
    ++repaintCount;
    repaint();
}

void HLShelfFrequencyResponseComponent::notifyListeners()
{
    // The size is read again at each step, so a listener appended during a call is still reached
    // in the same pass.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->responseChanged (this);
}

void HLShelfFrequencyResponseComponent::notifyCloseRequested()
{
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->closeRequested();
}

// ===== coordinates ===========================================================

float HLShelfFrequencyResponseComponent::frequencyToX (float frequencyHz) const
{
    // minFrequency falls on 0 and maxFrequency on the width; the middle pixel is their geometric
    // mean, not their average. The frequency must be above 0.
    return (float) getWidth() * (std::log10 (frequencyHz) - logMinFrequency) / (logMaxFrequency - logMinFrequency);
}

float HLShelfFrequencyResponseComponent::xToFrequency (float x) const
{
    return std::pow (10.0f, (logMaxFrequency - logMinFrequency) * x / (float) getWidth() + logMinFrequency);
}

float HLShelfFrequencyResponseComponent::gainToY (float gainDb) const
{
    const float h = (float) getHeight();
    // Pixels grow downwards, so minGain falls on the bottom edge and maxGain on 0. The gain
    // halfway between them lands on h / 2, which is 75 in the editor's 150 pixel high view. Gains
    // beyond the limits give positions outside the view.
    return h - h * (gainDb - minGain) / (maxGain - minGain);
}

float HLShelfFrequencyResponseComponent::yToGain (float y) const
{
    const float h = (float) getHeight();
    // Inverse of gainToY: y = h gives minGain and y = 0 gives maxGain. Nothing is clamped, so a
    // pointer outside the view gives a gain beyond the limits.
    return (y - h) / (0.0f - h) * (maxGain - minGain) + minGain;
}

int HLShelfFrequencyResponseComponent::getHandleRadius() const
{
    // Five percent of the height, capped at 5 pixels: a height of 150 gives 5 and a height of 60
    // gives 3. At a height of 9 it rounds to 0, and the strict comparisons in pickHandle then
    // match nothing.
    return std::min (5, proportionOfHeight (0.05f));
}

int HLShelfFrequencyResponseComponent::pickHandle (int px, int py) const
{
    const float r = (float) getHandleRadius();
    const float w = (float) getWidth();
    const float x = (float) px, y = (float) py;
    const auto& p = parameters;
    const float xl = frequencyToX (p.fl), xh = frequencyToX (p.fh);
    // The gain handles are tested before the frequency lines, which match at any height and would
    // otherwise hide a gain handle close to them. The hit area is a square around the centre, and
    // the centres must stay the same as in drawHandles.
    if (std::abs (x - xl / 2.0f) < r && std::abs (y - gainToY (p.G0 + p.Gl)) < r)
        return 0;
    if (std::abs (x - (xl + xh) / 2.0f) < r && std::abs (y - gainToY (p.G0 + p.Gm)) < r)
        return 1;
    if (std::abs (x - (xh + w) / 2.0f) < r && std::abs (y - gainToY (p.G0 + p.Gh)) < r)
        return 2;
    if (std::abs (x - xl) < r)
        return 3;
    if (std::abs (x - xh) < r)
        return 4;
    return -1;
}

// ===== mouse =================================================================

bool HLShelfFrequencyResponseComponent::isPointerOver() const
{
    // The probe, when set, replaces JUCE's answer. JUCE's own test stays true while a drag leaves
    // the component, so mouseDrag can receive positions outside the view.
    return pointerOverProbe ? pointerOverProbe() : isMouseOverOrDragging (false);
}

void HLShelfFrequencyResponseComponent::mouseEnter (const juce::MouseEvent&)
{
    requestRepaint();
}

void HLShelfFrequencyResponseComponent::mouseExit (const juce::MouseEvent&)
{
    // Until here the selection outlives mouseUp, so the wheel keeps acting on the handle clicked
    // last. After leaving, a new click is needed.
    selectedHandle = -1;
    requestRepaint();
}

void HLShelfFrequencyResponseComponent::mouseDown (const juce::MouseEvent& e)
{
    selectedHandle = pickHandle (e.getPosition().x, e.getPosition().y);
    if (selectedHandle >= 0 && selectedHandle <= 2)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (selectedHandle >= 3)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    requestRepaint();
    // A press alone already changes the value: the picked handle jumps to the pointer, which is
    // less than one radius away in the direction it moves.
    mouseDrag (e);
}

void HLShelfFrequencyResponseComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isPointerOver())
        return;
    const auto pos = e.getPosition();
    if (selectedHandle >= 0 && selectedHandle <= 2)
    {
        // The handle is drawn at G0 plus the band gain, so G0 is taken off again. With G0 at -10
        // dB and the pointer at the height of 5 dB, the band gain is 15 dB before the clamp.
        const float v = juce::jlimit (minGain, maxGain, yToGain ((float) pos.y) - parameters.G0);
        if (selectedHandle == 0)
            setGl (v);
        else if (selectedHandle == 1)
            setGm (v);
        else
            setGh (v);
    }
    else if (selectedHandle == 3 || selectedHandle == 4)
    {
        const float f = juce::jlimit (minFrequency, maxFrequency, xToFrequency ((float) pos.x));
        if (selectedHandle == 3)
            setFl (f);
        else
            setFh (f);
    }
    requestRepaint();
}

void HLShelfFrequencyResponseComponent::mouseUp (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    requestRepaint();
}

void HLShelfFrequencyResponseComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float dy = wheel.deltaY;
    auto& p = parameters;
    float* gain = selectedHandle == 0 ? &p.Gl : selectedHandle == 1 ? &p.Gm : selectedHandle == 2 ? &p.Gh : nullptr;
    float* frequency = selectedHandle == 3 ? &p.fl : selectedHandle == 4 ? &p.fh : nullptr;
    if (gain != nullptr) // 9 dB per unit of the wheel
        *gain = juce::jlimit (minGain, maxGain, *gain + (maxGain - minGain) * dy * 0.15f);
    // A factor instead of a sum makes equal wheel steps equally wide on the logarithmic axis: with
    // dy = 1, 250 Hz becomes 500 Hz, and with dy = -1 it becomes 125 Hz.
    if (frequency != nullptr) // an octave per unit of the wheel
        *frequency = juce::jlimit (minFrequency, maxFrequency, *frequency * std::pow (2.0f, dy));
    // The fields were written through pointers and not by the setters, so the update has to be
    // started here. With no handle selected the block stays as it is, but listeners are still
    // told.
    changed();
}

// ===== painting ==============================================================

void HLShelfFrequencyResponseComponent::resized()
{
    const float w = (float) proportionOfWidth (1.0f), h = (float) proportionOfHeight (1.0f);
    framePath.clear();
    framePath.startNewSubPath (0.0f, h);
    framePath.lineTo (0.0f, 0.0f);
    framePath.lineTo (w, 0.0f);
    framePath.lineTo (w, h);
    framePath.closeSubPath();
}

void HLShelfFrequencyResponseComponent::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    g.fillPath (framePath);
    g.strokePath (framePath, juce::PathStrokeType (1.0f));
    drawGainGrid (g);
    drawFrequencyGrid (g);
    // Drawn after the grids, which stay visible through the fill because curveColour is partly
    // transparent.
    drawCurve (g);
    if (isPointerOver())
        drawHandles (g);
}

void HLShelfFrequencyResponseComponent::drawGainGrid (juce::Graphics& g)
{
    const float w = (float) getWidth();
    g.setFont (createFont (10.0f));
    for (int d = (int) (minGain + 5.0f); d <= (int) (maxGain - 5.0f); d += 5)
    {
        const float y = gainToY ((float) d);
        // Zero is also a multiple of 20, so it must be tested first to get the strongest line.
        const float alpha = d == 0 ? 0.6f : (d % 20 == 0 ? 0.4f : 0.2f);
        g.setColour (gridColour.withAlpha (alpha));
        g.drawLine (0.0f, y, w, y, 1.0f);
        g.setColour (juce::Colours::black);
        g.drawFittedText (toJuceString (signedIntToText (d, false)), 0, (int) y - 6, 20, 12,
                          juce::Justification::right, 1);
    }
}

void HLShelfFrequencyResponseComponent::drawFrequencyGrid (juce::Graphics& g)
{
    const float h = (float) getHeight();
    g.setFont (createFont (10.0f));
    for (int k = 1; k <= 4; ++k)
    {
        const float base = std::pow (10.0f, (float) k);
        for (int m = 1; m <= 10; ++m)
        {
            // m = 10 repeats the first line of the next decade: 100 is drawn with alpha 0.4 here
            // and again with 0.2 as m = 1. Only the m = 10 pass labels it.
            const float f = (float) m * base;
            if (! (f > minFrequency && f <= maxFrequency))
                continue;
            const float x = frequencyToX (f);
            g.setColour (gridColour.withAlpha (m == 10 ? 0.4f : 0.2f));
            g.drawLine (x, 0.0f, x, h, 1.0f);
            if (m == 2 || m == 5 || m == 10)
            {
                // The decade's base decides, not the frequency: 2000 reads "2k", but 1000 belongs
                // to the decade of 100 as m = 10 and reads "1000".
                const juce::String text = base >= 1000.0f ? generalNumberText (f / 1000.0f) + "k" : generalNumberText (f);
                g.setColour (gridColour.withAlpha (0.6f));
                g.drawFittedText (text, (int) (x - 20.0f), (int) (h * 0.5f - 12.0f), 40, 12,
                                  juce::Justification::centred, 1);
            }
        }
    }
}

void HLShelfFrequencyResponseComponent::drawCurve (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto yOf = [this, h] (float f) { return juce::jlimit (0.0f, h, gainToY (model.getMagnitudeDb (f))); };
    curvePath.clear();
    curvePath.startNewSubPath (0.0f, yOf (minFrequency));
    // One sample every 3 pixels; the editor's 192 pixel wide view gives 64 steps and ends exactly
    // on the right edge.
    for (float x = 3.0f; x <= w; x += 3.0f)
        curvePath.lineTo (x, yOf (xToFrequency (x)));
    g.setColour (curveColour.darker (0.4f));
    // Stroked while the path is still open, so that the outline follows the curve alone. The
    // corners added next close the area for the fill.
    g.strokePath (curvePath, createRoundedStroke (2.0f));
    curvePath.lineTo (w, h);
    curvePath.lineTo (0.0f, h);
    curvePath.closeSubPath();
    g.setColour (curveColour);
    g.fillPath (curvePath);
}

void HLShelfFrequencyResponseComponent::drawHandles (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = (float) getHandleRadius();
    const auto& p = parameters;
    const float xl = frequencyToX (p.fl), xh = frequencyToX (p.fh);
    const juce::Point<float> centres[3] = { { xl / 2.0f, gainToY (p.G0 + p.Gl) },
                                            { (xl + xh) / 2.0f, gainToY (p.G0 + p.Gm) },
                                            { (xh + w) / 2.0f, gainToY (p.G0 + p.Gh) } };
    g.setColour (curveColour.darker (0.4f));
    g.drawLine (xl, 0.0f, xl, h, 2.0f);
    g.drawLine (xh, 0.0f, xh, h, 2.0f);
    for (const auto& c : centres)
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    if (selectedHandle >= 0 && selectedHandle <= 2)
    {
        const float gains[3] = { p.Gl, p.Gm, p.Gh };
        const auto& c = centres[selectedHandle];
        g.setColour (juce::Colours::black);
        // Shows the band gain without G0, although the handle's height includes it. The 40 x 40
        // box is centred on the handle.
        g.drawText (juce::String (gains[selectedHandle], 1) + " dB", (int) (c.x - 20.0f), (int) (c.y - 20.0f), 40, 40,
                    juce::Justification::centred, false);
    }
}
} // namespace kelo
