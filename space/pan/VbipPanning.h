#pragma once

#include "space/pan/VectorBasedPanning.h"

namespace Vort
{
/** 3-D VBIP: the square roots of the gains normalised to unit sum, so the
    squared gains sum to 1 (intensity panning). */
class VbipPanning : public VectorBasedPanning
{
public:
    /** Allocates. */
    VbipPanning (unsigned numInputs, unsigned numOutputs);
    void normalizeGains (float* gains) override;
};
} // namespace Vort
