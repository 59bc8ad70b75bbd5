/*
 * Models the listener as a spherical head above a spherical torso and renders each ear from
 * formulas instead of measured responses. On an update, isTorsoShadowed decides for each ear
 * whether the torso blocks the source; updateEar then takes the geometry from
 * computeTorsoReflection or computeTorsoShadow and loads delays and first-order filters.
 * processEar runs a direct and a reflection branch and mixes them according to the shadowed flag.
 * Positions are relative to the head centre at the origin, and a change of size must go through
 * updateGeometry before the sources are refreshed.
 */
#include "space/pan/BinauralPanningSnowman.h"

#include "dsp/math/VectorOps.h"
#include "space/pan/BinauralHeadModels.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
constexpr float kMaxDelayMs = 200.0f;
constexpr float kGlideMs = 30.0f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

float clampedAcos (float v) noexcept
{
    // Rounding can push a cosine just past 1, where acos gives NaN. A NaN argument still comes out
    // as NaN; the loaders below test for non-finite values.
    return std::acos (std::min (std::max (v, -1.0f), 1.0f));
}

/** The unit direction of p; straight ahead for a source at the listener. */
olv::Point3 directionOf (const olv::Point3& p) noexcept
{
    const float d = p.getDistance();
    if (! (d > 0.0f))
        return olv::Point3 (0.0f, 1.0f, 0.0f);
    return p / d;
}

/** The part of u across w (L^2 u - (w.u) w), made unit; for u along w, a
    unit vector perpendicular to w. */
olv::Point3 acrossUnit (const olv::Point3& u, const olv::Point3& w, float L) noexcept
{
    // m is L^2 times the part of u perpendicular to w. For w = (0, 0, 2) and u = (0, 0.6, 0.8) it
    // is (0, 2.4, 3.2) - (0, 0, 3.2) = (0, 2.4, 0), which becomes (0, 1, 0).
    olv::Point3 m = u * (L * L) - w * olv::dot (w, u);
    float norm = m.getDistance();
    // The length of m is L^2 times the sine of the angle between u and w, so this is a limit of
    // 1e-6 on the sine; below it the direction of m would be mostly rounding error.
    if (norm > 1e-6f * std::max (L * L, 1e-12f))
        return m / norm;
    // Any perpendicular of w: its cross product with the axis it is least
    // aligned with.
    const olv::Point3 axis = std::abs (w.x) <= std::abs (w.y) && std::abs (w.x) <= std::abs (w.z)
                                 ? olv::Point3 (1.0f, 0.0f, 0.0f)
                                 : (std::abs (w.y) <= std::abs (w.z) ? olv::Point3 (0.0f, 1.0f, 0.0f)
                                                                     : olv::Point3 (0.0f, 0.0f, 1.0f));
    m = olv::Point3 (w.y * axis.z - w.z * axis.y, w.z * axis.x - w.x * axis.z, w.x * axis.y - w.y * axis.x);
    norm = m.getDistance();
    return norm > 0.0f ? m / norm : olv::Point3 (0.0f, 1.0f, 0.0f);
}

/** The first-order head shadow, or nothing when it is not finite. */
void loadShadow (olv::FadedFirstOrder& filter, float theta, float K, bool immediate) noexcept
{
    float c[3];
    BinauralHeadModels::shadowCoefficients (theta, K, c);
    // All three are checked before any is loaded; if one fails, the filter keeps its previous
    // coefficients.
    if (std::isfinite (c[0]) && std::isfinite (c[1]) && std::isfinite (c[2]))
        filter.setCoefficients (c, immediate);
}

void loadDelay (olv::Delay& delay, float ms, bool immediate) noexcept
{
    // A non-finite time leaves the delay as it was, and one longer than the line is cut to 200 ms.
    if (std::isfinite (ms))
        delay.setDelay (std::min (ms, kMaxDelayMs), immediate);
}
} // namespace

BinauralPanningSnowmanModel::Ear::Ear()
    : reflectionDelay (kMaxDelayMs, olv::Delay::linear),
      directDelay (kMaxDelayMs, olv::Delay::linear)
{
}

