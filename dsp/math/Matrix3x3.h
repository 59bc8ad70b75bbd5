#pragma once

#include <array>

namespace olv {

/** A 3 x 3 single-precision matrix for rotations: nine floats m0 to m8 in
    row-major order (row r, column c is m[3r + c]). Three-vectors are three
    consecutive floats (x, y, z); quaternions four floats (x, y, z, w).
    Angles are mathematical angles in radians; yaw turns about z, pitch about
    y, roll about x (right-handed), and the rotation is Rz(yaw) Ry(pitch)
    Rx(roll). */
class Matrix3x3
{
public:
    /** Yaw, pitch and roll in radians. */
    struct YawPitchRoll
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
    };

    /** All nine elements 0. */
    Matrix3x3() noexcept = default;

    /** Rz(yaw) Ry(pitch) Rx(roll); angles in radians (fromYawPitchRoll). */
    Matrix3x3 (float yaw, float pitch, float roll) noexcept;

    /** The rotation of a unit quaternion (x, y, z, w), not normalised first
        (fromQuaternion). */
    Matrix3x3 (float x, float y, float z, float w) noexcept;

    /** Sets out to Rz(yaw) Ry(pitch) Rx(roll), single-precision sines and
        cosines; radians. */
    static void fromYawPitchRoll (Matrix3x3& out, float yaw, float pitch, float roll) noexcept;

    /** Sets out to the rotation of the quaternion (x, y, z, w). */
    static void fromQuaternion (Matrix3x3& out, float x, float y, float z, float w) noexcept;

    /** Element (row, column), both 0 to 2. */
    float get (int row, int column) const noexcept { return m[3 * row + column]; }

    /** Sets element (row, column). */
    void set (int row, int column, float value) noexcept { m[3 * row + column] = value; }

    /** The three floats of row i. */
    const float* getRow (int i) const noexcept { return m.data() + 3 * i; }

    /** The nine elements, row-major. */
    const float* data() const noexcept { return m.data(); }

    /** Column j becomes v: m[j] = v[0], m[j+3] = v[1], m[j+6] = v[2]. */
    void setColumn (int j, const float* v) noexcept;

    /** out = M v for a 3-vector; out must not overlap v. */
    void multiply (float* out, const float* v) const noexcept;

    /** M v as three floats. */
    std::array<float, 3> multiply (const std::array<float, 3>& v) const noexcept;

    /** Replaces the matrix by its inverse and returns true; returns false and
        leaves it unchanged when |det| is below the tolerance, or det is 0 or
        not finite, or 1 / det is not finite (a singular or overflowing matrix
        never turns into infinities or NaN, even with tolerance 0). */
    bool invert (float tolerance) noexcept;

    /** The yaw, pitch and roll of the matrix, from m6 = -sin pitch: at
        m6 <= -1 pitch is +pi/2, at m6 >= 1 it is -pi/2, and in both cases the
        roll is 0 and folded into the yaw. */
    YawPitchRoll toYawPitchRoll() const noexcept;

private:
    std::array<float, 9> m {};
};

/** Fills out with Matrix3x3::fromYawPitchRoll (p, q, r), angles in radians,
    and returns it. */
Matrix3x3& rotationMatrixFromYawPitchRoll (Matrix3x3& out, float p, float q, float r) noexcept;

} // namespace olv
