#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/matrix/SignalMatrix.h"
#include "dsp/dsp/multichannel/MultiRampSignal.h"
#include "space/pan/HoaPanning.h"
#include "space/pan/NfcHoaFilters.h"
#include "space/pan/NfcHoaHighPass.h"
#include "space/pan/Pan.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Vort
{
/** The chain of one source of the NFC-HOA encoder: input x 0.25, the N
    near-field filters (order signals 0..N), optionally a high-passed share
    g = 1 - r/R of each order signal for a source inside the reference radius
    (ramped), x 4, then an (N + 1) x K ramped matrix holding the HOA encoder's
    gains of the direction on the channels of each order.

    Threads: setPosition and the settings run on the main thread or, not
    immediate, in a block (OSC); neither allocates. Blocks longer than the
    buffers run in pieces. */
class NFCHOAPanningOneSource : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Allocates. */
    NFCHOAPanningOneSource (unsigned order, unsigned dimension);
    ~NFCHOAPanningOneSource() override;

    /** Distance to the near-field filters and the high-passes, direction to
        the matrix, the mix targets. */
    virtual void setPosition (const olv::Point3& position, bool immediate);
    /** The filters' reference radius, then the mix targets. */
    void setReferenceRadius (float metres, bool immediate);
    void setInterpolationTime (float ms);
    float getInterpolationTime() const noexcept { return channelMatrix.getRampTime(); }
    void setHighPassActive (bool active) noexcept { highPassActive.store (active, std::memory_order_relaxed); }
    bool isHighPassActive() const noexcept { return highPassActive.load (std::memory_order_relaxed); }

    /** Adds (accumulate) or writes the K channels of one block. Audio thread. */
    void processInto (float** out, const float* in, unsigned n, bool accumulate) noexcept;
    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;

    unsigned getOrder() const noexcept { return order; }
    HOAPanning& getEncoder() noexcept { return *encoder; }
    const HOAPanning& getEncoder() const noexcept { return *encoder; }
    const NFCHOAFilterBank& getFilterBank() const noexcept { return filterBank; }
    const NFCHOAHighPassFilterBank& getHighPassBank() const noexcept { return highPassBank; }
    const olv::SignalMatrix& getChannelMatrix() const noexcept { return channelMatrix; }
    /** The mix target g of the high-passed share. */
    float getHighPassShare() const noexcept { return highPassShare; }

private:
    void updateMixTargets (bool immediate);

    unsigned order;
    unsigned dimension;
    olv::AudioBuffer<float> scaledInput;
    NFCHOAFilterBank filterBank;
    NFCHOAHighPassFilterBank highPassBank;
    std::unique_ptr<HOAPanning> encoder;
    olv::SignalMatrix channelMatrix;
    olv::Vector<float> channelGains;
    olv::AudioBuffer<float> orderSignals, highPassInput, highPassOutput;
    olv::MultiRampSignal highPassRamps, directRamps;
    std::atomic<bool> highPassActive { false };
    float highPassShare = 0.0f;
    std::vector<float*> outputPointers;
};

class NFCHOAPanning2DOneSource : public NFCHOAPanningOneSource
{
public:
    explicit NFCHOAPanning2DOneSource (unsigned order) : NFCHOAPanningOneSource (order, 2) {}
};

class NFCHOAPanning3DOneSource : public NFCHOAPanningOneSource
{
public:
    explicit NFCHOAPanning3DOneSource (unsigned order) : NFCHOAPanningOneSource (order, 3) {}
};

/** The near-field compensated HOA encoder: outputs the 2N + 1 (2-D) or
    (N + 1)^2 (3-D) channels of an HOA signal of order N (0 to 40), each
    source filtered per order for its distance against the reference radius
    (1 m at first). Every source is positioned at construction. Muted sources
    and inactive inputs contribute nothing. Threads: see Vort::Pan. */
class NFCHOAPanning : public Pan
{
public:
    /** Throws olv::Exception "cannot build an NFC-HOA panner for K outputs"
        for a count of no whole order or an order above 40. Allocates. */
    NFCHOAPanning (unsigned numInputs, unsigned numOutputs, unsigned dimension);
    ~NFCHOAPanning() override;

    /** The order of a channel count, or -1 when no panner can be built for it. */
    static int orderFor (unsigned numOutputs, unsigned dimension) noexcept;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;

    /** Ramp time of the matrices and mix ramps; refuses a non-finite value. */
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    olv::Ambisonics::Normalization getNormalization() const override;
    /** Every encoder, and every source's gains recomputed; a normalisation
        invalid in the dimension throws, changing nothing. */
    void setNormalization (const olv::Ambisonics::Normalization& value) override;
    void setNfcStagesActive (bool active) override;
    /** Metres; refuses a non-finite value. */
    void setNfcReferenceRadius (float metres) override;
    void setEncodingMode (const olv::String& name) override;
    void setEncodingMode (const HoaEncodingVector::Mode& mode) override;
    bool isTwoDimensional() const override { return dimension == 2; }
    /** "order : ", "encoding norm : ", "nfc compensation : true",
        "nfc high pass : ", "nfc speakers radius : <R> m", "computation mode : ". */
    void getInfoLines (std::vector<olv::String>& lines) const override;
    /** "output #<i+1> : <channel name>", or "dumpout". */
    std::string getOutletDescription (int i) const override;

    unsigned getOrder() const noexcept { return order; }
    const NFCHOAPanningOneSource& getSource (unsigned i) const noexcept { return *sources[i]; }
    /** True while a high-pass design queued from a block is not done. */
    bool isDesignPending() const noexcept;

protected:
    void updateSource (unsigned source, const olv::Point3& position, bool immediate) override;
    void updateSpeakers (const olv::Point3Array&) override {}

private:
    unsigned dimension;
    unsigned order;
    std::vector<std::unique_ptr<NFCHOAPanningOneSource>> sources;
};

class NFCHOAPanning2D : public NFCHOAPanning
{
public:
    NFCHOAPanning2D (unsigned numInputs, unsigned numOutputs) : NFCHOAPanning (numInputs, numOutputs, 2) {}
};

class NFCHOAPanning3D : public NFCHOAPanning
{
public:
    NFCHOAPanning3D (unsigned numInputs, unsigned numOutputs) : NFCHOAPanning (numInputs, numOutputs, 3) {}
};
} // namespace Vort
