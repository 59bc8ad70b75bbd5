#pragma once

#include "space/pan/VectorBased2DPanning.h"

namespace Vort
{
/** 2-D VBAP: gains of unit Euclidean norm (Pulkki 1997). */
class Vbap2DPanning : public VectorBased2DPanning
{
public:
    /** Starts on the default layout of numOutputs. Allocates. */
    Vbap2DPanning (unsigned numInputs, unsigned numOutputs);
    void normalizeGains (float* gains) override;
};
} // namespace Vort
