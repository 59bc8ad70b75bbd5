/*
 * Draws a time diagram of delays and decay curves from values held in the component. A setter
 * stores its value, rebuilds the delay list or tap gains that depend on it and asks for a repaint;
 * paint then maps milliseconds to pixels with one scale taken from the zoom. The early delays are
 * used twice, for their own pulses and as the base to which cluster delays are added. Cluster
 * limits are stored relative to the early limits of that moment, so set the early limits first:
 * changing them later does not convert the cluster limits again.
 */
#include "gui/panel/ImpulseResponseComponent.h"

#include "gui/components/ComponentHelpers.h"
#include "space/reverb/Early.h"

#include <cmath>

namespace kelo
{
namespace
{
/** A closed decay curve: its outline (203, 58) -> quadratic through
    (control, 105) to (end, 107) -> (203, 107), stretched into the area. */
void buildDecayPath (juce::Path& path, float control, float end, juce::Rectangle<float> area)
{
    path.clear();
    path.startNewSubPath (203.0f, 58.0f);
    path.quadraticTo (control, 105.0f, end, 107.0f);
    path.lineTo (203.0f, 107.0f);
    path.closeSubPath();
    // Three point pairs fix the mapping: the start goes to the area's top left, (end, 58) to the
    // top right and (203, 107) to the bottom left, so the curve's end lands at the bottom right.
    // For control 270 and end 396 the control point sits at 67 / 193, about 35 % of the width.
    path.applyTransform (juce::AffineTransform::fromTargetPoints (203.0f, 58.0f, area.getX(), area.getY(),
                                                                  end, 58.0f, area.getRight(), area.getY(),
                                                                  203.0f, 107.0f, area.getX(), area.getBottom()));
}
} // namespace

// numDelays must not be negative, because it is cast to unsigned sizes. Until a section is first
// regenerated, its drawn delays come from 20..40 ms and not from the limits held in the fields.
ImpulseResponseComponent::ImpulseResponseComponent (int numDelays)
    : earlyTapGains (static_cast<std::size_t> (numDelays), 1.0f),
      n (static_cast<std::uint32_t> (numDelays)),
      earlyGenerator (static_cast<unsigned> (numDelays), 20.0f, 40.0f, 0.5f),
      clusterGenerator (static_cast<unsigned> (numDelays), 20.0f, 40.0f, 0.5f)
{
    setName ("ImpulseResponseComponent");
    setSize (500, 200);
}

ImpulseResponseComponent::~ImpulseResponseComponent() = default;

//==============================================================================
void ImpulseResponseComponent::regenerateEarly()
{
    earlyGenerator.setMinMax (earlyStart, earlyEnd, earlyDistr);
}

void ImpulseResponseComponent::regenerateCluster()
{
    clusterGenerator.setMinMax (clusterMinimum, clusterMaximum, clusterDistr);
}

void ImpulseResponseComponent::recomputeEarlyGains()
{
    // The gain law receives only the length of the early window, not its position: 39.71 - 22.22 =
    // 17.49 ms with the initial fields.
    Vort::Early::computeTapGains (earlyTapGains, n, earlyShape, std::fabs (earlyEnd - earlyStart), false, random);
}

void ImpulseResponseComponent::setTr0 (float v) { tr0 = v; repaint(); }
void ImpulseResponseComponent::setTrl (float v) { trl = v; repaint(); }
void ImpulseResponseComponent::setTrm (float v) { trm = v; repaint(); }
void ImpulseResponseComponent::setTrh (float v) { trh = v; repaint(); }
void ImpulseResponseComponent::setReverbStart (float v) { reverbStart = v; repaint(); }

void ImpulseResponseComponent::setEarlyStart (float v)
{
    // The limit is the end stored now, so the order of calls matters when the window moves. From
    // 22.22..39.71 to 50..80, setting the start first stores 39.71, while setting the end first
    // gives 50..80. When moving down, set the start first.
    earlyStart = std::min (v, earlyEnd);
    regenerateEarly();
    recomputeEarlyGains();
    repaint();
}

void ImpulseResponseComponent::setEarlyEnd (float v)
{
    earlyEnd = std::max (v, earlyStart);
    regenerateEarly();
    recomputeEarlyGains();
    repaint();
}

void ImpulseResponseComponent::setEarlyDistr (float v)
{
    earlyDistr = v;
    regenerateEarly();
    recomputeEarlyGains();
    repaint();
}

void ImpulseResponseComponent::setEarlyShape (float v)
{
    earlyShape = juce::jlimit (0.0f, 1.0f, v);
    recomputeEarlyGains();
    repaint();
}

void ImpulseResponseComponent::setClusterStart (float v)
{
    // Turns an absolute time into an offset from the early start, since paint adds the two again.
    // With an early start of 22.22, v = 64.69 stores 42.47, and v = 20 stores the floor of 1.
    clusterMinimum = std::max (1.0f, v - earlyStart);
    regenerateCluster();
    repaint();
}

void ImpulseResponseComponent::setClusterEnd (float v)
{
    clusterMaximum = std::max (1.0f, v - earlyEnd);
    regenerateCluster();
    repaint();
}

void ImpulseResponseComponent::setClusterDistr (float v)
{
    clusterDistr = v;
    regenerateCluster();
    repaint();
}

//==============================================================================
void ImpulseResponseComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The step is a factor, so equal turns up and down cancel unless a limit is hit. The limits
    // keep the visible span between 100 and 800 ms and the divisor in paint above zero.
    timeZoom = juce::jlimit (0.25f, 2.0f, timeZoom * std::pow (2.0f, 0.15f * wheel.deltaY));
    repaint();
}

