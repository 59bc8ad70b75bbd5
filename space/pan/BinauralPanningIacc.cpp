/*
 * Folds the sources into two channels, filters their sum and difference with separate fixed
 * cascades and recombines the results into the two outputs. process clears the outputs and calls
 * processAccumulate, which cuts the block into pieces that fit the working buffers and hands each
 * to renderPiece. The sources share one pair of filters, whose state carries over from piece to
 * piece, so pieces must run in time order. The coefficients depend only on the sample rate and are
 * loaded at construction and on a rate change.
 */
#include "space/pan/BinauralPanningIacc.h"

#include "dsp/math/VectorOps.h"
#include "space/hrtf/HrtfTypes.h"

#include <algorithm>

namespace Vort
{
namespace
{
constexpr unsigned kNumRates = 10;
// Row k of kMid and kSide belongs to kRates[k], so a rate is added at the same place in the three
// tables, and the fallback index 2 in rowOf must go on pointing at 44100.
const float kRates[kNumRates] = { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f,
                                  96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f };

// Gain-first layout: gain, then b1 b2 a1 a2 of each of the two sections.
const float kMid[kNumRates][9] = {
    { 0.502636731f, -1.84285951f, 0.896633029f, -1.82977533f, 0.884235024f, -1.89867675f, 0.904233575f, -1.92246234f, 0.92716682f },
    { 0.501789391f, -1.90137339f, 0.927471876f, -1.89211476f, 0.918602884f, -1.93020654f, 0.932893991f, -1.94689012f, 0.949156702f },
    { 0.501260996f, -1.933375f, 0.947238982f, -1.92660606f, 0.940694988f, -1.94952703f, 0.950951993f, -1.961725f, 0.962924004f },
    { 0.501155674f, -1.93934488f, 0.951083481f, -1.9330827f, 0.945015609f, -1.95357871f, 0.95478493f, -1.96482539f, 0.965839803f },
    { 0.50056988f, -1.96960056f, 0.973109841f, -1.96615827f, 0.969731033f, -1.9748044f, 0.975164413f, -1.98098421f, 0.981286228f },
    { 0.500514388f, -1.97231126f, 0.97527504f, -1.96914661f, 0.972164333f, -1.97686267f, 0.977166593f, -1.9825443f, 0.982799172f },
    { 0.500226796f, -1.98558676f, 0.986469388f, -1.98385668f, 0.984755993f, -1.98742032f, 0.9875108f, -1.99052811f, 0.990603805f },
    { 0.500198841f, -1.98681402f, 0.987559736f, -1.98522353f, 0.985983431f, -1.98844135f, 0.988517761f, -1.99129856f, 0.991362512f },
    { 0.500054598f, -1.99299216f, 0.993213415f, -1.99212515f, 0.992350757f, -1.99371481f, 0.993737519f, -1.99527311f, 0.995292127f },
    { 0.50004071f, -1.99357653f, 0.993763387f, -1.99277985f, 0.992970347f, -1.99422598f, 0.994245112f, -1.99565792f, 0.995673954f },
};

// The gains of both tables lie near 0.5, which takes back the doubling of sum plus difference:
// with plain gains of 0.5, 0.5 (L + R) + 0.5 (L - R) = L.
const float kSide[kNumRates][9] = {
    { 0.49347958f, -1.81434488f, 0.866724014f, -1.82785976f, 0.879374325f, -1.95928037f, 0.962925673f, -1.91943204f, 0.924049318f },
    { 0.495510459f, -1.88046432f, 0.906013131f, -1.89004672f, 0.915118277f, -1.97252274f, 0.974268734f, -1.94472933f, 0.946954966f },
    { 0.496764004f, -1.91775501f, 0.93135798f, -1.92476702f, 0.93809998f, -1.98039901f, 0.98131901f, -1.96014905f, 0.961326003f },
    { 0.497029334f, -1.92483711f, 0.936371565f, -1.93132889f, 0.942629218f, -1.98200881f, 0.982786894f, -1.96335196f, 0.964348376f },
    { 0.498414218f, -1.96144521f, 0.96490407f, -1.96501994f, 0.968403518f, -1.9903791f, 0.990609825f, -1.98017108f, 0.980467856f },
    { 0.498550534f, -1.96479714f, 0.967719316f, -1.96808398f, 0.970942199f, -1.99117744f, 0.991372049f, -1.98179531f, 0.982045829f },
    { 0.499249339f, -1.98143244f, 0.982304335f, -1.98323071f, 0.984082878f, -1.99523818f, 0.995295882f, -1.9901154f, 0.99018991f },
    { 0.499316871f, -1.98299086f, 0.983727634f, -1.98464417f, 0.985364199f, -1.99562776f, 0.995676517f, -1.99091887f, 0.990981817f },
    { 0.49966538f, -1.99089622f, 0.991115093f, -1.99179792f, 0.992011726f, -1.99763131f, 0.997645795f, -1.99506545f, 0.995084107f },
    { 0.499699056f, -1.99164951f, 0.991834342f, -1.99247813f, 0.992658675f, -1.99782479f, 0.997836947f, -1.99546707f, 0.995482802f },
};

/** The row of a rate compared for equality; the 44100 Hz row otherwise. */
unsigned rowOf (float rate) noexcept
{
    // Exact comparison works because the listed rates are whole numbers that a float holds
    // exactly; 96000 gives 5, while 50000 matches none.
    for (unsigned k = 0; k < kNumRates; ++k)
        if (rate == kRates[k])
            return k;
    return 2;
}

olv::BiquadCascade cascadeOf (const float (&table)[kNumRates][9], float rate)
{
    olv::BiquadCascade c;
    // Nine values are one gain plus four coefficients for each of two sections, matching
    // setNumSections (2) in the constructor.
    Hrtfs::toBiquadCoefficients (c, table[rowOf (rate)], 9);
    return c;
}
} // namespace

olv::BiquadCascade BinauralPanningIACC::midCoefficients (float rate)
{
    return cascadeOf (kMid, rate);
}

olv::BiquadCascade BinauralPanningIACC::sideCoefficients (float rate)
{
    return cascadeOf (kSide, rate);
}

BinauralPanningIACC::BinauralPanningIACC (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      midBuffer (512, 0.0f),
      midFilter (1),
      sideBuffer (512, 0.0f),
      sideFilter (1),
      channelSums (2, 512)
{
    midFilter.setNumSections (2);
    sideFilter.setNumSections (2);
    // Overrides of this class are not reached while the base constructor runs, so the current size
    // and rate are applied here directly.
    midFilter.setBufferSize (getBufferSize());
    sideFilter.setBufferSize (getBufferSize());
    midFilter.setCoefficients (midCoefficients (getSampleRate()), false);
    sideFilter.setCoefficients (sideCoefficients (getSampleRate()), false);
}

BinauralPanningIACC::~BinauralPanningIACC() = default;

void BinauralPanningIACC::setCrossfadeDuration (float ms)
{
    checkFinite (ms, "crossfade duration");
    // Both filters get the same value, because the getter reads only midFilter.
    midFilter.crossfadeTime = std::max (ms, 0.0f);
    sideFilter.crossfadeTime = std::max (ms, 0.0f);
}

void BinauralPanningIACC::setCrossfadeType (const olv::Crossfade::Type& t)
{
    midFilter.type = t;
    sideFilter.type = t;
}

//==============================================================================
void BinauralPanningIACC::process (float** out, float** in, unsigned n)
{
    if (! areAllConnected())
    {
        clearOutputs (out, n);
        return;
    }
    // renderPiece adds to the outputs, so they start from zero here. That happens before the
    // inputs are read, so the two must not share memory.
    olv::VectorOps::zero (out[0], n);
    olv::VectorOps::zero (out[1], n);
    processAccumulate (out, in, n);
}

// n must not exceed the working buffers, which processAccumulate sees to.
void BinauralPanningIACC::renderPiece (float** out, float** in, unsigned offset, unsigned n) noexcept
{
    float* left = channelSums.getChannel (0);
    float* right = channelSums.getChannel (1);
    const unsigned numInputs = getNumInputs();
    // Sources 0 and 1 are copied, not added, which also overwrites what the previous piece left
    // behind; a channel without a source is zeroed for the same reason.
    if (numInputs > 0)
        olv::VectorOps::copy (left, in[0] + offset, n);
    else
        olv::VectorOps::zero (left, n);
    if (numInputs > 1)
        olv::VectorOps::copy (right, in[1] + offset, n);
    else
        olv::VectorOps::zero (right, n);
    for (unsigned i = 2; i < numInputs; ++i)
        if (isInletActive ((int) i) && ! isSourceMuted (i))
            olv::VectorOps::addInPlace (i % 2 == 0 ? left : right, in[i] + offset, n);

    // Equal channels give a side input of 0; L = 1 and R = 0 give mid = 1 and side = 1.
    olv::VectorOps::add (midBuffer.data(), left, right, n);
    olv::VectorOps::subtract (sideBuffer.data(), left, right, n);
    midFilter.processChannel (midBuffer.data(), midBuffer.data(), n, false);
    sideFilter.processChannel (sideBuffer.data(), sideBuffer.data(), n, false);
    for (unsigned k = 0; k < n; ++k)
    {
        out[0][offset + k] += midBuffer[k] + sideBuffer[k];
        out[1][offset + k] += midBuffer[k] - sideBuffer[k];
    }
}

void BinauralPanningIACC::processAccumulate (float** out, float** in, unsigned n)
{
    // Blocks longer than the working buffers run in pieces.
    const unsigned piece = std::max (1u, (unsigned) std::min (midBuffer.size(), channelSums.getNumSamples()));
    // With 512-sample buffers a block of 1200 runs as 512, 512 and 176. The lower limit of 1 on
    // piece keeps the loop advancing.
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        renderPiece (out, in, done, m);
        done += m;
    }
}

void BinauralPanningIACC::sampleRateChanged (float rate)
{
    midFilter.setSampleRate (rate);
    sideFilter.setSampleRate (rate);
    // The same coefficients would give a different response at another rate, so the matching table
    // row is loaded again.
    midFilter.setCoefficients (midCoefficients (rate), false);
    sideFilter.setCoefficients (sideCoefficients (rate), false);
}

void BinauralPanningIACC::bufferSizeChanged (unsigned n)
{
    const unsigned size = std::max (1u, n);
    midBuffer.resize (size, 0.0f);
    sideBuffer.resize (size, 0.0f);
    midFilter.setBufferSize (n);
    sideFilter.setBufferSize (n);
    channelSums.resize (2, size);
}

void BinauralPanningIACC::clearState()
{
    // Only the filters carry signal from block to block; the working buffers are rewritten before
    // they are read.
    midFilter.clear();
    sideFilter.clear();
}
} // namespace Vort
