#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/filters/BiquadCascade.h"
#include "dsp/dsp/filters/BiquadCookbook.h"
#include "dsp/dsp/filters/FadedCascade.h"

namespace olv
{
/** A single-channel parametric equaliser of N cookbook bands run in series
    (band k is section k) by one crossfaded cascade (linear law, 5 ms).

    New bands have type 11, outside the cookbook's shapes, so they design the
    identity section until a type is set: the equaliser is flat after
    construction and after every `reset`. Band changes hand the whole
    section list to the cascade, which crossfades to it (or switches at once
    when immediate). Changing the band count is immediate.

    Threads. Band setters on the main thread; `setNumBands` under the engine
    lock (allocates); processing on the audio thread, never allocating. */
class MonoEqualizer : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** numBands flat bands, then reset (true). Allocates. */
    explicit MonoEqualizer (unsigned numBands = 1);

    ~MonoEqualizer() override;

    /** Clears, sets 44100 Hz and makes every band type 11, 1000 Hz, Q 1,
        0 dB, updating the cascade after each field. */
    void reset (bool immediate);

    /** Creates or deletes bands at the end (new ones flat), immediately.
        Thread: main, takes the engine lock; allocates. */
    void setNumBands (unsigned n);
    unsigned getNumBands() const noexcept { return static_cast<unsigned> (bands.size()); }

    /** Band k's design record; call updateCascade after changing it. */
    BiquadCookbook& getBand (unsigned k) noexcept { return *bands[k]; }
    const BiquadCookbook& getBand (unsigned k) const noexcept { return *bands[k]; }

    /** Copies each band's section into the list and hands it to the
        cascade, crossfaded unless immediate. */
    void updateCascade (bool immediate);

    /** The crossfaded cascade. */
    FadedCascade& getCascade() noexcept { return cascade; }

    /** One channel through the cascade (out may be in). Thread: audio. */
    void processChannel (float* output, const float* input, unsigned n) noexcept
    {
        cascade.processChannel (output, input, n, false);
    }

    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

private:
    static BiquadCookbook* newFlatBand();
    void setBandRate (BiquadCookbook& band, double rate);

    Vector<BiquadCookbook*> bands;
    FadedCascade cascade;
    BiquadCascade sections;
};

} // namespace olv
