/*
 * Builds the time-structure tab and keeps its sliders, labels and echogram in step. The controls
 * themselves hold the state: the sliders table maps a parameter id to its slider, and the two
 * toggles keep their own on/off value. A user's drag reaches sliderValueChanged, which runs the
 * matching setter silently to clamp and redisplay, then reports the id to the listeners, who read
 * the value back. The room size slider stands outside the table and drives eight parameters at
 * once. Children live in one owning vector, with raw pointers beside it for access.
 */
#include "gui/panel/OrvelVerbTimeStructureTabComponent.h"

#include "space/reverb/RoomSizeRule.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelo
{
namespace
{
const juce::Colour thumbColour (0xFF545454);
const juce::Colour tabColour (0xFFDBDBDB);

// One slider's setup, in the order the tables below fill it in. The id is also the index into the
// sliders and valueLabels tables, and doubleClick is the value a double click returns to.
struct SliderSpec
{
    int id;
    const char* name;
    double minimum, maximum, interval;
    double midPoint; // 0: no skew
    float doubleClick;
    int x, y, w, h;
    int textBoxWidth;
};

// Bounds at 920 x 400; the decay, frequency, air-frequency and gain sliders
// are placed proportionally in resized().
const SliderSpec decaySpecs[] = {
    { tr0Parameter, "tr0", 0.1, 30.0, 0.01, 5.0, 1.995f, 72, 200, 120, 10, 80 },
    { trlParameter, "trl", 0.1, 10.0, 0.01, 2.0, 1.0f, 72, 224, 120, 10, 80 },
    { trmParameter, "trm", 0.1, 10.0, 0.01, 2.0, 1.0f, 72, 248, 120, 10, 80 },
    { trhParameter, "trh", 0.1, 1.0, 0.01, 0.0, 0.5f, 72, 272, 120, 10, 80 },
    { flParameter, "fl", 20.0, 20000.0, 1.0, 4000.0, 250.0f, 72, 330, 120, 10, 80 },
    { fhParameter, "fh", 20.0, 20000.0, 1.0, 4000.0, 8000.0f, 72, 354, 120, 10, 80 },
};

// Rows are 16 pixels apart from y = 208. The constructor pairs row k here with structureNames[k]
// and with labels at 208 + 16 * k, so a row that is added or moved must change in both tables.
const SliderSpec structureSpecs[] = {
    { earlyStartParameter, "rev", 1.0, 120.0, 0.01, 0.0, 22.22f, 403, 208, 120, 10, 60 },
    { earlyEndParameter, "rev", 1.0, 120.0, 0.01, 0.0, 39.71f, 403, 224, 120, 10, 60 },
    { earlyDistrParameter, "rev", 0.1, 0.9, 0.01, 0.0, 0.5f, 403, 240, 120, 10, 60 },
    { earlyShapeParameter, "rev", 0.0, 1.0, 0.01, 0.0, 0.5f, 403, 256, 120, 10, 60 },
    { earlyWidthParameter, "rev", 10.0, 180.0, 0.1, 0.0, 30.0f, 403, 272, 120, 10, 60 },
    { clusterStartParameter, "rev", 1.0, 300.0, 0.01, 0.0, 42.47f, 403, 288, 120, 10, 60 },
    { clusterEndParameter, "rev", 1.0, 300.0, 0.01, 0.0, 105.64f, 403, 304, 120, 10, 60 },
    { clusterDistrParameter, "rev", 0.1, 0.9, 0.01, 0.0, 0.5f, 403, 320, 120, 10, 60 },
    { reverbStartParameter, "rev", 1.0, 500.0, 0.01, 0.0, 95.37f, 403, 336, 120, 10, 60 },
    { modalDensityParameter, "rev", 0.2, 4.0, 0.01, 0.0, 0.86f, 403, 352, 120, 10, 60 },
};

const SliderSpec airFrequencySpec = { airFrequencyParameter, "airfreq", 20.0, 20000.0, 1.0, 10000.0, 10000.0f,
                                      696, 256, 120, 10, 80 };
const SliderSpec gainSpec = { gainParameter, "gain", -30.0, 30.0, 0.01, 0.0, 0.0f, 696, 200, 120, 10, 80 };

const char* const structureNames[] = { "Early min", "Early max", "Early distr", "Early shape", "Early width",
                                       "Cluster min", "Cluster max", "Cluster distr", "Reverb start",
                                       "Modal density" };

// Proportional placement (fractions of the tab's width and height).
constexpr float rowLabelX = -0.0174f, rowSliderX = 0.0783f, buttonX = 0.687f, airFrequencyLabelX = 0.6783f,
                rightSliderX = 0.7565f, reverbGainLabelX = 0.6609f;
// One entry per decaySpecs row. At the tab height of 400 they reproduce the y values there: 0.56 *
// 400 = 224 for the low band, 0.825 * 400 = 330 for the low crossover.
constexpr float rowY[] = { 0.5f, 0.56f, 0.62f, 0.68f, 0.825f, 0.885f };

/** The tr0 range: its 0.01 grid plus the default 1.995 itself, the nearest
    legal value winning. JUCE would otherwise snap the default to 2.00. */
juce::NormalisableRange<double> tr0Range()
{
    // Widened from the float literal so that it equals exactly what a float default of 1.995f
    // becomes when it is passed to the slider.
    const double special = static_cast<double> (1.995f);
    // Rounds to the grid counted from start, then lets the special value win if it is nearer.
    // 1.996 has grid value 2.00 at distance 0.004 but lies 0.001 from 1.995, so it becomes 1.995;
    // 1.998 is nearer to 2.00 and goes there. The two null conversion functions leave JUCE's own
    // mapping in force, so a skew can still be applied.
    juce::NormalisableRange<double> range (0.1, 30.0, nullptr, nullptr, [special] (double start, double end, double v) {
        const double interval = 0.01;
        double grid = start + interval * std::floor ((v - start) / interval + 0.5);
        if (std::abs (v - special) < std::abs (v - grid))
            grid = special;
        return grid <= start ? start : (grid >= end ? end : grid);
    });
    // This constructor leaves the interval at 0. Setting it tells the slider its step size;
    // snapping still goes through the function above.
    range.interval = 0.01;
    return range;
}
} // namespace

// The tab keeps ownership and the caller gets a plain pointer, valid until the destructor runs.
// Growth of the vector moves the unique_ptrs, not the labels, so earlier pointers stay good.
juce::Label* OrvelVerbTimeStructureTabComponent::makeLabel (const juce::String& text, float fontHeight,
                                                            bool rightAligned)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (juce::Font (fontHeight, juce::Font::plain));
    label->setJustificationType (rightAligned ? juce::Justification::centredRight : juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);
    owned.push_back (std::move (label));
    return static_cast<juce::Label*> (owned.back().get());
}

