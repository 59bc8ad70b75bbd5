#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/matrix/MatrixTerms.h"
#include "dsp/math/Matrix.h"

#include <atomic>

namespace olv
{
/** An inputs x outputs matrix of fixed gains (input-major: element
    i * numOutputs + o), without smoothing. Pairs with an inactive input, an
    unconnected output or a gain of 0.0001 or less in magnitude are skipped.
    Thread: `setGains` on the main thread; `process` on the audio thread,
    never allocating. */
class StaticSignalMatrix : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** All gains 0. Allocates. */
    StaticSignalMatrix (unsigned numInputs, unsigned numOutputs);

    /** gains[i * numOutputs + o] = matrix(i, o); the matrix must have at least
        numInputs rows and numOutputs columns. */
    void setGains (const Matrix<float>& matrix);

    /** The gains, input-major. */
    const Vector<float>& getGains() const noexcept { return gains; }

    /** Adds every active input into every connected output with its gain. */
    void processAccumulate (float** outputs, float** inputs, unsigned n) noexcept;

    /** processAccumulate (outputs, inputs, 1), to the bit: a steady sample
        (the gains unchanged) through the terms kept by earlier blocks without
        the block set-up; while the channel pointers, the inputs' activity
        and the outputs' connections stay those of the sample before, through
        the sums made for them. Thread: audio. */
    OLV_MATRIX_TERMS_INLINE void processAccumulateSample (float** outputs, float** inputs) noexcept
    {
        // setGains touches the sums: their own state says it all.
        if (terms.runSample (outputs, inputs))
            return;
        processSample (outputs, inputs);
    }

    /** Zeroes the connected outputs; then, when some inlet is connected and
        active, processAccumulate. */
    void processReplace (float** outputs, float** inputs, unsigned n) noexcept;

    void process (float** outputs, float** inputs, unsigned n) override { processReplace (outputs, inputs, n); }

    // The flag setters and the analysis, each also telling the one-sample
    // sums that the flags may have changed.
    void setConnections (const short* counts) override;
    void setNumInlets (unsigned n) override;
    void setNumOutlets (unsigned n) override;
    void analyseInlets (float** inputs, unsigned n) override;

private:
    /** processAccumulateSample past the sums made for the last sample. */
    void processSample (float** outputs, float** inputs) noexcept;
    /** processAccumulate without the kept terms: the steady sums or the pairs. */
    void processPairs (float** outputs, float** inputs, unsigned n) noexcept;

    Vector<float> gains;
    /** The steady sums' terms, gathered again after setGains. */
    matrixterms::SteadyTerms terms;
    std::atomic<bool> gainsChanged { true };
};

} // namespace olv
