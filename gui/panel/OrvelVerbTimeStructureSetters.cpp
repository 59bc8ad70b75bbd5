// The per-parameter setters and read-out of the time-structure tab: each
// clamps against its fixed bounds and its neighbours' current sliders (in
// the order written), moves the slider, writes the label and tells the echogram.

#include "gui/panel/OrvelVerbTimeStructureTabComponent.h"

#include <algorithm>
#include <cmath>

namespace kelo
{
namespace
{
const char* const hz = " Hz";
const char* const ms = " ms";
const char* const seconds = " s";
const char* const db = " dB";
const char* const deg = " deg";
} // namespace

// Common last step of the setters. The slider snaps v to its own step, while the label prints v
// itself rounded to the given decimals. With notify set, JUCE delivers the slider callback later
// from the message loop, and only if the value really changed; that callback comes back through
// sliderValueChanged, which calls setters with notify false, so it ends there.
void OrvelVerbTimeStructureTabComponent::show (int id, float v, bool notify, int decimals, const char* suffix)
{
    sliders[static_cast<std::size_t> (id)]->setValue (v, notify ? juce::sendNotification : juce::dontSendNotification);
    valueLabels[static_cast<std::size_t> (id)]->setText (juce::String (v, decimals) + suffix,
                                                         juce::dontSendNotification);
}

// Routes a slider's id to its setter, so that a dragged value gets the same clamping as one set
// from code. The two toggle ids have no setter and fall to the default, which ignores them.
void OrvelVerbTimeStructureTabComponent::setById (int id, float v, bool notify)
{
    switch (id)
    {
        case gainParameter: setGain (v, notify); break;
        case tr0Parameter: setTr0 (v, notify); break;
        case trlParameter: setTrl (v, notify); break;
        case trmParameter: setTrm (v, notify); break;
        case trhParameter: setTrh (v, notify); break;
        case flParameter: setFl (v, notify); break;
        case fhParameter: setFh (v, notify); break;
        case earlyStartParameter: setEarlyStart (v, notify); break;
        case earlyEndParameter: setEarlyEnd (v, notify); break;
        case earlyDistrParameter: setEarlyDistr (v, notify); break;
        case earlyShapeParameter: setEarlyShape (v, notify); break;
        case earlyWidthParameter: setEarlyWidth (v, notify); break;
        case clusterStartParameter: setClusterStart (v, notify); break;
        case clusterEndParameter: setClusterEnd (v, notify); break;
        case clusterDistrParameter: setClusterDistr (v, notify); break;
        case reverbStartParameter: setReverbStart (v, notify); break;
        case modalDensityParameter: setModalDensity (v, notify); break;
        case airFrequencyParameter: setRoomAirRolloff (v, notify); break;
        default: break;
    }
}

// NaN has to be stopped before the clamps: every comparison with it is false, so std::max and
// std::min would hand it through to the slider, label and echogram. A rejected value leaves all
// three as they were.
#define KELO_FINITE_OR_RETURN(v) \
    if (! std::isfinite (v))     \
        return;

namespace
{
// Gives the neighbour's value after slider snapping, which may differ slightly from the number
// last passed to its setter.
float current (juce::Slider* s) { return static_cast<float> (s->getValue()); }
float atLeast (float v, float b) { return std::max (v, b); }
float atMost (float v, float b) { return std::min (v, b); }
} // namespace

// Gain goes to the slider and label but is not passed to the echogram.
void OrvelVerbTimeStructureTabComponent::setGain (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, -30.0f), 30.0f);
    show (gainParameter, v, notify, 2, db);
}

void OrvelVerbTimeStructureTabComponent::setTr0 (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.1f), 30.0f);
    show (tr0Parameter, v, notify, 2, seconds);
    echogram->setTr0 (v);
}

void OrvelVerbTimeStructureTabComponent::setTrl (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.1f), 10.0f);
    show (trlParameter, v, notify, 2, "");
    echogram->setTrl (v);
}

void OrvelVerbTimeStructureTabComponent::setTrm (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.1f), 10.0f);
    show (trmParameter, v, notify, 2, "");
    echogram->setTrm (v);
}

// The cap is 1.0 here, against 10.0 for the low and middle bands, and agrees with this slider's
// range in decaySpecs.
void OrvelVerbTimeStructureTabComponent::setTrh (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.1f), 1.0f);
    show (trhParameter, v, notify, 2, "");
    echogram->setTrh (v);
}

void OrvelVerbTimeStructureTabComponent::setFl (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 20.0f), 20000.0f);
    show (flParameter, v, notify, 1, hz);
}

void OrvelVerbTimeStructureTabComponent::setFh (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 20.0f), 20000.0f);
    show (fhParameter, v, notify, 1, hz);
}