void ImpulseResponseComponent::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Visible time in ms. At zoom 0.5 it is 400, so in a component 500 pixels wide 100 ms lies at
    // x = 125.
    const float span = 200.0f / timeZoom;
    const auto xOf = [w, span] (float ms) { return w * ms / span; };

    framePath.clear();
    framePath.startNewSubPath (0.0f, h);
    framePath.lineTo (0.0f, 0.0f);
    framePath.lineTo (w, 0.0f);
    framePath.lineTo (w, h);
    framePath.closeSubPath();

    // Decay time limited to 0..reverb start, compared as the numbers stand.
    float t = tr0;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > reverbStart)
        t = reverbStart;
    // The decay time is in seconds, hence the factor 1000 before scaling to pixels. With t =
    // 1.995, a relative time of 0.5, a 400 ms span and 500 pixels, the width is about 1247; what
    // passes the right edge is clipped.
    const auto decayArea = [&] (float relative) {
        const float d = t * relative;
        return juce::Rectangle<float> (xOf (reverbStart), h / 2.0f, w * (d * 1000.0f) / span, h / 2.0f);
    };
    buildDecayPath (lowPath, 270.0f, 396.0f, decayArea (trl));
    buildDecayPath (midPath, 245.0f, 337.0f, decayArea (trm));
    buildDecayPath (highPath, 240.0f, 287.0f, decayArea (trh));

    g.fillAll (juce::Colour (0xFFB5B5B5));
    g.setColour (juce::Colour (0xFF000000));
    g.strokePath (framePath, juce::PathStrokeType (1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));

    g.setColour (juce::Colour (0x80FF0000));
    g.fillPath (lowPath);
    g.setColour (juce::Colour (0x80AEFF00));
    g.fillPath (midPath);
    g.setColour (juce::Colour (0x800057FF));
    g.fillPath (highPath);

    const olv::Vector<float> early = earlyGenerator.getDelays();
    const olv::Vector<float> cluster = clusterGenerator.getDelays();

    g.setFont (createFont (12.0f));

    const juce::Colour grey (0xFF808080);
    // Starts at 20 and stops before the span, so neither edge gets a tick: a 400 ms span ends at
    // 380.
    for (int tick = 20; static_cast<float> (tick) < span; tick += 20)
    {
        const float x = xOf (static_cast<float> (tick));
        g.setColour (grey.withAlpha (0.2f));
        g.drawLine (x, 0.0f, x, h, 1.0f);
        g.setColour (grey.withAlpha (0.6f));
        g.drawText (juce::String (tick), static_cast<int> (x), 0, static_cast<int> (w / 10.0f), 12,
                    juce::Justification::topLeft, true);
    }

    g.setColour (juce::Colour (0xFF000000).withAlpha (0.5f));
    g.drawLine (0.0f, h - h / 2.0f, 0.0f, h, 1.0f);

    g.setColour (juce::Colour (0xFF008000).withAlpha (0.5f));
    // The absolute value makes a negative gain rise from the bottom as well. At height 200, a gain
    // of 0.5 draws from y = 150 down to 200.
    for (std::size_t i = 0; i < early.size() && i < earlyTapGains.size(); ++i)
        g.drawLine (xOf (early[i]), h - (h / 2.0f) * std::fabs (earlyTapGains[i]), xOf (early[i]), h, 1.0f);

    g.setColour (juce::Colour (0xFF0000FF).withAlpha (0.5f));
    // Draws early.size() lines per cluster delay, so 16 of each cost 256 lines per repaint. These
    // pulses have a fixed height and ignore the tap gains.
    for (std::size_t i = 0; i < cluster.size(); ++i)
        for (std::size_t j = 0; j < early.size(); ++j)
            g.drawLine (xOf (cluster[i] + early[j]), h - h / 2.0f, xOf (cluster[i] + early[j]), h, 1.0f);
}

} // namespace kelo