// Registers the tab as listener and, for an id of 0 or more, enters the slider in the table. A
// negative id keeps it out, so setters, getSlider and getParameter cannot reach it by number.
juce::Slider* OrvelVerbTimeStructureTabComponent::makeSlider (int id, const juce::String& name)
{
    auto slider = std::make_unique<juce::Slider> (name);
    addAndMakeVisible (*slider);
    slider->addListener (this);
    owned.push_back (std::move (slider));
    auto* s = static_cast<juce::Slider*> (owned.back().get());
    if (id >= 0)
        sliders[static_cast<std::size_t> (id)] = s;
    return s;
}

namespace
{
void configure (juce::Slider& s, const SliderSpec& spec, bool bar)
{
    s.setRange (spec.minimum, spec.maximum, spec.interval);
    s.setSliderStyle (bar ? juce::Slider::LinearBar : juce::Slider::LinearHorizontal);
    // No built-in text box, because the values are shown by separate labels that show() and
    // setRoomSize write.
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, spec.textBoxWidth, 20);
    s.setColour (juce::Slider::thumbColourId, thumbColour);
    s.setColour (juce::Slider::textBoxBackgroundColourId, tabColour);
    s.setColour (juce::Slider::textBoxOutlineColourId, tabColour);
    // A double click arrives as an ordinary value change, so the neighbour limits still apply:
    // with the early end at 10, early start returns to 10 and not to 22.22.
    s.setDoubleClickReturnValue (true, static_cast<double> (spec.doubleClick));
    s.setBounds (spec.x, spec.y, spec.w, spec.h);
}

