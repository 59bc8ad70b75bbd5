// Audio buffers: the flat layout, reshaping with and without keeping the
// content, references, memory size and the reallocation error.

#include "dsp/common/Exception.h"
#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/AudioBufferReference.h"
#include "tests/olv/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
using Buffer = olv::AudioBuffer<float>;

/** Channel c, sample k holds 10 (c + 1) + k. */
void fillPattern (Buffer& b)
{
    // Up to ten samples per channel the values stay distinct across channels, so a misplaced
    // sample shows where it came from. In a longer buffer they overlap: sample 10 of channel 0 and
    // sample 0 of channel 1 are both 20.
    for (unsigned c = 0; c < b.getNumChannels(); ++c)
        for (std::size_t k = 0; k < b.getNumSamples(); ++k)
            b.getChannel (c)[k] = static_cast<float> (10 * (c + 1) + k);
}

// Copies the samples out, so that a whole channel compares by value in one check and a failure
// prints its content.
std::vector<float> channel (const Buffer& b, unsigned c)
{
    return std::vector<float> (b.getChannel (c), b.getChannel (c) + b.getNumSamples());
}

TEST (AudioBuffer, FreshBufferIsZeroedAndFlat)
{
    Buffer b (2, 4);
    EXPECT_EQ (b.getNumChannels(), 2u);
    EXPECT_EQ (b.getNumSamples(), 4u);
    Buffer& mutableB = b;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (mutableB.getData()[i], 0.0f);
    // Channel 1 starts exactly four floats after the block, so there is no padding between
    // channels. The 16-byte alignment checked next holds for the start of the block, not for each
    // channel.
    EXPECT_EQ (b.getChannel (1), mutableB.getData() + 4);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (mutableB.getData()) % 16, 0u);

    Buffer empty;
    EXPECT_EQ (empty.getNumChannels(), 0u);
    EXPECT_EQ (empty.getChannels(), nullptr);
}

// One reshape of the (2, 4) pattern, whose flat content is 10 11 12 13 20 21 22 23.
struct ReshapeCase
{
    const char* name;
    bool keepContent;
    unsigned channels;
    std::size_t samples;
    std::vector<std::vector<float>> expected; // every channel after reshaping a (2, 4) pattern
};

// Without keepContent the flat block stays put and the channel borders move. With two samples per
// channel, channel 1 starts at flat index 2 and reads 12, 13, and the old channel 1 drops out.
// Adding or removing a channel at the same length moves no border, so the old channels survive
// there too. With keepContent each channel keeps its own first samples, and what is new reads
// zero.
const ReshapeCase reshapeCases[] = {
    { "AddChannelAtEnd", false, 3, 4, { { 10, 11, 12, 13 }, { 20, 21, 22, 23 }, { 0, 0, 0, 0 } } },
    { "RemoveChannelAtEnd", false, 1, 4, { { 10, 11, 12, 13 } } },
    // The flat block keeps its order: channel 0 now spans both old channels.
    { "LongerChannelsMoveSamples", false, 2, 8, { { 10, 11, 12, 13, 20, 21, 22, 23 }, { 0, 0, 0, 0, 0, 0, 0, 0 } } },
    { "ShorterChannelsMoveSamples", false, 2, 2, { { 10, 11 }, { 12, 13 } } },
    { "KeepingLongerChannels", true, 2, 8, { { 10, 11, 12, 13, 0, 0, 0, 0 }, { 20, 21, 22, 23, 0, 0, 0, 0 } } },
    { "KeepingShorterChannels", true, 2, 2, { { 10, 11 }, { 20, 21 } } },
    { "KeepingMoreChannels", true, 3, 5, { { 10, 11, 12, 13, 0 }, { 20, 21, 22, 23, 0 }, { 0, 0, 0, 0, 0 } } },
    { "KeepingFewerChannels", true, 1, 3, { { 10, 11, 12 } } },
};

