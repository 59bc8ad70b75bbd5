/*
 * Builds quaternions from rotation matrices and from yaw, pitch and roll, and turns points with
 * them. Angles go through a Matrix3x3 first, so both constructions share one conversion that ends
 * in normalize. Rotating a point runs the other way, expanding the quaternion into a matrix.
 */
#include "dsp/geometry/Quaternion.h"

#include "dsp/geometry/Point3.h"

#include <cmath>

namespace olv
{
namespace
{
constexpr Quaternion identityQuaternion {};
} // namespace

const Quaternion& Quaternion::identity() noexcept { return identityQuaternion; }

float Quaternion::normalize() noexcept
{
    const float n = std::sqrt (x * x + y * y + z * z + w * w);
    // Leaving before the division keeps a near-zero norm from producing huge or infinite
    // components.
    if (n < 0.0001f)
        return 0.0f;
    const float k = 1.0f / n;
    x *= k;
    y *= k;
    z *= k;
    w *= k;
    return n;
}

Quaternion Quaternion::fromRotationMatrix (const Matrix3x3& m) noexcept
{
    auto M = [&m] (int r, int c) { return m.get (r, c); };
    const float t = M (0, 0) + M (1, 1) + M (2, 2);
    Quaternion q;
    // For a rotation matrix s is twice the component taken from the diagonal, and f = 1 / (2s)
    // scales the rest. Choosing the branch by trace, then largest diagonal entry, keeps s at 1 or
    // more, away from division by zero. A half-turn about z, diagonal (-1, -1, 1), reaches the
    // last branch: s = 2, z = 1, w = 0.
    if (t > 0.0f)
    {
        const float s = std::sqrt (t + 1.0f);
        const float f = 1.0f / (4.0f * s / 2.0f);
        q.w = s / 2.0f;
        q.x = (M (2, 1) - M (1, 2)) * f;
        q.y = (M (0, 2) - M (2, 0)) * f;
        q.z = (M (1, 0) - M (0, 1)) * f;
    }
    else if (M (0, 0) > M (1, 1) && M (0, 0) > M (2, 2))
    {
        const float s = std::sqrt (M (0, 0) + 1.0f - M (1, 1) - M (2, 2));
        const float f = 1.0f / (4.0f * s / 2.0f);
        q.x = s / 2.0f;
        q.y = (M (1, 0) + M (0, 1)) * f;
        q.z = (M (0, 2) + M (2, 0)) * f;
        q.w = (M (2, 1) - M (1, 2)) * f;
    }
    else if (M (1, 1) > M (2, 2))
    {
        const float s = std::sqrt (M (1, 1) + 1.0f - M (0, 0) - M (2, 2));
        const float f = 1.0f / (4.0f * s / 2.0f);
        q.y = s / 2.0f;
        q.x = (M (0, 1) + M (1, 0)) * f;
        q.z = (M (2, 1) + M (1, 2)) * f;
        q.w = (M (0, 2) - M (2, 0)) * f;
    }
    else
    {
        const float s = std::sqrt (M (2, 2) + 1.0f - M (0, 0) - M (1, 1));
        const float f = 1.0f / (4.0f * s / 2.0f);
        q.z = s / 2.0f;
        q.x = (M (2, 0) + M (0, 2)) * f;
        q.y = (M (2, 1) + M (1, 2)) * f;
        q.w = (M (1, 0) - M (0, 1)) * f;
    }
    q.normalize();
    return q;
}

Quaternion Quaternion::fromYawPitchRoll (float yaw, float pitch, float roll) noexcept
{
    return fromRotationMatrix (Matrix3x3 (yaw, pitch, roll));
}

void Point3::rotate (const Quaternion& q) noexcept
{
    const float v[3] = { x, y, z };
    float out[3];
    q.toRotationMatrix().multiply (out, v);
    x = out[0];
    y = out[1];
    z = out[2];
}
} // namespace olv
