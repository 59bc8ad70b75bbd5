#pragma once

#include "space/pan/Pan.h"

namespace Vort
{
/** The panner that produces nothing; the factory returns it whenever it
    cannot build the requested one. It accepts every call. */
class NullPanning : public Pan
{
public:
    NullPanning (unsigned numInputs, unsigned numOutputs) : Pan (numInputs, numOutputs) {}

    /** Zeroes the connected outputs; leaves the others untouched. Thread: audio. */
    void process (float** out, float** in, unsigned n) override;
    /** Adds nothing. Thread: audio. */
    void processAccumulate (float**, float**, unsigned) override {}
    bool isTwoDimensional() const override { return false; }

protected:
    void updateSource (unsigned, const olv::Point3&, bool) override {}
};
} // namespace Vort
