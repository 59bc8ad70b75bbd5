/*
 * Keeps one equaliser per channel and applies each band edit to a single band of a single channel.
 * The numeric setters check the value before writing anything, then redesign the band, and only
 * then update the channel's cascade, which takes whatever coefficients the band holds at that
 * moment. The band count is changed on all channels together.
 */
#include "dsp/dsp/multichannel/MultiEqualizer.h"

#include "dsp/common/Exception.h"

#include <cmath>

namespace olv
{
MultiEqualizer::MultiEqualizer (unsigned numChannels, unsigned numBands)
    : MultichannelProcessor<MonoEqualizer> (numChannels)
{
    // The base constructor made children with one band each, so asking for 4 adds 3 to every
    // channel.
    setNumBands (numBands);
}

MonoEqualizer* MultiEqualizer::createChannel()
{
    // When the list grows from empty, slot 0 exists but is still null, hence the second test. With
    // 5 bands on channel 0, a new channel gets 5.
    return new MonoEqualizer (channels.empty() || channels[0] == nullptr ? 1u : channels[0]->getNumBands());
}

void MultiEqualizer::setNumBands (unsigned n)
{
    ScopedEngineLock lock (*this);
    for (MonoEqualizer* child : channels)
        child->setNumBands (n);
}

void MultiEqualizer::setBandType (unsigned channel, unsigned band, BiquadCookbook::Type type, bool immediate)
{
    MonoEqualizer& eq = *channels[channel];
    eq.getBand (band).type = type;
    eq.getBand (band).update();
    eq.updateCascade (immediate);
}

void MultiEqualizer::setBandFrequency (unsigned channel, unsigned band, float hertz, bool immediate)
{
    if (! std::isfinite (hertz))
        OLV_THROW ("invalid filter parameter (frequency = " + std::to_string (hertz) + ")");
    MonoEqualizer& eq = *channels[channel];
    eq.getBand (band).frequency = static_cast<double> (hertz);
    eq.getBand (band).update();
    eq.updateCascade (immediate);
}

void MultiEqualizer::setBandQ (unsigned channel, unsigned band, float q, bool immediate)
{
    // A NaN would pass the q <= 0 test, since comparisons with it are false; isfinite catches it.
    if (! std::isfinite (q) || q <= 0.0f)
        OLV_THROW ("invalid filter parameter (q = " + std::to_string (q) + ")");
    MonoEqualizer& eq = *channels[channel];
    eq.getBand (band).q = static_cast<double> (q);
    eq.getBand (band).update();
    eq.updateCascade (immediate);
}

void MultiEqualizer::setBandGain (unsigned channel, unsigned band, float decibels, bool immediate)
{
    if (! std::isfinite (decibels))
        OLV_THROW ("invalid filter parameter (gain = " + std::to_string (decibels) + ")");
    MonoEqualizer& eq = *channels[channel];
    eq.getBand (band).gainDb = static_cast<double> (decibels);
    eq.getBand (band).update();
    eq.updateCascade (immediate);
}

} // namespace olv
