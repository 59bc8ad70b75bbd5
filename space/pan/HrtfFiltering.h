#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/filters/Crossfade.h"
#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/FadedCascade.h"
#include "dsp/dsp/filters/Fir.h"
#include "space/hrtf/HrtfPoint.h"
#include "space/hrtf/HrtfTypes.h"

#include <cstdint>

namespace Vort
{
/** One ear of one source in the HRTF panners: an optional fractional delay
    (allpass interpolation, glides over 10 ms) followed by a crossfaded filter
    (an FIR of 512 taps or a cascade of 6 biquads, 5 ms linear crossfades), or
    a plain copy. Only the active filter is sized, configured and run.

    The delay line holds maxDelayMs; longer delays are clamped to it, so no
    delay change ever reallocates the line.

    Threads: setters on the main thread (or the audio thread through an OSC
    delivery); processReplace and processAccumulate never allocate. */
class HrtfFiltering : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Note the numbering: FIR is 0 here but 1 in Hrtfs::FilterType. */
    enum Type : int32_t
    {
        fir = 0,
        biquadCascade = 1,
        copy = 2
    };

    /** The longest delay the line holds, ms (the near-field panner asks
        6.06 ms). */
    static constexpr float maxDelayMs = 10.0f;
    static constexpr unsigned firOrder = 511;
    static constexpr unsigned defaultSections = 6;

    /** The filter type that carries a set of that kind: biquadCascade for
        BiquadCells, fir for FIR; copy for any other kind. */
    static Type fromHrtfFilterType (Hrtfs::FilterType type) noexcept;

    /** Allocates. useDelay is true for biquadCascade. */
    explicit HrtfFiltering (const Type& type);
    ~HrtfFiltering() override;

    /** Nothing when equal; otherwise the new type, the delay back to allpass
        and 10 ms, useDelay true for biquadCascade, the FIR sized to 512 taps
        for fir, and every state cleared. Allocates. */
    void setFilterType (const Type& newType);
    const Type& getFilterType() const noexcept { return type; }

    /** Whether the delay runs before the filter, from the next block on. */
    void setUseDelay (bool use) noexcept { useDelay = use; }
    bool getUseDelay() const noexcept { return useDelay; }

    /** Sizes the active filter for an ear row of n coefficients: n / 6
        sections for the cascade (6 when n / 6 is 0), n taps for the FIR.
        Allocates. */
    void setNumCoefficients (unsigned n);
    /** The floats setCoefficients reads (0 for a copy). */
    unsigned getNumCoefficients() const noexcept;

    /** One ear row to the active filter, crossfaded unless immediate;
        nothing for a copy. */
    void setCoefficients (const float* coefficients, bool immediate);
    /** Row row of the point (0 left, 1 right) through setCoefficients;
        nothing when the point lacks that row or holds fewer coefficients
        than the active filter. */
    void setCoefficients (const HrtfPoint& point, unsigned row, bool immediate);

    /** ms, clamped to [0, maxDelayMs]; glides unless immediate. A value that
        is not finite is ignored. */
    void setDelay (float ms, bool immediate);
    olv::Delay& getDelay() noexcept { return delay; }
    const olv::Delay& getDelay() const noexcept { return delay; }

    /** Of the active filter; a copy reads 0 and linear. */
    void setCrossfadeDuration (float ms) noexcept;
    float getCrossfadeDuration() const noexcept;
    void setCrossfadeType (const olv::Crossfade::Type& t) noexcept;
    olv::Crossfade::Type getCrossfadeType() const noexcept;
    void setFirMode (const olv::Fir::Mode& mode) noexcept;

    /** One block through the ear into out (replacing / adding). in is not
        changed; out may be in only for a copy. Never allocates. */
    void processReplace (float* out, const float* in, unsigned n) noexcept;
    void processAccumulate (float* out, const float* in, unsigned n) noexcept;

    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;

    const olv::FadedCascade& getCascade() const noexcept { return cascade; }
    const olv::FadedFirFilter& getFir() const noexcept { return firFilter; }

private:
    void run (float* out, const float* in, unsigned n, bool accumulate) noexcept;

    Type type;
    unsigned order = firOrder;
    olv::Delay delay;
    olv::FadedCascade cascade;
    olv::FadedFirFilter firFilter;
    bool useDelay;
    olv::Vector<float> scratch;
};
} // namespace Vort
