#include "space/pan/AmbisonicEquivalentPanning.h"

#include "dsp/ambisonics/Legendre.h"
#include "dsp/text/StringHelper.h"
#include "space/hoa/Hoa.h"
#include "space/pan/HoaPanning.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
unsigned orderFor (unsigned numOutputs, unsigned dimension)
{
    if (dimension == 2)
        return numOutputs < 1 ? 0u : (unsigned) std::floor ((float) (numOutputs - 1) * 0.5f);
    if (dimension == 3)
    {
        const float root = std::sqrt ((float) numOutputs) - 1.0f;
        return root < 0.0f ? 0u : (unsigned) std::floor (root);
    }
    return 0;
}
} // namespace

AmbisonicEquivalentPanningAnalytic::AmbisonicEquivalentPanningAnalytic (unsigned numInputs, unsigned numOutputs,
                                                                        unsigned dimensionToUse)
    : AmplitudePanning (numInputs, numOutputs),
      dimension (dimensionToUse),
      order (orderFor (numOutputs, dimensionToUse)),
      normalization (olv::Ambisonics::getDefaultNormalization ((int) dimensionToUse)),
      orderWeights (order + 1, 1.0f)
{
    if (dimension == 2 || dimension == 3)
    {
        const olv::Vector<float> w = HoaOptimization::getWeights (optimization, order, (int) dimension);
        for (unsigned n = 0; n <= order; ++n)
        {
            const std::size_t index = dimension == 2 ? 2 * n : n * (n + 2);
            if (index < w.size())
                orderWeights[n] = w[index];
        }
    }
    applyDefaultLayout();
    refreshAllSources();
}

AmbisonicEquivalentPanningAnalytic::~AmbisonicEquivalentPanningAnalytic() = default;

void AmbisonicEquivalentPanningAnalytic::setNormalization (const olv::Ambisonics::Normalization& value)
{
    checkNormalization (value, dimension);
    ScopedEngineLock lock (*this);
    normalization = value;
    refreshAllSources();
}

void AmbisonicEquivalentPanningAnalytic::getInfoLines (std::vector<olv::String>& lines) const
{
    lines.clear();
    olv::String text = "panning type : " + getTypeName() + "\n";
    text += "panning subtype : " + getSubTypeName() + "\n";
    text += "normalization : " + olv::Ambisonics::normalizationToString (normalization) + "\n";
    text += "HOA order : " + olv::StringHelper::toString (order) + "\n";
    text += "dimension : " + olv::StringHelper::toString (dimension) + "\n";
    text += "optimization : " + HoaOptimization::toString (optimization) + "\n";
    for (auto& piece : olv::StringHelper::split (text, '\n', true))
        lines.push_back (piece);
}

void AmbisonicEquivalentPanningAnalytic::updateSpeakers (const olv::Point3Array&)
{
    refreshAllSources();
}

void AmbisonicEquivalentPanningAnalytic::computeGains (const olv::Point3& position, float* gains, unsigned)
{
    using Norm = olv::Ambisonics::Normalization;
    const unsigned numSpeakers = (unsigned) speakerPositions.size();
    const unsigned numOut = getNumOutputs();
    const float scale = numSpeakers > 0 ? 1.0f / (float) numSpeakers : 0.0f;

    for (unsigned s = 0; s < numOut; ++s)
    {
        if (s >= numSpeakers)
        {
            gains[s] = 0.0f;
            continue;
        }
        const float gamma = Hoa::angleBetween (position, speakerPositions[s]);
        float sum = 0.0f;
        if (dimension == 2 && normalization == Norm::SN2D)
        {
            for (unsigned n = 0; n <= order; ++n)
                sum += orderWeights[n] * std::cos ((float) n * gamma);
        }
        else if (dimension == 2 && normalization == Norm::N2D)
        {
            sum = orderWeights[0];
            for (unsigned n = 1; n <= order; ++n)
                sum += 2.0f * orderWeights[n] * std::cos ((float) n * gamma);
        }
        else if (dimension == 3 && (normalization == Norm::SN3D || normalization == Norm::N3D))
        {
            const float x = std::cos (gamma);
            const bool n3d = normalization == Norm::N3D;
            for (unsigned n = 0; n <= order; ++n)
                sum += (n3d ? (float) (2 * n + 1) : 1.0f) * orderWeights[n] * olv::Ambisonics::legendre (n, x);
        }
        gains[s] = sum * scale;
    }
}
} // namespace Vort
