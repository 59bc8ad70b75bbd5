#pragma once

#include "dsp/dsp/multichannel/MonoEqualizer.h"
#include "dsp/dsp/multichannel/MultichannelProcessor.h"

namespace olv
{
/** One parametric equaliser per channel, all with the same number of bands.
    New channels get as many flat bands as channel 0 has (1 without
    channels). Band setters throw olv::Exception and change nothing for a
    value that is not finite or a Q <= 0; indexes are trusted. */
class MultiEqualizer : public MultichannelProcessor<MonoEqualizer>
{
public:
    /** numChannels equalisers of numBands flat bands. Allocates. */
    MultiEqualizer (unsigned numChannels, unsigned numBands);

    /** The band count of every channel. Thread: main, takes the engine lock. */
    void setNumBands (unsigned n);

    /** A band's shape, then its section, crossfaded unless immediate. */
    void setBandType (unsigned channel, unsigned band, BiquadCookbook::Type type, bool immediate);
    /** A band's frequency (Hz). */
    void setBandFrequency (unsigned channel, unsigned band, float hertz, bool immediate);
    /** A band's Q (or shelf slope), above 0. */
    void setBandQ (unsigned channel, unsigned band, float q, bool immediate);
    /** A band's gain (dB). */
    void setBandGain (unsigned channel, unsigned band, float decibels, bool immediate);

    MonoEqualizer* createChannel() override;
};

} // namespace olv
