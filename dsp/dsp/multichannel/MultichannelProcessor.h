#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>

namespace olv
{
/** How a multichannel parent runs one child on one channel. The default
    calls `processChannel (output, input, n)`; a child class with another
    signature specialises this next to its multichannel class. */
template <typename T>
struct MultichannelChild
{
    static void process (T& child, float* output, const float* input, unsigned n) noexcept
    {
        child.processChannel (output, input, n);
    }
};

/** An n-channel processor made of n single-channel processors T (one input,
    one output each): channel c of the block goes through child c.

    The parent owns its children. It hands its rate, block size and clearing
    on to them (in channel order) and runs each child only from its own
    connection flags: the children's own flags, mute and bypass are not
    consulted. Children added by `setNumChannels` start with the parent's
    rate and block size and a cleared state; existing children keep theirs.

    A `createChannel` called while this base is being constructed is this
    class's own (a derived override is not yet in force): derived classes
    configure their first children after the base constructor.

    Threads. `setNumChannels` reallocates under the engine lock; `process`
    runs on the audio thread and never allocates. */
template <typename T>
class MultichannelProcessor : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** numChannels inputs and outputs, then setNumChannels (numChannels). */
    explicit MultichannelProcessor (unsigned numChannels)
        : AudioProcessorWithOscInAudioInterrupt (numChannels, numChannels)
    {
        setNumChannels (numChannels);
    }

    /** Deletes every child, then the list. */
    ~MultichannelProcessor() override
    {
        for (T* child : channels)
            delete child;
        channels.clear();
    }

    /** Creates or deletes children at the end so that there are n, then sets
        n inputs and n outputs and calls numChannelsChanged. Thread: main,
        takes the engine lock; allocates. */
    virtual void setNumChannels (unsigned n)
    {
        ScopedEngineLock lock (*this);
        const unsigned m = static_cast<unsigned> (channels.size());
        if (n > m)
        {
            channels.resize (n, nullptr);
            for (unsigned c = m; c < n; ++c)
            {
                T* child = createChannel();
                if (channels[c] != nullptr && channels[c] != child)
                    delete channels[c];
                channels[c] = child;
            }
            for (unsigned c = m; c < n; ++c)
                channels[c]->setSampleRateAndBufferSize (sampleRate, bufferSize, true);
        }
        else if (n < m)
        {
            for (unsigned c = n; c < m; ++c)
            {
                delete channels[c];
                channels[c] = nullptr;
            }
            channels.resize (n);
        }
        setNumInputs (n);
        setNumOutputs (n);
        numChannelsChanged();
    }

    /** A new child in its default state. */
    virtual T* createChannel() { return new T(); }

    /** Hook called at the end of every setNumChannels; empty here. */
    virtual void numChannelsChanged() {}

    /** The number of children. */
    unsigned getNumChannels() const noexcept { return static_cast<unsigned> (channels.size()); }

    /** Child c (c < getNumChannels()). */
    T& getChannel (unsigned c) noexcept { return *channels[c]; }
    const T& getChannel (unsigned c) const noexcept { return *channels[c]; }

    /** Calls (child.*function) (value, flag) on every child in channel order. */
    template <typename Function>
    void callOnAllChildren (Function function, float value, bool flag)
    {
        for (T* child : channels)
            (child->*function) (value, flag);
    }

    /** Runs child c on channel c when inlet and outlet c are connected,
        otherwise zeroes output c. Thread: audio. */
    void process (float** outputs, float** inputs, unsigned n) override
    {
        const unsigned count = static_cast<unsigned> (channels.size());
        for (unsigned c = 0; c < count; ++c)
        {
            if (isInletAndOutletConnected (static_cast<int> (c)))
                MultichannelChild<T>::process (*channels[c], outputs[c], inputs[c], n);
            else
                VectorOps::zero (outputs[c], n);
        }
    }

    /** Passes the rate (clamped to 8000..384000) on to every child. */
    void sampleRateChanged (float newRate) override
    {
        const float rate = std::min (std::max (newRate, 8000.0f), 384000.0f);
        for (T* child : channels)
            child->setSampleRate (rate);
    }

    /** Passes the block size on to every child. */
    void bufferSizeChanged (unsigned newSize) override
    {
        for (T* child : channels)
            child->setBufferSize (newSize);
    }

    /** Clears every child. */
    void clearState() override
    {
        for (T* child : channels)
            child->clearState();
    }

    /** The largest effective latency of the children; 0 without children. */
    unsigned getLatency() const override
    {
        unsigned latency = 0;
        for (const T* child : channels)
            latency = std::max (latency, child->getEffectiveLatency());
        return latency;
    }

protected:
    Vector<T*> channels;
};

} // namespace olv
