/*
 * Builds rotation matrices from angles or quaternions, applies and inverts them, and reads the
 * angles back. The constructors only forward to the static builders, which fill all nine elements.
 * toYawPitchRoll reverses the element formulas of fromYawPitchRoll, so a change of order or sign
 * in one must be matched in the other.
 */
#include "dsp/math/Matrix3x3.h"

#include <cmath>

namespace olv {

Matrix3x3::Matrix3x3 (float yaw, float pitch, float roll) noexcept
{
    fromYawPitchRoll (*this, yaw, pitch, roll);
}

Matrix3x3::Matrix3x3 (float x, float y, float z, float w) noexcept
{
    fromQuaternion (*this, x, y, z, w);
}

void Matrix3x3::fromYawPitchRoll (Matrix3x3& out, float yaw, float pitch, float roll) noexcept
{
    const float cy = std::cos (yaw), sy = std::sin (yaw);
    const float cp = std::cos (pitch), sp = std::sin (pitch);
    const float cr = std::cos (roll), sr = std::sin (roll);
    auto& m = out.m;
    m[0] = cy * cp;
    m[1] = cy * sr * sp - sy * cr;
    m[2] = cy * cr * sp + sy * sr;
    m[3] = sy * cp;
    m[4] = sp * sr * sy + cy * cr;
    m[5] = sp * cr * sy - cy * sr;
    m[6] = -sp;
    m[7] = cp * sr;
    m[8] = cp * cr;
}

Matrix3x3& rotationMatrixFromYawPitchRoll (Matrix3x3& out, float p, float q, float r) noexcept
{
    Matrix3x3::fromYawPitchRoll (out, p, q, r);
    return out;
}

// The formulas assume unit length. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives m[0] = 0,
// m[1] = -1, m[3] = 1 and m[4] = 0 up to rounding.
void Matrix3x3::fromQuaternion (Matrix3x3& out, float x, float y, float z, float w) noexcept
{
    auto& m = out.m;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y - w * z);
    m[2] = 2.0f * (w * y + x * z);
    m[3] = 2.0f * (w * z + x * y);
    m[4] = 1.0f - 2.0f * (x * x + z * z);
    m[5] = 2.0f * (y * z - w * x);
    m[6] = 2.0f * (x * z - w * y);
    m[7] = 2.0f * (w * x + y * z);
    m[8] = 1.0f - 2.0f * (x * x + y * y);
}

void Matrix3x3::setColumn (int j, const float* v) noexcept
{
    m[j] = v[0];
    m[j + 3] = v[1];
    m[j + 6] = v[2];
}

void Matrix3x3::multiply (float* out, const float* v) const noexcept
{
    // Elements of out are stored while v is still being read, which is why the two must not
    // overlap.
    out[0] = m[1] * v[1] + m[0] * v[0] + m[2] * v[2];
    out[1] = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    out[2] = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
}

std::array<float, 3> Matrix3x3::multiply (const std::array<float, 3>& v) const noexcept
{
    std::array<float, 3> out;
    multiply (out.data(), v.data());
    return out;
}

bool Matrix3x3::invert (float tolerance) noexcept
{
    // These cofactors of the first row serve twice: for the determinant, and scaled by k as the
    // first column of the inverse.
    const float c0 = m[4] * m[8] - m[5] * m[7];
    const float c1 = m[5] * m[6] - m[3] * m[8];
    const float c2 = m[3] * m[7] - m[4] * m[6];
    const float det = c0 * m[0] + c1 * m[1] + c2 * m[2];
    if (tolerance > std::fabs (det))
        return false;
    // A singular or overflowing matrix would fill itself with inf or NaN.
    if (det == 0.0f || ! std::isfinite (det))
        return false;
    const float k = 1.0f / det;
    // A tiny determinant can pass the tests above and still overflow here: 1 / 1e-39 is beyond the
    // float range.
    if (! std::isfinite (k))
        return false;
    // Collected in a separate array because every entry still reads the old elements.
    const std::array<float, 9> inv {
        c0 * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
        c1 * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
        c2 * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k
    };
    m = inv;
    return true;
}

Matrix3x3::YawPitchRoll Matrix3x3::toYawPitchRoll() const noexcept
{
    constexpr float kHalfPi = 1.5707964f;
    YawPitchRoll r;
    const float m6 = m[6];
    if (m6 > -1.0f && m6 < 1.0f)
    {
        r.pitch = std::asin (-m6);
        r.yaw = std::atan2 (m[3], m[0]);
        r.roll = std::atan2 (m[7], m[8]);
    }
    else if (m6 <= -1.0f)
    {
        r.pitch = kHalfPi;
        // At this pitch m[0], m[3], m[7] and m[8] vanish, and m[5] and m[4] are the sine and
        // cosine of yaw - roll. Yaw 0.5 with roll 0.2 comes back as yaw 0.3.
        r.yaw = -std::atan2 (-m[5], m[4]);
        r.roll = 0.0f;
    }
    else // m6 >= 1 (or NaN)
    {
        r.pitch = -kHalfPi;
        // Here the elements hold yaw + roll instead, so yaw 0.5 with roll 0.2 comes back as 0.7.
        r.yaw = std::atan2 (-m[5], m[4]);
        r.roll = 0.0f;
    }
    return r;
}

} // namespace olv