// Call this before creating the controls that belong inside the frame, since JUCE places later
// children in front of earlier ones.
juce::GroupComponent* group (std::vector<std::unique_ptr<juce::Component>>& owned, juce::Component& parent,
                             const char* name, const char* text, juce::Rectangle<int> bounds, bool blackText)
{
    auto g = std::make_unique<juce::GroupComponent> (name, text);
    if (blackText)
        g->setColour (juce::GroupComponent::textColourId, juce::Colour (0xFF000000));
    g->setBounds (bounds);
    parent.addAndMakeVisible (*g);
    owned.push_back (std::move (g));
    return static_cast<juce::GroupComponent*> (owned.back().get());
}
} // namespace

OrvelVerbTimeStructureTabComponent::OrvelVerbTimeStructureTabComponent (const juce::String& componentName,
                                                                        int internals)
    : juce::Component (componentName), numInternals (internals)
{
    group (owned, *this, "new group", "options", { 616, 168, 272, 224 }, true);
    group (owned, *this, "new group", "frequencies", { 16, 302, 264, 88 }, true);
    group (owned, *this, "new group", "Decay Times", { 16, 168, 264, 128 }, true);

    // Has to exist before any setter runs, because most of them pass their value on to it without
    // a null check.
    owned.push_back (std::make_unique<ImpulseResponseComponent> (numInternals));
    echogram = static_cast<ImpulseResponseComponent*> (owned.back().get());
    addAndMakeVisible (*echogram);
    echogram->setBounds (8, 8, 904, 144);

    // Captions for decaySpecs, row by row: four decay times, then the two crossover frequencies.
    const char* const rowNames[] = { "Global", "Low", "Med", "High", "Low", "High" };
    for (std::size_t k = 0; k < 6; ++k)
    {
        rowLabels[k] = makeLabel (rowNames[k], 11.0f, true);
        rowLabels[k]->setBounds (-16, decaySpecs[k].y, 82, 10);
    }
    for (const auto& spec : decaySpecs)
        configure (*makeSlider (spec.id, spec.name), spec, false);

    auto reset = std::make_unique<juce::TextButton> ("ResetButton");
    reset->setButtonText ("Reset");
    reset->addListener (this);
    addAndMakeVisible (*reset);
    owned.push_back (std::move (reset));
    resetButton = static_cast<juce::Button*> (owned.back().get());

    // The order of names matters: the first pass finds airButton still null and fills it, the
    // second fills infiniteButton. The name appears as a tooltip only; the visible captions are
    // separate labels made further down.
    for (auto* name : { "air", "infinite" })
    {
        auto toggle = std::make_unique<juce::ToggleButton> (name);
        toggle->setButtonText ({});
        toggle->setTooltip (name);
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
        owned.push_back (std::move (toggle));
        (airButton == nullptr ? airButton : infiniteButton) = static_cast<juce::Button*> (owned.back().get());
    }

    airFrequencyLabel = makeLabel ("Air frequency", 11.0f, false);
    // The four decay rows get their value labels here; the two frequency rows follow after the
    // time-structure block.
    for (std::size_t k = 0; k < 4; ++k)
    {
        valueLabels[static_cast<std::size_t> (decaySpecs[k].id)] = makeLabel ("label text", 12.0f, false);
        valueLabels[static_cast<std::size_t> (decaySpecs[k].id)]->setBounds (200, decaySpecs[k].y, 60, 10);
    }

    group (owned, *this, "TimeStructureGroup", "Time Structure", { 304, 168, 296, 224 }, false);
    for (const auto& spec : structureSpecs)
        configure (*makeSlider (spec.id, spec.name), spec, false);
    for (int k = 0; k < 10; ++k)
        makeLabel (structureNames[k], 12.0f, true)->setBounds (315, 208 + 16 * k, 82, 10);
    for (int k = 0; k < 10; ++k)
    {
        auto* label = makeLabel ("label text", 12.0f, false);
        label->setBounds (523, 208 + 16 * k, 56, 10);
        valueLabels[static_cast<std::size_t> (structureSpecs[k].id)] = label;
    }
    for (std::size_t k = 4; k < 6; ++k)
    {
        valueLabels[static_cast<std::size_t> (decaySpecs[k].id)] = makeLabel ("label text", 12.0f, false);
        valueLabels[static_cast<std::size_t> (decaySpecs[k].id)]->setBounds (200, decaySpecs[k].y, 60, 10);
    }
    makeLabel ("Air Absorption", 12.0f, false)->setBounds (656, 223, 82, 20);
    makeLabel ("Infinite", 12.0f, false)->setBounds (656, 285, 82, 20);

    configure (*makeSlider (airFrequencySpec.id, airFrequencySpec.name), airFrequencySpec, false);
    valueLabels[airFrequencyParameter] = makeLabel ("label text", 12.0f, false);
    valueLabels[airFrequencyParameter]->setBounds (816, 256, 60, 10);

    auto* gain = makeSlider (gainSpec.id, gainSpec.name);
    configure (*gain, gainSpec, true);
    gain->setColour (juce::Slider::backgroundColourId, tabColour);
    // Alpha 0 makes the bar's filled part invisible, so gain shows no coloured track.
    gain->setColour (juce::Slider::trackColourId, juce::Colour (0x00DBDBDB));
    reverbGainLabel = makeLabel ("Reverb Gain", 11.0f, true);
    valueLabels[gainParameter] = makeLabel ("label text", 12.0f, false);
    valueLabels[gainParameter]->setBounds (816, 200, 56, 10);

    // Passing -1 keeps this slider out of the table, as room size has no parameter id;
    // sliderValueChanged recognises it by pointer instead.
    roomSizeSlider = makeSlider (-1, {});
    configure (*roomSizeSlider, { -1, "", 10.0, 15000.0, 10.0, 0.0, 2000.0f, 403, 192, 120, 10, 60 }, false);
    roomSizeValueLabel = makeLabel ("label text", 12.0f, false);
    roomSizeValueLabel->setBounds (523, 192, 56, 10);
    makeLabel ("Room size", 12.0f, true)->setBounds (315, 192, 82, 10);

    sliders[modalDensityParameter]->setRange (0.2, 4.0, 0.01);
    // Replaces the plain range that configure() set. It must come before the skew loop below,
    // because a new range brings its own skew and would discard one already set.
    sliders[tr0Parameter]->setNormalisableRange (tr0Range());
    // Calls resized() at once, which dereferences the row labels, buttons and sliders, so each of
    // them must have been created by now.
    setSize (920, 400);
    // Puts midPoint at the centre of the slider's travel, for example 5 s for tr0. The high band,
    // decaySpecs + 3, is skipped because its midPoint of 0 means no skew.
    for (const auto* specs : { decaySpecs + 0, decaySpecs + 1, decaySpecs + 2, decaySpecs + 4, decaySpecs + 5,
                               &airFrequencySpec })
        sliders[static_cast<std::size_t> (specs->id)]->setSkewFactorFromMidPoint (specs->midPoint);
    // A new slider stands at its range minimum. Left there, the early and
    // cluster ends would hold the starts down when the defaults are applied
    // (each start is limited by its end as it is at that moment), and the
    // early start would stay at 1 ms. Starting the ends at their maximum lets
    // every default through, each reported once.
    sliders[earlyEndParameter]->setValue (120.0, juce::dontSendNotification);
    // The early end is itself capped by the cluster end, so this one has to be out of the way too.
    sliders[clusterEndParameter]->setValue (300.0, juce::dontSendNotification);
    resetParameters();
}

