#pragma once

#include "space/pan/Pan.h"

#include <memory>

namespace Vort
{
/** The diffuse variant of the HOA types: its inputs, taken as uncorrelated
    diffuse channels, are encoded by an inner HOA encoder (made by the
    factory) at fixed, well-spread directions: in 2-D evenly on the circle; in
    3-D two fixed sets for 8 and 16 inputs, the equal-area sphere for 6 or
    more, and for 1 to 5 inputs front; front and back; the circle of 3; a
    regular tetrahedron with one vertex up; the circle of 3 and both poles.

    Blocks, rate, block size, clearing and the normalisation go to the inner
    encoder; source positions are stored and otherwise ignored; the other
    settings keep the Vort::Pan behaviour (getNormalization gives SN3D).
    Threads: built on the main thread (allocates); the blocks never allocate. */
class HoaDiffusePanning : public Pan
{
public:
    /** Builds the inner encoder for the counts and places its inputs.
        Allocates. */
    HoaDiffusePanning (unsigned numInputs, unsigned numOutputs, unsigned dimension);
    ~HoaDiffusePanning() override;

    // audio thread
    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;

    // main thread
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    /** Also hands the connection flags to the inner encoder. */
    void setConnections (const short* counts) override;
    /** To the inner encoder (which throws for a normalisation invalid in
        the dimension). */
    void setNormalization (const olv::Ambisonics::Normalization& value) override;
    bool isTwoDimensional() const override { return dimension == 2; }

    /** The inner encoder. */
    const Pan& getInnerPanner() const noexcept { return *innerPanner; }

    /** The unit direction of each of count inputs in a dimension (2 or 3;
        empty for another). Allocates. */
    static olv::Point3Array diffuseDirections (unsigned count, unsigned dimension);

protected:
    void updateSource (unsigned, const olv::Point3&, bool) override {}

private:
    unsigned dimension;
    std::unique_ptr<Pan> innerPanner;
};

class HoaDiffusePanning2D : public HoaDiffusePanning
{
public:
    HoaDiffusePanning2D (unsigned numInputs, unsigned numOutputs) : HoaDiffusePanning (numInputs, numOutputs, 2) {}
};

class HoaDiffusePanning3D : public HoaDiffusePanning
{
public:
    HoaDiffusePanning3D (unsigned numInputs, unsigned numOutputs) : HoaDiffusePanning (numInputs, numOutputs, 3) {}
};
} // namespace Vort
