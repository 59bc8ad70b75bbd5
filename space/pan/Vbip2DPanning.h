#pragma once

#include "space/pan/VectorBased2DPanning.h"

namespace Vort
{
/** 2-D VBIP: the square roots of the pair coefficients normalised to unit sum,
    so that the squared gains sum to 1. */
class Vbip2DPanning : public VectorBased2DPanning
{
public:
    /** Starts on the default layout of numOutputs. Allocates. */
    Vbip2DPanning (unsigned numInputs, unsigned numOutputs);
    void normalizeGains (float* gains) override;
};
} // namespace Vort