// Deletes the children in creation order while the tab is still whole; each JUCE component takes
// itself out of its parent as it goes.
OrvelVerbTimeStructureTabComponent::~OrvelVerbTimeStructureTabComponent()
{
    for (auto& child : owned)
        child.reset();
}

//==============================================================================
void OrvelVerbTimeStructureTabComponent::addListener (OrvelVerbTimeStructureListener* listener)
{
    if (listener == nullptr)
        return;
    // The list is kept sorted by address, which makes a repeated add easy to spot and ignore.
    // std::less is used because it guarantees a total order for unrelated pointers, which the
    // built-in < does not.
    const auto at = std::lower_bound (listeners.begin(), listeners.end(), listener,
                                      std::less<OrvelVerbTimeStructureListener*>());
    if (at == listeners.end() || *at != listener)
        listeners.insert (at, listener);
}

// Must search with the same ordering as addListener. A pointer that was never added, null
// included, changes nothing.
void OrvelVerbTimeStructureTabComponent::removeListener (OrvelVerbTimeStructureListener* listener)
{
    const auto at = std::lower_bound (listeners.begin(), listeners.end(), listener,
                                      std::less<OrvelVerbTimeStructureListener*>());
    if (at != listeners.end() && *at == listener)
        listeners.erase (at);
}

