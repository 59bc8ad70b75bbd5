#pragma once
#include "dsp/containers/ComplexArray.h"

namespace olv
{
/** A filter as zeros, poles and gain (Laplace or z domain). Built with both
    arrays empty and gain 1. Owns its arrays. */
struct ZeroPoleGain
{
    ComplexArray<double> zeros;
    ComplexArray<double> poles;
    double gain = 1.0;
};
}
