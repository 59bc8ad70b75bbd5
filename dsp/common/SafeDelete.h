#pragma once

namespace olv {

/** Deletes the object the pointer refers to (if any) and sets the pointer to
    null. */
template <typename T>
inline void safeDelete (T*& pointer) noexcept
{
    delete pointer;
    pointer = nullptr;
}

/** Deletes the array the pointer refers to (if any) and sets the pointer to
    null. */
template <typename T>
inline void safeDeleteArray (T*& pointer) noexcept
{
    delete[] pointer;
    pointer = nullptr;
}

} // namespace olv
