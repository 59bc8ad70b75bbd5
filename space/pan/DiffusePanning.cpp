/*
 * Spreads the inputs over the outputs through a gain matrix computed in the constructor, to which
 * the audio and state methods hand over directly. buildMatrix sorts the inputs into four groups,
 * links the groups to shuffled loudspeakers and scales each output. The result is the product of
 * an n x 4, a 4 x 4 and a 4 x m matrix.
 */
#include "space/pan/DiffusePanning.h"

#include "space/pan/Shuffle.h"

#include <cmath>

namespace Vort
{
DiffusePanning::DiffusePanning (unsigned numInputs, unsigned numOutputs)
    : Pan (numInputs, numOutputs),
      diffuseMatrix (numInputs, numOutputs)
{
    diffuseMatrix.setGains (buildMatrix (numInputs, numOutputs));
}

DiffusePanning::~DiffusePanning() = default;

olv::Matrix<float> DiffusePanning::buildMatrix (unsigned numInputs, unsigned numOutputs)
{
    const unsigned n = numInputs;
    const unsigned m = numOutputs;
    const olv::Vector<unsigned> permutation = Shuffle::defaultPermutation (m);

    // Input i belongs to group i mod 4.
    olv::Matrix<float> groups (n, 4, 0.0f);
    for (unsigned i = 0; i < n; ++i)
        groups (i, i % 4) = 1.0f;

    // The reversed diagonal: group r feeds the selection of group 3 - r.
    olv::Matrix<float> reversed (4, 4, 0.0f);
    for (unsigned r = 0; r < 4; ++r)
        reversed (r, 3 - r) = 0.5f;

    // Which groups each loudspeaker takes.
    olv::Matrix<float> selection (4, m, 0.0f);
    // With four or more outputs, each takes one group. With fewer, the groups share outputs so
    // that none is lost: for m = 2, rows 0 and 2 go to permutation[0], rows 1 and 3 to
    // permutation[1].
    if (m >= 4)
    {
        for (unsigned j = 0; j < m; ++j)
            selection (permutation[j] % 4, j) = 1.0f;
    }
    else if (m > 0)
    {
        for (unsigned r = 0; r < 4; ++r)
            selection (r, permutation[r % m]) = 1.0f;
    }

    olv::Matrix<float> gains = olv::Matrix<float>::multiply (olv::Matrix<float>::multiply (groups, reversed), selection);

    // Scales each output to unit power, which cancels the 0.5: two inputs at 0.5 have norm 0.707
    // and end at 0.707. An output that no input reaches is skipped to avoid 0 / 0.
    for (unsigned j = 0; j < m; ++j)
    {
        float sum = 0.0f;
        for (unsigned i = 0; i < n; ++i)
            sum += gains (i, j) * gains (i, j);
        if (sum == 0.0f)
            continue;
        const float norm = std::sqrt (sum);
        for (unsigned i = 0; i < n; ++i)
            gains (i, j) /= norm;
    }
    return gains;
}

void DiffusePanning::process (float** out, float** in, unsigned n)
{
    diffuseMatrix.processReplace (out, in, n);
}

void DiffusePanning::processAccumulate (float** out, float** in, unsigned n)
{
    if (n == 1)
        diffuseMatrix.processAccumulateSample (out, in);
    else
        diffuseMatrix.processAccumulate (out, in, n);
}

void DiffusePanning::sampleRateChanged (float newRate)
{
    diffuseMatrix.sampleRateChanged (newRate);
}

void DiffusePanning::bufferSizeChanged (unsigned newSize)
{
    diffuseMatrix.bufferSizeChanged (newSize);
}

void DiffusePanning::clearState()
{
    diffuseMatrix.clearState();
}
} // namespace Vort