// The early end is the ceiling: with it at 39.71, a request for 50 gives 39.71. The end is not
// pushed along, so to move both later, set the end first.
void OrvelVerbTimeStructureTabComponent::setEarlyStart (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 1.0f), current (sliders[earlyEndParameter]));
    show (earlyStartParameter, v, notify, 2, ms);
    echogram->setEarlyStart (v);
}

void OrvelVerbTimeStructureTabComponent::setEarlyEnd (float v, bool notify)
{
    // Floor first, then both ceilings. With early start 22.22 and cluster end 105.64, a request
    // for 10 becomes 22.22, and 130 becomes 120 and then 105.64.
    KELO_FINITE_OR_RETURN (v)
    v = atLeast (v, current (sliders[earlyStartParameter]));
    v = atMost (atMost (v, 120.0f), current (sliders[clusterEndParameter]));
    show (earlyEndParameter, v, notify, 2, ms);
    echogram->setEarlyEnd (v);
}

void OrvelVerbTimeStructureTabComponent::setEarlyDistr (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.1f), 0.9f);
    show (earlyDistrParameter, v, notify, 2, "");
    echogram->setEarlyDistr (v);
}

void OrvelVerbTimeStructureTabComponent::setEarlyShape (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.0f), 1.0f);
    show (earlyShapeParameter, v, notify, 2, "");
    echogram->setEarlyShape (v);
}

void OrvelVerbTimeStructureTabComponent::setEarlyWidth (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 10.0f), 180.0f);
    show (earlyWidthParameter, v, notify, 2, deg);
}

void OrvelVerbTimeStructureTabComponent::setClusterStart (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, current (sliders[earlyStartParameter])), current (sliders[clusterEndParameter]));
    show (clusterStartParameter, v, notify, 2, ms);
    echogram->setClusterStart (v);
}

void OrvelVerbTimeStructureTabComponent::setClusterEnd (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, current (sliders[earlyEndParameter])), 300.0f);
    // This second floor comes after the 300 cap but cannot exceed it, because the cluster start
    // slider also tops out at 300. With early end 39.71 and cluster start 42.47, a request for 30
    // is raised to 39.71 and then to 42.47.
    v = atLeast (v, current (sliders[clusterStartParameter]));
    show (clusterEndParameter, v, notify, 2, ms);
    echogram->setClusterEnd (v);
}

void OrvelVerbTimeStructureTabComponent::setClusterDistr (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.1f), 0.9f);
    show (clusterDistrParameter, v, notify, 2, "");
    echogram->setClusterDistr (v);
}

// Bounded below by the cluster start, not its end, so the default 95.37 is accepted although the
// cluster runs to 105.64.
void OrvelVerbTimeStructureTabComponent::setReverbStart (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, current (sliders[clusterStartParameter])), 500.0f);
    show (reverbStartParameter, v, notify, 2, ms);
    echogram->setReverbStart (v);
}

void OrvelVerbTimeStructureTabComponent::setModalDensity (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 0.2f), 4.0f);
    show (modalDensityParameter, v, notify, 2, "");
}

void OrvelVerbTimeStructureTabComponent::setRoomAirRolloff (float v, bool notify)
{
    KELO_FINITE_OR_RETURN (v)
    v = atMost (atLeast (v, 20.0f), 20000.0f);
    show (airFrequencyParameter, v, notify, 1, hz);
}

#undef KELO_FINITE_OR_RETURN

//==============================================================================
void OrvelVerbTimeStructureTabComponent::getParameter (OrvelVerbTimeStructureParameters& p, int id) const
{
    // Indexed by parameter id, so the order must follow the enum from 0 to 16. The air frequency
    // is left out because ids 17 and 18, the toggles, lie between it and the rest; it has its own
    // branch below.
    float* const fields[] = { &p.gain, &p.tr0, &p.trl, &p.trm, &p.trh, &p.fl, &p.fh, &p.earlyStart, &p.earlyEnd,
                              &p.earlyDistr, &p.earlyShape, &p.earlyWidth, &p.clusterStart, &p.clusterEnd,
                              &p.clusterDistr, &p.reverbStart, &p.modalDensity };
    // An unknown id matches no branch and leaves p untouched. A known id writes its one field, so
    // a listener can refresh a single value in a record it keeps.
    if (id >= 0 && id <= modalDensityParameter)
        *fields[id] = current (sliders[static_cast<std::size_t> (id)]);
    else if (id == airAbsorptionParameter)
        p.airAbsorption = airButton->getToggleState() ? 1 : 0;
    else if (id == infiniteParameter)
        p.infinite = infiniteButton->getToggleState() ? 1 : 0;
    else if (id == airFrequencyParameter)
        p.airFrequency = current (sliders[airFrequencyParameter]);
}

// Covers ids 0 to 19, so each field of p is overwritten and nothing the caller put there survives.
void OrvelVerbTimeStructureTabComponent::getParameters (OrvelVerbTimeStructureParameters& p) const
{
    for (int id = 0; id < numTimeStructureParameters; ++id)
        getParameter (p, id);
}

} // namespace kelo
