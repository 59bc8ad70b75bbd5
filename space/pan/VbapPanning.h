#pragma once

#include "space/pan/VectorBasedPanning.h"

namespace Vort
{
/** 3-D VBAP: gains of unit Euclidean norm (Pulkki 1997). */
class VbapPanning : public VectorBasedPanning
{
public:
    /** Allocates. */
    VbapPanning (unsigned numInputs, unsigned numOutputs);
    void normalizeGains (float* gains) override;
};
} // namespace Vort
