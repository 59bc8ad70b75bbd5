/*
 * Mixes a block of channels through an orthogonal matrix chosen once from the channel count, then
 * reorders the result. process cuts the block into pieces that fit the work buffers; mixInto fills
 * the internal buffer and a table of reordered channel pointers, and mixPiece copies these out
 * with the scale applied. mixUnscaled stops before that copy and hands the table and scale to its
 * caller. Both paths share the buffer, the table and the input view, so a later mix overwrites
 * what an earlier one returned.
 */
#include "space/pan/Shuffle.h"

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
bool isPowerOfTwo (unsigned n) noexcept
{
    // Clearing the lowest set bit leaves 0 only for a single-bit number: 8 & 7 = 0, but 12 & 11 =
    // 8. One counts as a power of two.
    return n != 0 && (n & (n - 1)) == 0;
}
} // namespace

Shuffle::Shuffle (unsigned n)
    : olv::AudioProcessorWithOscInAudioInterrupt (n, n),
      numChannels (n),
      buffer (n, 512),
      work (512, 0.0f),
      hadamardTransform (2, olv::FastHadamardTransform::natural, false),
      inputView (n, 512)
{
    if (n == 12)
    {
        mode = mixed;
        hadamardTransform.setSize (4);
    }
    else if (isPowerOfTwo (n))
    {
        mode = hadamard;
        // For one channel the transform keeps its initial size of 2 and is never run, as mixInto
        // copies that channel instead.
        if (n >= 2)
            hadamardTransform.setSize (n);
    }
    else
    {
        mode = householder;
    }
    if (mode != householder)
    {
        // The transform must stay unnormalised, since mixInto returns the scale separately and it
        // would otherwise be applied twice.
        hadamardTransform.setNormalize (false);
        hadamardTransform.setOrdering (olv::FastHadamardTransform::natural);
    }
    permutation = defaultPermutation (n);
    channelScratch.resize (n, nullptr);
}

Shuffle::~Shuffle() = default;

void Shuffle::bufferSizeChanged (unsigned size)
{
    const unsigned samples = std::max (size, 1u);
    // At least one sample keeps the capacity above 0; with a capacity of 0, process returns
    // without writing any output.
    work.resize (samples, 0.0f);
    buffer.resize (numChannels, samples);
}

olv::String Shuffle::modeToString (Mode value)
{
    switch (value)
    {
        case householder: return "householder";
        case hadamard: return "hadamard";
        case mixed: return "mixed";
        default: return {};
    }
}

olv::String Shuffle::getHadamardOrderingName() const
{
    return olv::FastHadamardTransform::toString (hadamardTransform.getOrdering());
}

olv::Vector<unsigned> Shuffle::defaultPermutation (unsigned n)
{
    switch (n)
    {
        // Entry i is the mixed channel that feeds output i, so each table must hold every index
        // below n exactly once; a repeated index would drop another channel and lose energy.
        case 4: return { 1, 2, 3, 0 };
        case 6: return { 1, 2, 3, 5, 4, 0 };
        case 8: return { 6, 1, 2, 3, 5, 4, 7, 0 };
        case 12: return { 11, 10, 0, 4, 3, 7, 9, 8, 6, 2, 1, 5 };
        case 16: return { 11, 15, 12, 10, 0, 4, 13, 3, 7, 9, 14, 8, 6, 2, 1, 5 };
        default: break;
    }
    olv::Vector<unsigned> p (n);
    for (unsigned i = 0; i < n; ++i)
        p[i] = (i + 1) % n;
    return p;
}

//==============================================================================
unsigned Shuffle::getCapacity() const noexcept
{
    // The mixed channels live in buffer and the Householder sum in work, so a piece has to fit
    // both.
    return (unsigned) std::min<size_t> (buffer.getNumSamples(), work.size());
}

float Shuffle::mixUnscaled (float** in, unsigned frames, float* const*& channels) noexcept
{
    // Frames beyond the capacity are not mixed, so the caller has to split longer blocks itself.
    const float scale = mixInto (in, 0, std::min (frames, getCapacity()));
    channels = channelScratch.data();
    return scale;
}

