/*
 * Runs one channel through a series of biquad bands whose design records are kept apart from the
 * filter that processes the audio. A change travels one way: a field of a band's record, then that
 * record's update, then updateCascade, which copies the coefficients into the section list and
 * hands the list to the cascade. Audio blocks touch only the cascade, so an edited field stays
 * unheard until both later steps have run.
 */
#include "dsp/dsp/multichannel/MonoEqualizer.h"

#include <algorithm>

namespace olv
{
namespace
{
/** A value outside the cookbook's shapes: the band designs the identity. */
constexpr int32_t flatType = 11;
} // namespace

// The caller owns the returned record; those stored in bands are deleted by setNumBands or the
// destructor.
BiquadCookbook* MonoEqualizer::newFlatBand()
{
    const auto type = static_cast<BiquadCookbook::Type> (flatType);
    return new BiquadCookbook (&type);
}

MonoEqualizer::MonoEqualizer (unsigned numBands)
    : AudioProcessorWithOscInAudioInterrupt (1, 1), cascade (numBands), sections (numBands)
{
    bands.reserve (numBands);
    for (unsigned k = 0; k < numBands; ++k)
        bands.push_back (newFlatBand());
    cascade.setCoefficients (sections, true);
    reset (true);
}

MonoEqualizer::~MonoEqualizer()
{
    for (BiquadCookbook* band : bands)
        delete band;
    bands.clear();
}

void MonoEqualizer::setBandRate (BiquadCookbook& band, double rate)
{
    // The constant is 2 pi rounded to single precision, so 48000 Hz gives about 0.0001309 radians
    // per sample. The rate fields are renewed together before update so that they agree.
    band.sampleRate = rate;
    band.twoPiOverRate = 6.2831854820251465 / rate;
    band.piOverRate = band.twoPiOverRate * 0.5;
    band.update();
}

void MonoEqualizer::reset (bool immediate)
{
    clearState();
    // Assigned here because sampleRateChanged only passes its argument on; setNumBands later
    // compares new bands with this member.
    sampleRate = 44100.0f;
    sampleRateChanged (44100.0f);
    for (BiquadCookbook* band : bands)
    {
        band->type = static_cast<BiquadCookbook::Type> (flatType);
        band->update();
        updateCascade (immediate);
        band->frequency = 1000.0;
        band->update();
        updateCascade (immediate);
        band->q = 1.0;
        band->update();
        updateCascade (immediate);
        band->gainDb = 0.0;
        band->update();
        updateCascade (immediate);
    }
}

void MonoEqualizer::setNumBands (unsigned n)
{
    ScopedEngineLock lock (*this);
    const unsigned m = static_cast<unsigned> (bands.size());
    if (n > m)
    {
        bands.resize (n, nullptr);
        for (unsigned k = m; k < n; ++k)
        {
            BiquadCookbook* band = newFlatBand();
            if (bands[k] != nullptr && bands[k] != band)
                delete bands[k];
            bands[k] = band;
            if (static_cast<double> (sampleRate) != band->sampleRate)
                setBandRate (*band, static_cast<double> (sampleRate));
        }
    }
    else if (n < m)
    {
        // The list holds bare pointers, so the surplus records must be deleted before their slots
        // go.
        for (unsigned k = n; k < m; ++k)
            delete bands[k];
        bands.resize (n);
    }
    // Both lengths must be set before sections are written: growing from 2 to 4 bands,
    // updateCascade writes sections 0 to 3.
    sections.setNumSections (n);
    cascade.setNumSections (n);
    cascade.setCoefficients (sections, true);
    updateCascade (true);
}

void MonoEqualizer::updateCascade (bool immediate)
{
    for (unsigned k = 0; k < bands.size(); ++k)
        sections.setSection (k, bands[k]->coefficients);
    cascade.setCoefficients (sections, immediate);
}

void MonoEqualizer::process (float** outputs, float** inputs, unsigned n)
{
    cascade.process (outputs, inputs, n);
}

void MonoEqualizer::sampleRateChanged (float newRate)
{
    const double rate = static_cast<double> (newRate);
    for (BiquadCookbook* band : bands)
        if (band->sampleRate != rate)
            setBandRate (*band, rate);
    // The limits apply to the cascade: a rate of 500000 reaches it as 384000.
    cascade.setSampleRate (std::min (std::max (newRate, 8000.0f), 384000.0f));
    updateCascade (false);
}

void MonoEqualizer::bufferSizeChanged (unsigned newSize)
{
    cascade.setBufferSize (newSize);
}

void MonoEqualizer::clearState()
{
    cascade.clearState();
}

} // namespace olv