BinauralPanningSnowmanModel::BinauralPanningSnowmanModel (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      leftOut (getBufferSize(), 0.0f),
      rightOut (getBufferSize(), 0.0f)
{
    voices.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
    {
        auto v = std::make_unique<DelayAndFilterVoice>();
        for (Ear* ear : { &v->left, &v->right })
        {
            for (olv::Delay* d : { &ear->reflectionDelay, &ear->directDelay })
            {
                d->setInterpolationMode (olv::Delay::allpass);
                d->setInterpolationTime (kGlideMs);
            }
            ear->directBuffer.resize (getBufferSize(), 0.0f);
            ear->reflectionBuffer.resize (getBufferSize(), 0.0f);
            ear->reflectionGain = reflectionGain;
        }
        voices.push_back (std::move (v));
    }
    // The angle formulas and updateEar divide by the head radius, hence the floor.
    headRadius = std::max (headRadius, 0.01f);
    updateGeometry();
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], false);
    // The second pass repeats the first with immediate set, so the voices start on their values
    // instead of gliding to them.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

BinauralPanningSnowmanModel::~BinauralPanningSnowmanModel() = default;

void BinauralPanningSnowmanModel::updateGeometry() noexcept
{
    leftEar = olv::Point3 (-headRadius, 0.0f, 0.0f);
    rightEar = olv::Point3 (headRadius, 0.0f, 0.0f);
    // The torso sphere hangs below the head on the vertical axis, with the neck height as the gap
    // between them. With head 0.09, neck 0.05 and torso 0.17 its centre is at z = -0.31.
    torsoMidpoint = olv::Point3 (0.0f, 0.0f, -(headRadius + neckHeight + torsoRadius));
}

//==============================================================================
bool BinauralPanningSnowmanModel::isTorsoShadowed (const olv::Point3& p, const olv::Point3& E, float rho,
                                                   const olv::Point3& T) noexcept
{
    const olv::Point3 u = directionOf (p);
    const olv::Point3 w = E - T;
    const float L2 = olv::dot (w, w);
    // An ear inside the torso sphere has no tangent to it, and the root below would be of a
    // negative number.
    if (L2 < rho * rho)
        return false;
    // The torso blocks a direction that falls inside the cone of tangents from the ear to its
    // sphere. With head 0.09, neck 0.05 and torso 0.17, L2 is 0.1042 and the limit -0.274:
    // straight down gives -0.31 and is blocked, straight ahead gives 0 and is not.
    return -std::sqrt (L2 - rho * rho) > olv::dot (w, u);
}

BinauralPanningSnowmanModel::Reflection BinauralPanningSnowmanModel::computeTorsoReflection (
    const olv::Point3& p, const olv::Point3& E, float rho, const olv::Point3& T, float a) noexcept
{
    Reflection result;
    const olv::Point3 u = directionOf (p);
    const olv::Point3 w = E - T;
    const float L = w.getDistance();
    // E must be the ear seen from the head centre, with length a; only then is the quotient a
    // cosine.
    result.thetaHead = clampedAcos (olv::dot (u, E) / a);
    if (! (L > 0.0f) || rho == 0.0f)
    {
        result.thetaReflection = result.thetaHead;
        return result;
    }

    const float r = L / rho;
    // psi is the angle between the source and the line from the torso centre to the ear; phiMin is
    // where a tangent from the ear touches the sphere.
    const float psi = clampedAcos (olv::dot (w, u) / L);
    const float phiMin = clampedAcos (1.0f / r);
    const float x0 = (r - 1.0f) * kHalfPi / (2.0f * r - 1.0f);
    const float beta = kHalfPi - psi;
    // x is the angle at the torso centre from the ear to the reflection point. For r = 2, phiMin
    // is 60 and x0 30 degrees: beta 90 gives x = 0, 45 gives 15, 0 gives 30 from either branch,
    // and -60, the edge of the shadow, gives 60.
    float x = x0;
    if (-phiMin <= beta && beta <= 0.0f)
        x = phiMin > 0.0f ? x0 - (1.0f - x0 / phiMin) * beta : x0;
    else if (0.0f <= beta && beta <= kHalfPi)
        x = (1.0f - beta / kHalfPi) * x0;

    // gamma is the angle at the ear between the torso centre and the reflection point; d is the
    // distance from the ear to that point by the cosine rule.
    const float gamma = std::atan (std::sin (x) / (r - std::cos (x)));
    const float d = std::sqrt (std::max (rho * rho + L * L - 2.0f * rho * L * std::cos (x), 0.0f));
    // The extra path of the reflection over the direct sound. At x = 0 it is 2 d, down to the
    // torso and back. For r = 2 at the shadow edge, x = 60 and gamma = 30 degrees make the cosine
    // -1, so the extra delay fades to 0 there.
    result.extraDelayMs = d * (std::cos (2.0f * (gamma + x)) + 1.0f) * 1000.0f / speedOfSound;

    const olv::Point3 n = acrossUnit (u, w, L);
    // The point on the torso surface, turned by x from the ear line towards the source.
    const olv::Point3 R = T + (w * (std::cos (x) / L) + n * std::sin (x)) * rho;
    const olv::Point3 D = directionOf (R - E);
    result.thetaReflection = clampedAcos (olv::dot (D, E) / a);
    if (! std::isfinite (result.extraDelayMs))
        result.extraDelayMs = 0.0f;
    return result;
}

