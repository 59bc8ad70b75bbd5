/*
 * Runs second-order sections in series from flat arrays that the kernel reads, six taps and two
 * states per section. The section objects are kept beside them for queries, OSC and resizing, and
 * setSection is the one place that writes a section and its taps, so the two stay in step. Every
 * route that loads coefficients, from a float list, a section list or OSC, ends there. The array
 * sizes change in setNumSections alone, under the engine lock.
 */
#include "dsp/dsp/filters/CascadeIPP.h"

#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscDocumentation.h"
#include "dsp/osc/OscMessage.h"

#include <algorithm>

namespace olv
{
CascadeIPP::CascadeIPP (unsigned numSections)
{
    setNumSections (numSections);
    for (unsigned i = 0; i < numSections; ++i)
        setSection (i, BiquadCoefficients());
    clearState();
}

void CascadeIPP::process (float* output, const float* input, unsigned n) noexcept
{
    filterkernels::runCascade (output, input, n, taps.data(), state.data(), getNumSections());
}

void CascadeIPP::setCoefficients (const float* c) noexcept
{
    // Section 1 reads c[6] to c[11], so c must hold six floats for each current section.
    for (unsigned i = 0; i < getNumSections(); ++i)
        setSection (i, BiquadCoefficients (c[6 * i], c[6 * i + 1], c[6 * i + 2], c[6 * i + 3], c[6 * i + 4], c[6 * i + 5]));
}

void CascadeIPP::copyStateFrom (const Filter&) noexcept
{
    clearState();
}

void CascadeIPP::clearState()
{
    std::fill (state.begin(), state.end(), 0.0f);
}

void CascadeIPP::setNumSections (unsigned n)
{
    if (n == getNumSections())
        return;
    ScopedEngineLock lock (*this);
    // All three replacements are allocated before the first swap, so a failed allocation leaves
    // the running cascade as it was.
    Vector<BiquadCoefficients*> resized (sections);
    resized.setNumSections (n);
    Vector<float> newTaps (6 * static_cast<size_t> (n));
    Vector<float> newState (2 * static_cast<size_t> (n));
    sections.swap (resized);
    taps.swap (newTaps);
    state.swap (newState);
    // The new taps hold no section yet; storing each section again fills them.
    for (unsigned i = 0; i < n; ++i)
        setSection (i, BiquadCoefficients (*sections[i]));
    clearState();
}

void CascadeIPP::setSection (unsigned index, const BiquadCoefficients& s) noexcept
{
    const BiquadCoefficients normal = s.normalized();
    *sections[index] = normal;
    // The kernel's layout is b0 b1 b2 a0 a1 a2, so section 2 starts at taps[12]. The index is not
    // checked.
    float* t = taps.data() + 6 * index;
    t[0] = static_cast<float> (normal.b0);
    t[1] = static_cast<float> (normal.b1);
    t[2] = static_cast<float> (normal.b2);
    t[3] = static_cast<float> (normal.a0);
    t[4] = static_cast<float> (normal.a1);
    t[5] = static_cast<float> (normal.a2);
    // The states of all sections are cleared, because the history in the others also came from the
    // old response.
    std::fill (state.begin(), state.end(), 0.0f);
}

bool CascadeIPP::setSections (const Vector<BiquadCoefficients*>& list) noexcept
{
    // Checking before the first write keeps a refused list from loading halfway. Surplus sections
    // are ignored.
    if (list.size() < sections.size())
        return false;
    for (unsigned i = 0; i < getNumSections(); ++i)
        setSection (i, *list[i]);
    return true;
}

bool CascadeIPP::processOscMessage (const OSCMessage& message, int& origin)
{
    if (processBaseOscMessage (message, origin))
        return true;
    if (! message.matchesPrefix ("/cascades"))
        return false;
    const BiquadCoefficients::Layout layout = BiquadCoefficients::fivePerSection;
    Vector<BiquadCoefficients*> received;
    // Parsing into a local list leaves the filter untouched on refusal. With two sections, 10
    // numbers load both, 15 load the first two sections sent, and 5 are refused by setSections.
    if (received.setFromOscMessage (message, &layout) == 0)
        return false;
    return setSections (received);
}

OSCBundle CascadeIPP::getState() const
{
    OSCBundle bundle;
    bundle.addBundle (getDspState());
    const BiquadCoefficients::Layout layout = BiquadCoefficients::fivePerSection;
    OSCMessage message ("/cascades");
    // The layout is the one processOscMessage reads.
    message.addFloats (sections.toFloatList (&layout));
    bundle.addMessage (message);
    return bundle;
}

OscDocumentation CascadeIPP::getProcessorOscDocumentation() const
{
    OscDocumentation documentation;
    documentation.add (OscPatternAddress ("/cascades"), "[number][number]...", "sets the filters coefficients");
    return documentation;
}

} // namespace olv
