#pragma once

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/HLShelfParameters.h"

#include <cstdint>

namespace Vort
{

/** Air absorption as one crossfaded two-shelf section: high frequencies fall
    in proportion to the distance (0..100 m) and to the square of the cutoff
    fh (held within 0..rate/sqrt 10); fl = fh / sqrt (1000). Gains from
    airAbsorptionShelf (ReverbLaws.h). One input, one output; no OSC address
    of its own. Thread: setters on the main thread (or the owner's audio
    thread, through the shelf's lock-free hand-over); processing never
    allocates. */
class AirAbsorptionSecondOrder : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    AirAbsorptionSecondOrder();
    ~AirAbsorptionSecondOrder() override;

    /** distance = |metres|, then the gains are recomputed; crossfaded unless immediate. */
    void setDistance (float metres, bool immediate);
    /** fh = Hz held within 0..rate/sqrt 10, fl = fh / sqrt 1000, then the gains. */
    void setCutoff (float hz, bool immediate);
    float getCutoff() const noexcept { return parameters.fh; }
    float getDistance() const noexcept { return distance; }
    const olv::HLShelfParameters& getParameters() const noexcept { return parameters; }

    /** Filters in into out (in place allowed), with no connection test. Audio thread. */
    void processChannel (float* out, const float* in, unsigned n) noexcept;
    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

    /** The shelf processChannel runs (for multi-channel block calls). */
    olv::FadedHLShelf& getShelf() noexcept { return shelf; }

private:
    void update (bool immediate);

    olv::FadedHLShelf shelf;
    olv::HLShelfParameters parameters;
    float distance = 0.0f;
};

/** The air filter the late reverberation gives each line: a kind (the
    reverberator passes 2) over the second-order filter. */
class AirAbsorption : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** 44100 Hz, 512 samples. */
    explicit AirAbsorption (int32_t kind = 2);
    ~AirAbsorption() override;

    void setDistance (float metres, bool immediate) { filter.setDistance (metres, immediate); }
    void setCutoff (float hz, bool immediate) { filter.setCutoff (hz, immediate); }
    float getCutoff() const noexcept { return filter.getCutoff(); }
    const olv::HLShelfParameters& getParameters() const noexcept { return filter.getParameters(); }
    int32_t getKind() const noexcept { return kind; }

    /** Filters in into out (in place allowed), with no connection test. Audio thread. */
    void processChannel (float* out, const float* in, unsigned n) noexcept { filter.processChannel (out, in, n); }
    /** The shelf processChannel runs (for multi-channel block calls). */
    olv::FadedHLShelf& getShelf() noexcept { return filter.getShelf(); }
    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

private:
    int32_t kind;
    AirAbsorptionSecondOrder filter;
};

} // namespace Vort