BinauralPanningSnowmanModel::Shadow BinauralPanningSnowmanModel::computeTorsoShadow (
    const olv::Point3& p, const olv::Point3& E, float rho, const olv::Point3& T, float a) noexcept
{
    Shadow result;
    const olv::Point3 u = directionOf (p);
    const olv::Point3 w = E - T;
    const float L = w.getDistance();
    result.thetaDirect = clampedAcos (olv::dot (u, E) / a);
    result.thetaTangent = result.thetaDirect;
    result.thetaTorso = kPi;
    if (! (L > 0.0f))
        return result;

    const olv::Point3 m = acrossUnit (u, w, L);
    const float q = std::min (rho * rho / (L * L), 1.0f);
    // The vector from the ear to the tangent point on the torso. With L = 2 and rho = 1, q is 0.25
    // and the point lies 0.5 along w and 0.866 across it, at distance 1 from the torso centre. The
    // cap on q keeps the root real for an ear inside the torso.
    const olv::Point3 D = w * q - m * (std::sqrt ((1.0f - q) * q) * L) - w;
    result.thetaTangent = clampedAcos (olv::dot (directionOf (D), E) / a);

    const float phi = clampedAcos (rho / L);
    const float psi = clampedAcos (olv::dot (w, u) / L);
    const float span = kPi - (phi + kHalfPi);
    // Linear in psi: 1.3526301 at the shadow edge, psi = phi + pi / 2, and pi for a source
    // directly opposite the ear line; halfway gives 2.247. A zero span, as with a torso radius of
    // 0, leaves pi.
    if (span != 0.0f)
        result.thetaTorso = ((psi - (phi + kHalfPi)) * kPi - (psi - kPi) * 1.3526301f) / span;
    return result;
}

void BinauralPanningSnowmanModel::updateEar (Ear& ear, const olv::Point3& p, const olv::Point3& E, bool shadowed,
                                             bool immediate) noexcept
{
    const float fs = getSampleRate();
    const float a = headRadius, rho = torsoRadius;
    const float Kh = speedOfSound / (a * fs);
    const float Kt = speedOfSound / (rho * fs);
    ear.shadowed = shadowed;
    if (! shadowed)
    {
        const Reflection r = computeTorsoReflection (p, E, rho, torsoMidpoint, a);
        loadShadow (ear.headShadowFilter, r.thetaHead, Kh, immediate);
        // processEar keeps the torso filter in the chain at all times, so it is set to pass the
        // signal unchanged instead of being skipped.
        const float pass[3] = { 1.0f, 0.0f, 0.0f };
        ear.torsoShadowFilter.setCoefficients (pass, immediate);
        loadDelay (ear.directDelay, BinauralHeadModels::pathDelayAroundSphere (r.thetaHead, a), immediate);
        loadShadow (ear.reflectionFilter, r.thetaReflection, Kt, immediate);
        loadDelay (ear.reflectionDelay,
                   BinauralHeadModels::pathDelayAroundSphere (r.thetaReflection, rho) + r.extraDelayMs, immediate);
    }
    else
    {
        // The reflection delay and filter keep their last settings here, because processEar leaves
        // the reflection out of the mix for a shadowed ear.
        const Shadow s = computeTorsoShadow (p, E, rho, torsoMidpoint, a);
        loadShadow (ear.torsoShadowFilter, s.thetaDirect, Kt, immediate);
        loadShadow (ear.headShadowFilter, s.thetaTangent, Kh, immediate);
        loadDelay (ear.directDelay, BinauralHeadModels::pathDelayAroundSphere (s.thetaTorso, rho), immediate);
    }
}