void OrvelVerbTimeStructureTabComponent::notifyListeners (int id)
{
    // Listeners get the address of this local, so the pointer is good only during the call; one
    // that needs the id later must copy it.
    const int reported = id;
    for (int i = static_cast<int> (listeners.size()) - 1; i >= 0; --i)
    {
        // A callback may remove listeners, so the index is cut back to the present size each time.
        // With three registered, if the last removes itself and the second, i falls from 2 to 1
        // and is then cut to 0, the one remaining. An empty list gives -1 and ends the loop.
        i = std::min (i, static_cast<int> (listeners.size()) - 1);
        if (i < 0)
            break;
        listeners[static_cast<std::size_t> (i)]->timeStructureParameterChanged (this, &reported);
    }
}

//==============================================================================
void OrvelVerbTimeStructureTabComponent::paint (juce::Graphics& g)
{
    g.fillAll (tabColour);
}

void OrvelVerbTimeStructureTabComponent::resized()
{
    // Only positions scale with the tab; widths and heights stay in pixels. Value labels,
    // time-structure rows and the echogram are not touched here and keep their constructor bounds.
    for (std::size_t k = 0; k < 6; ++k)
    {
        const int y = proportionOfHeight (rowY[k]);
        rowLabels[k]->setBounds (proportionOfWidth (rowLabelX), y, 82, 10);
        sliders[static_cast<std::size_t> (decaySpecs[k].id)]->setBounds (proportionOfWidth (rowSliderX), y, 120, 10);
    }
    resetButton->setBounds (proportionOfWidth (buttonX), proportionOfHeight (0.8f), 91, 20);
    airButton->setBounds (proportionOfWidth (buttonX), proportionOfHeight (0.5575f), 20, 20);
    infiniteButton->setBounds (proportionOfWidth (buttonX), proportionOfHeight (0.7125f), 20, 20);
    airFrequencyLabel->setBounds (proportionOfWidth (airFrequencyLabelX), proportionOfHeight (0.64f), 80, 10);
    sliders[airFrequencyParameter]->setBounds (proportionOfWidth (rightSliderX), proportionOfHeight (0.64f), 120, 10);
    sliders[gainParameter]->setBounds (proportionOfWidth (rightSliderX), proportionOfHeight (0.5f), 120, 10);
    reverbGainLabel->setBounds (proportionOfWidth (reverbGainLabelX), proportionOfHeight (0.5f), 82, 10);
}

// Null for an id outside 0 to 19. The toggle ids 17 and 18 are never given a slider, so check the
// result for those as well.
juce::Slider* OrvelVerbTimeStructureTabComponent::getSlider (int id) const noexcept
{
    return id >= 0 && id < numTimeStructureParameters ? sliders[static_cast<std::size_t> (id)] : nullptr;
}

juce::Label* OrvelVerbTimeStructureTabComponent::getValueLabel (int id) const noexcept
{
    return id >= 0 && id < numTimeStructureParameters ? valueLabels[static_cast<std::size_t> (id)] : nullptr;
}

//==============================================================================
void OrvelVerbTimeStructureTabComponent::sliderValueChanged (juce::Slider* slider)
{
    const float v = static_cast<float> (slider->getValue());
    if (slider == roomSizeSlider)
    {
        setRoomSize (v, false);
        // The eight ids setRoomSize recomputes, reported one by one because the room size has no
        // id of its own. Early shape (10) and width (11) are missing since the room size leaves
        // them alone. Reporting starts after all eight are set, so a listener reading any of them
        // sees the new layout.
        for (const int id : { 7, 8, 9, 12, 13, 14, 15, 16 })
            notifyListeners (id);
        return;
    }
    for (int id = 0; id < numTimeStructureParameters; ++id)
        if (sliders[static_cast<std::size_t> (id)] == slider)
        {
            // Notify is false so that pulling the slider back does not trigger this callback
            // again. Dragging the early end to 10 with the early start at 22.22 returns it to
            // 22.22, and listeners, told afterwards, read that clamped value.
            setById (id, v, false);
            notifyListeners (id);
            return;
        }
}