void Shuffle::process (float** out, float** in, unsigned frames)
{
    const unsigned capacity = getCapacity();
    if (numChannels == 0 || capacity == 0)
        return;
    // The matrix works on one sample instant at a time, so cutting the block does not change the
    // result: 1200 frames at a capacity of 512 run as 512, 512 and 176.
    for (unsigned offset = 0; offset < frames; offset += capacity)
        mixPiece (out, in, offset, std::min (capacity, frames - offset));
}

void Shuffle::mixPiece (float** out, float** in, unsigned offset, unsigned length) noexcept
{
    const float scale = mixInto (in, offset, length);
    // y is complete before any output is written, so out may alias in.
    for (unsigned i = 0; i < numChannels; ++i)
        olv::VectorOps::multiplyConstant (out[i] + offset, channelScratch[i], scale, length);
}

float Shuffle::mixInto (float** in, unsigned offset, unsigned length) noexcept
{
    const unsigned n = numChannels;
    float** y = buffer.getChannels();
    // Only the input is read at the offset; the mixed channels start at sample 0 of the buffer,
    // which is why mixPiece adds the offset to the outputs alone.
    inputView.referTo (in, n, length, offset);
    float** x = inputView.getChannels();
    float scale = 1.0f;

    switch (mode)
    {
        case hadamard:
            if (n == 1)
                olv::VectorOps::copy (y[0], x[0], length);
            else
                hadamardTransform.process (y, x, length);
            // Each row holds n entries of +1 or -1 and has length sqrt (n), so this scale restores
            // unit energy: 0.5 for four channels.
            scale = 1.0f / std::sqrt ((float) n);
            break;

        case mixed:
            for (unsigned c = 0; c < n; ++c)
                olv::VectorOps::copy (y[c], x[c], length);
            // The blocks do not exchange signal among themselves; the reordering does that, for
            // instance by feeding output 0 from mixed channel 11, in the third block.
            for (unsigned block = 0; block < 3; ++block)
                hadamardTransform.processInPlace (y + 4 * block, length);
            scale = 0.5f;
            break;

        case householder:
        default:
        {
            for (unsigned c = 0; c < n; ++c)
                olv::VectorOps::copy (y[c], x[c], length);
            float* sum = work.data();
            olv::VectorOps::copy (sum, y[0], length);
            for (unsigned c = 1; c < n; ++c)
                olv::VectorOps::addInPlace (sum, y[c], length);
            // The sum must be complete before it is added back. For n = 3 and inputs 1, 0, 0 it
            // becomes -2/3 and the channels 1/3, -2/3, -2/3, whose squares still add up to 1.
            olv::VectorOps::multiplyConstantInPlace (sum, -2.0f / (float) n, length);
            for (unsigned c = 0; c < n; ++c)
                olv::VectorOps::addInPlace (y[c], sum, length);
            break;
        }
    }

    // Reorders pointers only, so the permutation costs no sample copies.
    for (unsigned i = 0; i < n; ++i)
        channelScratch[i] = y[permutationEnabled ? permutation[i] : i];
    return scale;
}

//==============================================================================
bool Shuffle::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    if (processBaseOscMessage (message, origin))
        return true;

    if (message.matches ("/permutation") && message.hasSingleArgument ('b'))
    {
        // hasSingleArgument('b') admits T, F and integers; only 1 is true.
        permutationEnabled = message[0].getBool();
        return true;
    }
    // The mode cannot be changed here: the current name is accepted, which lets a saved state be
    // sent back, and any other name is reported as not handled.
    if (message.matches ("/mode") && message.hasSingleArgument ('s'))
        return message[0].getString() == getModeName();
    if (message.matches ("/hadamard") && message.hasSingleArgument ('s'))
    {
        hadamardTransform.setOrderingByName (message[0].getString());
        return true;
    }
    return false;
}

olv::OSCBundle Shuffle::getState() const
{
    olv::OSCBundle state;
    state.addBundle (getDspState());
    state.addMessage ("/mode", getModeName());
    state.addMessage ("/permutation", permutationEnabled);
    state.addMessage ("/hadamard", getHadamardOrderingName());
    return state;
}

olv::OscDocumentation Shuffle::getProcessorOscDocumentation() const
{
    olv::OscDocumentation documentation;
    documentation.add ("/mode", "[string]", "shuffling mode");
    documentation.add ("/permutation", "[boolean]", "applies permutation of the channels");
    documentation.add ("/hadamard", "[string]", "sets flavor of Hadamard processing");
    return documentation;
}
} // namespace Vort