void BinauralPanningSnowmanModel::updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool)
{
    DelayAndFilterVoice& v = *voices[source];
    // Each ear is judged for itself: a low source to one side can be hidden from the far ear and
    // open to the near one.
    updateEar (v.left, p, leftEar, isTorsoShadowed (p, leftEar, torsoRadius, torsoMidpoint), immediate);
    updateEar (v.right, p, rightEar, isTorsoShadowed (p, rightEar, torsoRadius, torsoMidpoint), immediate);
}

//==============================================================================
void BinauralPanningSnowmanModel::setHeadRadius (float metres)
{
    checkFinite (metres, "head radius");
    headRadius = std::max (metres, 0.01f);
    updateGeometry();
    refreshAllSources();
}

void BinauralPanningSnowmanModel::setTorsoRadius (float metres)
{
    checkFinite (metres, "torso radius");
    torsoRadius = metres;
    updateGeometry();
    refreshAllSources();
}

void BinauralPanningSnowmanModel::setNeckHeight (float metres)
{
    checkFinite (metres, "neck height");
    neckHeight = metres;
    updateGeometry();
    refreshAllSources();
}

void BinauralPanningSnowmanModel::setInterpolationTime (float ms)
{
    checkFinite (ms, "interpolation time");
    if (ms > 0.0f)
        interpolationTime = ms;
    for (auto& v : voices)
        for (Ear* ear : { &v->left, &v->right })
        {
            ear->reflectionDelay.setInterpolationTime (ms);
            ear->directDelay.setInterpolationTime (ms);
        }
}

float BinauralPanningSnowmanModel::getInterpolationTime() const
{
    return voices.empty() ? interpolationTime : voices[0]->left.reflectionDelay.getInterpolationTime();
}

void BinauralPanningSnowmanModel::setCrossfadeDuration (float ms)
{
    checkFinite (ms, "crossfade duration");
    crossfadeDuration = std::max (ms, 0.0f);
    for (auto& v : voices)
        for (Ear* ear : { &v->left, &v->right })
        {
            ear->reflectionFilter.crossfadeTime = crossfadeDuration;
            ear->torsoShadowFilter.crossfadeTime = crossfadeDuration;
            ear->headShadowFilter.crossfadeTime = crossfadeDuration;
        }
}

float BinauralPanningSnowmanModel::getCrossfadeDuration() const
{
    return voices.empty() ? crossfadeDuration : voices[0]->left.reflectionFilter.crossfadeTime.load();
}

//==============================================================================
void BinauralPanningSnowmanModel::processEar (Ear& ear, float* out, const float* in, unsigned n) noexcept
{
    const unsigned piece = std::max (1u, (unsigned) std::min (ear.directBuffer.size(), ear.reflectionBuffer.size()));
    // With a gain of 0.5 the mix is scaled by 1 / 1.5, so direct and reflected sound in phase add
    // up to no more than the direct level. A shadowed ear is not scaled.
    const float scale = 1.0f / (1.0f + ear.reflectionGain);
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        float* direct = ear.directBuffer.data();
        float* reflection = ear.reflectionBuffer.data();
        ear.directDelay.processChannel (direct, in + done, m);
        ear.torsoShadowFilter.processChannel (direct, direct, m, false);
        // This overwrites out before the reflection branch reads in, so the two must not share
        // memory.
        ear.headShadowFilter.processChannel (out + done, direct, m, false);

        olv::VectorOps::multiplyConstant (reflection, in + done, ear.reflectionGain, m);
        // Runs for a shadowed ear too, so the delay line holds recent signal when the reflection
        // comes back into the mix.
        ear.reflectionDelay.processChannel (reflection, reflection, m);
        ear.reflectionFilter.processChannel (reflection, reflection, m, false);
        if (! ear.shadowed)
        {
            olv::VectorOps::addInPlace (out + done, reflection, m);
            olv::VectorOps::multiplyConstantInPlace (out + done, scale, m);
        }
        done += m;
    }
}