class AudioBufferReshape : public ::testing::TestWithParam<ReshapeCase>
{
};

TEST_P (AudioBufferReshape, KeepsWhatTheLayoutSays)
{
    // The buffer is built anew for each case, so no case depends on what an earlier reshape left
    // behind.
    const ReshapeCase& t = GetParam();
    Buffer b (2, 4);
    fillPattern (b);
    if (t.keepContent)
        b.resizeKeepingContent (t.channels, t.samples);
    else
        b.resize (t.channels, t.samples);
    // These are fatal checks because the loop below indexes the expected table and the buffer by
    // the new shape.
    ASSERT_EQ (b.getNumChannels(), t.channels);
    ASSERT_EQ (b.getNumSamples(), t.samples);
    for (unsigned c = 0; c < t.channels; ++c)
    {
        EXPECT_EQ (channel (b, c), t.expected[c]) << "channel " << c;
        // The channel pointers must be recomputed from the new length. A stale pointer could still
        // show plausible samples, which the content check alone might miss.
        EXPECT_EQ (b.getChannel (c), b.getData() + c * t.samples);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioBufferReshape, ::testing::ValuesIn (reshapeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AudioBuffer, SameShapeDoesNothing)
{
    Buffer b (2, 4);
    fillPattern (b);
    float* before = b.getData();
    // The counter starts after the buffer is built and filled, so the count covers the four calls
    // that ask for the present shape.
    olvtest::AllocationCounter counter;
    b.resize (2, 4);
    b.resizeKeepingContent (2, 4);
    b.setNumChannels (2);
    b.setNumSamples (4);
    EXPECT_EQ (counter.count(), 0u);
    // An unchanged address shows that pointers handed out earlier stay valid across a reshape to
    // the same shape.
    EXPECT_EQ (b.getData(), before);
    EXPECT_EQ (channel (b, 1), (std::vector<float> { 20, 21, 22, 23 }));

    // The same setters with a new value do change the shape, so the zero count above does not come
    // from setters that ignore their argument.
    b.setNumChannels (3);
    EXPECT_EQ (b.getNumChannels(), 3u);
    b.setNumSamples (6);
    EXPECT_EQ (b.getNumSamples(), 6u);
}

TEST (AudioBuffer, MemorySizeInMebibytes)
{
    // 262144 floats of 4 bytes are 1048576 bytes, exactly one mebibyte. The upper bound leaves
    // room for the channel table and alignment without fixing their size.
    Buffer b (1, 262144);
    EXPECT_GE (b.getMemorySize(), 1.0);
    EXPECT_LT (b.getMemorySize(), 2.0);
    // The base and the reference hold pointers to samples but no samples of their own, so they
    // report zero whatever their shape.
    olv::AudioBufferBase<float> base (2, 100);
    EXPECT_EQ (base.getMemorySize(), 0.0);
    olv::AudioBufferReference<float> ref;
    EXPECT_EQ (ref.getMemorySize(), 0.0);
}

TEST (AudioBuffer, ReferenceWindowsWithOffset)
{
    Buffer b (2, 32);
    fillPattern (b);
    olv::AudioBufferReference<float> ref;
    // The arguments are the channel table, two channels, 16 samples and an offset of 10. The
    // window covers samples 10 to 25 of each channel, inside the 32 available.
    ref.referTo (b.getChannels(), 2, 16, 10);
    EXPECT_EQ (ref.getNumChannels(), 2u);
    EXPECT_EQ (ref.getNumSamples(), 16u);
    EXPECT_EQ (ref.getChannel (0), b.getChannel (0) + 10);
    EXPECT_EQ (ref.getChannel (1)[0], 30.0f); // 10 (1 + 1) + 10
    // Index 1 in the window is index 11 in the buffer, as the offset of 10 is already part of the
    // stored pointer.
    ref.getChannel (1)[1] = -1.0f;
    EXPECT_EQ (b.getChannel (1)[11], -1.0f) << "a reference shares the samples";

    // Set one by one; the base resize keeps the first pointers.
    float other[4] = {};
    // Growing from two to three channels keeps the pointers already set and gives the new entry a
    // null pointer, which must be set before samples are read through it.
    ref.resize (3, 4);
    EXPECT_EQ (ref.getChannel (0), b.getChannel (0) + 10);
    EXPECT_EQ (ref.getChannel (2), nullptr);
    ref.setChannel (2, other);
    EXPECT_EQ (ref.getChannels()[2], other);

    olv::AudioBufferBase<float> table (3, 8);
    EXPECT_EQ (table.getChannel (2), nullptr);
}

struct FailureCase
{
    const char* name;
    unsigned channels;
    std::size_t samples;
};

// With a 64-bit size the second case is the treacherous one: 4 x (2^62 + 1) wraps around to 4, so
// an unchecked product would ask for four floats and succeed. The first product wraps to 2^63 - 3,
// which is still huge. Both must be refused before the product is used.
const FailureCase failureCases[] = {
    { "ProductOverflows", 3, std::numeric_limits<std::size_t>::max() / 2 },
    { "ProductWrapsToSmall", 4, (std::numeric_limits<std::size_t>::max() / 4) + 2 },
};

class AudioBufferFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P (AudioBufferFailure, ThrowsAndKeepsTheBuffer)
{
    const FailureCase& t = GetParam();
    // The message must carry the numbers that were asked for, not the shape the buffer still has.
    const std::string expected = "memory re-allocation failed (numChannels = " + std::to_string (t.channels)
                                 + ", numSamples = " + std::to_string (t.samples) + ")";
    Buffer b (2, 4);
    fillPattern (b);
    // Both reshape calls run on the same buffer, so the second failure also starts from what the
    // first one left.
    for (bool keep : { false, true })
    {
        try
        {
            if (keep)
                b.resizeKeepingContent (t.channels, t.samples);
            else
                b.resize (t.channels, t.samples);
            FAIL() << "no exception";
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (std::string (e.what()), expected);
            EXPECT_NE (e.getLocation().getFileName(), "");
        }
        // A failed reshape must leave the shape and the samples as they were, so the new storage
        // has to be settled before the old state is given up.
        EXPECT_EQ (b.getNumChannels(), 2u);
        EXPECT_EQ (b.getNumSamples(), 4u);
        EXPECT_EQ (channel (b, 1), (std::vector<float> { 20, 21, 22, 23 }));
    }
    // The constructor has no earlier state to keep, but it must report the same kind of error.
    EXPECT_THROW (Buffer (t.channels, t.samples), olv::Exception);
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioBufferFailure, ::testing::ValuesIn (failureCases),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace

namespace
{
TEST (AudioBuffer, StorageThatCannotBeHadKeepsTheBuffer)
{
    Buffer b (2, 4);
    fillPattern (b);
    // 2^61 floats per channel: no machine has them (the sanitizer tree runs
    // this with allocator_may_return_null, so the allocation returns null).
    const std::size_t huge = std::size_t (1) << 61;
    // Here the number of floats does not overflow: 2 x 2^61 is 2^62. At 4 bytes each that is 2^64
    // bytes, one more than a 64-bit size can count, so the failure has to be caught further along
    // than in the cases above.
    EXPECT_THROW (b.resize (2, huge), olv::Exception);
    EXPECT_THROW (b.resizeKeepingContent (1, huge), olv::Exception);
    EXPECT_EQ (b.getNumChannels(), 2u);
    EXPECT_EQ (b.getNumSamples(), 4u);
    EXPECT_EQ (channel (b, 0), (std::vector<float> { 10, 11, 12, 13 }));
    // The second call asked for one channel, so channel 1 still being there shows that the channel
    // count was not lowered before the storage was obtained.
    EXPECT_EQ (channel (b, 1), (std::vector<float> { 20, 21, 22, 23 }));
}
} // namespace
