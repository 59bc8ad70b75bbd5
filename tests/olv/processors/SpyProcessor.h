/*
 * Wraps any processor base class so that tests can see which hooks the driver calls, in what order
 * and with what sizes. The hooks append to a shared log and several also bump counters, while
 * process writes a signal that spyRule can predict from the inputs, so a test can compare the
 * output sample by sample. Call resetCounts after the set-up and before the part being measured.
 */
#pragma once

// A processor that logs its hooks and writes a recognisable signal, for the
// driver and OSC tests.

#include "dsp/dsp/AudioProcessorWithAutoMute.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace olvtest
{
/** The spy's own processing rule: out[o] = 2 in[o mod numIn] + 0.25 (o + 1)
    (0.25 (o + 1) alone without inputs). */
inline float spyRule (const std::vector<std::vector<float>>& in, unsigned o, std::size_t k)
{
    // The offset differs per output, 0.25 for the first and 0.5 for the second, so swapped or
    // duplicated channels show up in a comparison.
    const float offset = 0.25f * static_cast<float> (o + 1);
    // Returning here also keeps the modulo below from dividing by zero.
    if (in.empty())
        return offset;
    return 2.0f * in[o % in.size()][k] + offset;
}

template <typename Base>
class Spy : public Base
{
public:
    Spy (unsigned numIn, unsigned numOut) : Base (numIn, numOut) {}

    // Counts and logs before it may throw, so a failing call is still recorded. The samples follow
    // the same formula as spyRule, and the two must be changed together. A null outputs pointer is
    // only acceptable when there is no output or no sample to write.
    void process (float** outputs, float** inputs, unsigned n) override
    {
        ++processCalls;
        if (logging)
            log.push_back ("process " + std::to_string (n) + (outputs == nullptr ? " nullout" : "")
                           + (inputs == nullptr ? " nullin" : ""));
        if (throwInProcess)
            throw std::runtime_error ("spy failure");
        const unsigned numIn = this->getNumInputs();
        for (unsigned o = 0; o < this->getNumOutputs(); ++o)
            for (unsigned k = 0; k < n; ++k)
            {
                const float offset = 0.25f * static_cast<float> (o + 1);
                outputs[o][k] = numIn == 0 ? offset : 2.0f * inputs[o % numIn][k] + offset;
            }
    }

    // The entry is logged first and the call then passed on, so the base class still does its own
    // work at block start. The inlet analysis and the two channel setters do the same.
    void preProcess (float** outputs, float** inputs, unsigned n) override
    {
        if (logging)
            log.push_back ("preProcess " + std::to_string (n));
        Base::preProcess (outputs, inputs, n);
    }

    void analyseInlets (float** inputs, unsigned n) override
    {
        if (logging)
            log.push_back ("analyseInlets " + std::to_string (n));
        Base::analyseInlets (inputs, n);
    }

    // Unlike the hooks above, this one, bufferSizeChanged and clearState only record the call and
    // do not forward it to Base.
    void sampleRateChanged (float rate) override
    {
        ++rateCalls;
        lastRate = rate;
        if (logging)
            log.push_back ("sampleRateChanged");
    }

    void bufferSizeChanged (unsigned size) override
    {
        ++sizeCalls;
        lastSize = size;
        if (logging)
            log.push_back ("bufferSizeChanged");
    }

    void clearState() override
    {
        ++clearCalls;
        if (logging)
            log.push_back ("clearState");
    }

    void setNumInlets (unsigned n) override
    {
        if (logging)
            log.push_back ("setNumInlets " + std::to_string (n));
        Base::setNumInlets (n);
    }

    void setNumOutlets (unsigned n) override
    {
        if (logging)
            log.push_back ("setNumOutlets " + std::to_string (n));
        Base::setNumOutlets (n);
    }

    // Leaves lastRate, lastSize and the two switches as they are.
    void resetCounts()
    {
        processCalls = rateCalls = sizeCalls = clearCalls = 0;
        log.clear();
    }

    // Set to false when allocations are counted, since each entry allocates.
    bool logging = true;
    bool throwInProcess = false;
    int processCalls = 0, rateCalls = 0, sizeCalls = 0, clearCalls = 0;
    float lastRate = 0;
    unsigned lastSize = 0;
    std::vector<std::string> log;
};

using SpyProcessor = Spy<olv::AudioProcessorWithAutoMute>;

} // namespace olvtest
