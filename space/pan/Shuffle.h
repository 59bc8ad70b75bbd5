#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/AudioBufferReference.h"
#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/matrix/FastHadamardTransform.h"

#include <cstdint>

namespace Vort
{
/** Mixes n channels into n channels through an orthogonal (energy-preserving)
    matrix followed by a fixed reordering of the channels:
    out[i] = s * y[p[i]] with y = M x, where M is

    - householder (n neither 12 nor a power of two): I - (2/n) 1 1^T, s = 1;
    - hadamard (n a power of two): the unnormalised Hadamard matrix of the
      transform's ordering, s = 1 / sqrt (n);
    - mixed (n = 12): three 4-point Hadamard blocks on channels 0-3, 4-7 and
      8-11, s = 0.5;

    and p the default permutation of n (or the identity with the permutation
    off). The mode follows from n and never changes.

    Threads. process runs on the audio thread, in place or not, and never
    allocates: a block longer than the buffers is mixed in pieces. The
    buffer-size hook resizes (allocates, under the engine lock). OSC changes
    arrive at the start of a block. */
class Shuffle : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** The mixing modes. */
    enum Mode : int32_t
    {
        householder = 0,
        hadamard = 1,
        mixed = 2
    };

    /** A shuffler of n channels with buffers of 512 samples. Allocates. */
    explicit Shuffle (unsigned n);
    ~Shuffle() override;

    /** Mixes frames samples of the n inputs into the n outputs; out may be
        the same channels as in. Thread: audio; never allocates. */
    void process (float** out, float** in, unsigned frames) override;

    /** The mix without its last step: y = M x of frames samples (at most
        getCapacity()) into the shuffler's own buffer, and the scale s. Output
        i of process would be s * channels[i] (the reordering applied to the
        table). For an owner that folds the scale into its next copy, with the
        same result to the bit. Thread: audio; never allocates. */
    float mixUnscaled (float** in, unsigned frames, float* const*& channels) noexcept;
    /** The longest piece mixUnscaled takes, in samples. */
    unsigned getCapacity() const noexcept;

    /** Resizes the work buffers to size samples. Allocates. */
    void bufferSizeChanged (unsigned size) override;

    Mode getMode() const noexcept { return mode; }
    unsigned getNumChannels() const noexcept { return numChannels; }
    /** "householder", "hadamard" or "mixed". */
    olv::String getModeName() const { return modeToString (mode); }
    /** The name of the transform's row ordering. */
    olv::String getHadamardOrderingName() const;
    const olv::Vector<unsigned>& getPermutation() const noexcept { return permutation; }
    bool isPermutationEnabled() const noexcept { return permutationEnabled; }
    void setPermutationEnabled (bool enabled) noexcept { permutationEnabled = enabled; }
    /** The Hadamard transform's row ordering. */
    olv::FastHadamardTransform::HadamardOrdering getHadamardOrdering() const noexcept
    {
        return hadamardTransform.getOrdering();
    }
    /** Selects the Hadamard row ordering by name (natural for an unknown name). */
    void setHadamardOrderingByName (const olv::String& name) { hadamardTransform.setOrderingByName (name); }

    /** The name of a mode; the empty text for any other value. */
    static olv::String modeToString (Mode value);
    /** The default reordering of n channels: the tables for 4, 6, 8, 12 and
        16, otherwise p[i] = (i + 1) mod n. */
    static olv::Vector<unsigned> defaultPermutation (unsigned n);

    //==================================================================
    // OSC: "/permutation" (boolean), "/mode" (text, the current mode only),
    // "/hadamard" (ordering name), after the processor addresses.
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;
    olv::OscDocumentation getProcessorOscDocumentation() const override;

private:
    void mixPiece (float** out, float** in, unsigned offset, unsigned length) noexcept;
    float mixInto (float** in, unsigned offset, unsigned length) noexcept;

    unsigned numChannels;
    olv::AudioBuffer<float> buffer;
    olv::Vector<float> work;
    olv::Vector<unsigned> permutation;
    olv::Vector<float*> channelScratch;
    Mode mode = householder;
    bool permutationEnabled = true;
    olv::FastHadamardTransform hadamardTransform;
    olv::AudioBufferReference<float> inputView;
};
} // namespace Vort