// The toggles need no setter: the button already holds its new state, and getParameter reads it
// from there.
void OrvelVerbTimeStructureTabComponent::buttonClicked (juce::Button* button)
{
    if (button == resetButton)
        resetParameters();
    else if (button == airButton)
        notifyListeners (airAbsorptionParameter);
    else if (button == infiniteButton)
        notifyListeners (infiniteParameter);
}

void OrvelVerbTimeStructureTabComponent::setRoomSize (float size, bool notify)
{
    if (! std::isfinite (size))
        return;
    size = juce::jlimit (10.0f, 15000.0f, size);
    float es, ee, ed, cs, ce, cd, rs, md;
    // Uses tr0 as its slider stands now. A later change of tr0 does not recompute the structure;
    // that takes another call with a room size.
    Vort::computeTimeStructureFromRoomSize (static_cast<std::uint32_t> (numInternals), size,
                                            static_cast<float> (sliders[tr0Parameter]->getValue()), es, ee, ed, cs,
                                            ce, cd, rs, md);
    // Each setter clamps against its neighbours' sliders at that moment, so this order is part of
    // the result. Reverb start, for one, must follow cluster start, which is its lower limit. The
    // distributions and modal density have fixed bounds and could go anywhere.
    setEarlyStart (es, false);
    setEarlyEnd (ee, false);
    setClusterStart (cs, false);
    setClusterEnd (ce, false);
    setReverbStart (rs, false);
    setEarlyDistr (ed, false);
    setClusterDistr (cd, false);
    setModalDensity (md, false);
    // The cast drops the fraction, so 2000.9 is shown as "2000 m^3".
    roomSizeValueLabel->setText (juce::String (static_cast<int> (size)) + " m^3", juce::dontSendNotification);
    roomSizeSlider->setValue (size, notify ? juce::sendNotification : juce::dontSendNotification);
}

void OrvelVerbTimeStructureTabComponent::setParameters (const OrvelVerbTimeStructureParameters& p, bool notify)
{
    // The record has no room size, so the slider goes to 2000 whatever p holds. The eight values
    // this derives are all overwritten from p below, but they serve as the neighbour limits while
    // that happens.
    setRoomSize (2000.0f, false);
    setGain (p.gain, notify);
    setTr0 (p.tr0, notify);
    setTrl (p.trl, notify);
    setTrm (p.trm, notify);
    setTrh (p.trh, notify);
    setFl (p.fl, notify);
    setFh (p.fh, notify);
    // Same order as in setRoomSize. A start above the end currently on the slider is held down to
    // it, even if p brings a larger end in the next call.
    setEarlyStart (p.earlyStart, notify);
    setEarlyEnd (p.earlyEnd, notify);
    setClusterStart (p.clusterStart, notify);
    setClusterEnd (p.clusterEnd, notify);
    setReverbStart (p.reverbStart, notify);
    setEarlyDistr (p.earlyDistr, notify);
    setEarlyShape (p.earlyShape, notify);
    setEarlyWidth (p.earlyWidth, notify);
    setClusterDistr (p.clusterDistr, notify);
    setModalDensity (p.modalDensity, notify);
    setRoomAirRolloff (p.airFrequency, notify);
    // Unlike the sliders, a button whose state changes calls buttonClicked immediately. Listeners
    // hear of air absorption before the infinite toggle is updated, but after every slider has its
    // final value.
    const auto how = notify ? juce::sendNotification : juce::dontSendNotification;
    airButton->setToggleState (p.airAbsorption != 0, how);
    infiniteButton->setToggleState (p.infinite != 0, how);
}

// Shared by the constructor and the Reset button. Controls already at their default do not change
// and send nothing.
void OrvelVerbTimeStructureTabComponent::resetParameters()
{
    setParameters (OrvelVerbTimeStructureParameters(), true);
}

} // namespace kelo