void BinauralPanningSnowmanModel::process (float** out, float** in, unsigned n)
{
    if (voices.size() == 1)
    {
        if (isInletActive (0) && ! isSourceMuted (0))
        {
            processEar (voices[0]->left, out[0], in[0], n);
            processEar (voices[0]->right, out[1], in[0], n);
        }
        else
        {
            olv::VectorOps::zero (out[0], n);
            olv::VectorOps::zero (out[1], n);
        }
        return;
    }
    olv::VectorOps::zero (out[0], n);
    olv::VectorOps::zero (out[1], n);
    processAccumulate (out, in, n);
}

void BinauralPanningSnowmanModel::processAccumulate (float** out, float** in, unsigned n)
{
    const unsigned piece = std::max (1u, (unsigned) std::min (leftOut.size(), rightOut.size()));
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
    {
        if (! isInletActive ((int) i) || isSourceMuted (i))
            continue;
        for (unsigned done = 0; done < n;)
        {
            const unsigned m = std::min (piece, n - done);
            // processEar overwrites its output, so each source goes through leftOut and rightOut
            // before it is added to the mix.
            processEar (voices[i]->left, leftOut.data(), in[i] + done, m);
            processEar (voices[i]->right, rightOut.data(), in[i] + done, m);
            olv::VectorOps::addInPlace (out[0] + done, leftOut.data(), m);
            olv::VectorOps::addInPlace (out[1] + done, rightOut.data(), m);
            done += m;
        }
    }
}

void BinauralPanningSnowmanModel::sampleRateChanged (float rate)
{
    for (auto& v : voices)
        for (Ear* ear : { &v->left, &v->right })
        {
            ear->reflectionDelay.setSampleRate (rate);
            ear->directDelay.setSampleRate (rate);
            ear->reflectionFilter.setSampleRate (rate);
            ear->torsoShadowFilter.setSampleRate (rate);
            ear->headShadowFilter.setSampleRate (rate);
        }
}

void BinauralPanningSnowmanModel::bufferSizeChanged (unsigned n)
{
    const unsigned size = std::max (1u, n);
    leftOut.resize (size, 0.0f);
    rightOut.resize (size, 0.0f);
    for (auto& v : voices)
        for (Ear* ear : { &v->left, &v->right })
        {
            ear->reflectionDelay.setBufferSize (n);
            ear->directDelay.setBufferSize (n);
            ear->reflectionFilter.setBufferSize (n);
            ear->torsoShadowFilter.setBufferSize (n);
            ear->headShadowFilter.setBufferSize (n);
            ear->directBuffer.resize (size, 0.0f);
            ear->reflectionBuffer.resize (size, 0.0f);
            // resize keeps the samples already there, so they are cleared separately.
            std::fill (ear->directBuffer.begin(), ear->directBuffer.end(), 0.0f);
            std::fill (ear->reflectionBuffer.begin(), ear->reflectionBuffer.end(), 0.0f);
        }
}

void BinauralPanningSnowmanModel::clearState()
{
    // The work buffers need no clearing, since processEar writes each piece before reading it.
    for (auto& v : voices)
        for (Ear* ear : { &v->left, &v->right })
        {
            ear->reflectionDelay.clear();
            ear->directDelay.clear();
            ear->reflectionFilter.clear();
            ear->torsoShadowFilter.clear();
            ear->headShadowFilter.clear();
        }
}
} // namespace Vort
