#pragma once

#include <cstdint>

namespace olv {

/** Moves one float value linearly to a target over a time in ms, sample by
    sample, so that parameter changes do not click. All arithmetic is in
    32-bit floats. When a run ends (remaining reaches 0) the value is exactly
    the target.

    Thread: the setters and process must not run on the same ramp at the
    same time; the owner decides how setters reach the audio thread. process,
    advance and getValueAt never allocate. */
class Ramp
{
public:
    /** Value 0, rate getDefaultSampleRate() (44100 Hz), ramp time 30 ms. */
    Ramp() noexcept;
    virtual ~Ramp() = default;

    // main thread ---------------------------------------------------------
    /** Stores the time setTarget ramps over; negative becomes 0. Units: ms. */
    void setRampTime (float ms) noexcept;

    /** With immediately (or a ramp time of 0), start, current and target
        become the value and any run ends; otherwise rampTo (value, ramp time). */
    void setTarget (float value, bool immediately) noexcept;

    /** Starts a run from the current value to the value over ms (negative
        becomes 0 and is stored as the ramp time; 0 jumps at once) of
        lrint (ms 0.001 rate) samples; 0 samples jumps at the next process. */
    void rampTo (float value, float ms) noexcept;

    /** Changes the rate, keeping a running ramp's time in ms and its end
        value: length and remaining are rescaled, the increment recomputed.
        The same rate, or one that is not finite or not above 0, is ignored.
        A finished ramp stays finished. Units: Hz. */
    void setSampleRate (float sampleRateHz) noexcept;

    // audio thread --------------------------------------------------------
    /** Writes the next n values and advances. Within one call a run segment
        goes linearly from the current value to the value k samples on; once
        the run has ended the output is the target. */
    void process (float* output, uint64_t n) noexcept;

    /** Moves n samples on without writing: current += min (n, remaining)
        increment, the target once the run ends. */
    void advance (uint64_t n) noexcept
    {
        const uint64_t m = n < remaining ? n : remaining;
        current += static_cast<float> (m) * increment;
        remaining -= m;
        if (remaining == 0)
            current = target;
    }

    /** The value k samples ahead, without advancing: the current value when
        no run was set up (length 0), the target at or past the end. */
    float getValueAt (uint64_t k) const noexcept;

    // state -----------------------------------------------------------------
    float getCurrentValue() const noexcept { return current; }
    float getStartValue() const noexcept { return start; }
    float getTargetValue() const noexcept { return target; }
    float getIncrement() const noexcept { return increment; }
    float getSampleRate() const noexcept { return sampleRate; }
    float getRampTimeMs() const noexcept { return rampTimeMs; }
    uint64_t getRemainingSamples() const noexcept { return remaining; }
    uint64_t getLengthSamples() const noexcept { return length; }
    /** True while samples of a run remain. */
    bool isRamping() const noexcept { return remaining > 0; }

private:
    float start = 0.0f;
    float current = 0.0f;
    float target = 0.0f;
    float increment = 0.0f;
    float sampleRate;
    uint64_t remaining = 0;
    uint64_t length = 0;
    float rampTimeMs = 30.0f;
};

} // namespace olv
