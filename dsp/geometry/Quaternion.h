#pragma once
// olv::Quaternion: rotations as unit quaternions, to and from yaw, pitch and
// roll.

#include "dsp/math/Matrix3x3.h"

namespace olv
{
/** A rotation quaternion of four floats: vector part x, y, z, then scalar w.
    The identity is (0, 0, 0, 1). Angles are radians; yaw turns about z (a
    positive yaw moves +x towards +y), pitch about y, roll about x, combined as
    Rz(yaw) Ry(pitch) Rx(roll) (z-y-x Euler angles). Thread: a plain value. */
class Quaternion
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    /** The identity. */
    constexpr Quaternion() noexcept = default;
    /** Stores the four values in that order. */
    constexpr Quaternion (float xValue, float yValue, float zValue, float wValue) noexcept
        : x (xValue), y (yValue), z (zValue), w (wValue) {}

    /** The shared identity (0, 0, 0, 1). */
    static const Quaternion& identity() noexcept;

    /** Scales to unit norm and returns the norm it had; below 0.0001 the
        quaternion is left unchanged and 0 is returned. */
    float normalize() noexcept;
    /** A normalised copy. */
    Quaternion normalized() const noexcept { Quaternion q (*this); q.normalize(); return q; }

    /** The unit quaternion of Rz(yaw) Ry(pitch) Rx(roll); radians. */
    static Quaternion fromYawPitchRoll (float yaw, float pitch, float roll) noexcept;
    /** The normalised quaternion of a rotation matrix (the branch of the
        trace, else of the largest diagonal entry). */
    static Quaternion fromRotationMatrix (const Matrix3x3& m) noexcept;
    /** The rotation matrix of the quaternion (not normalised first). */
    Matrix3x3 toRotationMatrix() const noexcept { return Matrix3x3 (x, y, z, w); }
    /** Yaw, pitch and roll in radians; at pitch +-pi/2 the roll is 0 and
        folded into the yaw. */
    Matrix3x3::YawPitchRoll toYawPitchRoll() const noexcept { return toRotationMatrix().toYawPitchRoll(); }
};
} // namespace olv
