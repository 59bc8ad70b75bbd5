#pragma once

#include <cstdint>

namespace olv {

/** The library's 48-bit linear congruential generator (multiplier
    0x5DEECE66D, increment 11): the sequence of next32 is that of the C
    library's jrand48 for the same 48-bit state. Not synchronised: one user
    at a time (the shared instance is for the main thread). */
class Random
{
public:
    /** A generator with the given seed (only its low 48 bits take part). */
    explicit Random (uint64_t seed = 1) noexcept : state (seed) {}

    /** The shared generator, built on first use (thread-safe): seed 1, then
        seedFromClocks. */
    static Random& shared();

    /** Sets the state. */
    void setSeed (uint64_t seed) noexcept { state = seed; }

    /** The state (48 bits after any draw). */
    uint64_t getSeed() const noexcept { return state; }

    /** Advances the state (state = state 0x5DEECE66D + 11 mod 2^48) and
        returns its bits 47 to 16. */
    uint32_t next32() noexcept;

    /** Two draws: the first in the high 32 bits, the second in the low. */
    uint64_t next64() noexcept;

    /** Mixes a value into the state: state = (state after next64) XOR that
        next64 XOR v. */
    void combineSeed (uint64_t v) noexcept;

    /** Combines the millisecond counter, the high-resolution ticks and the
        millisecond counter again, in that order. */
    void seedFromClocks() noexcept;

private:
    uint64_t state;
};

/** The 15-bit linear congruential generator that stands for the C runtime's
    srand / rand, the same on every platform: state = state 214013 + 2531011
    (mod 2^32), value = (state >> 16) & 0x7fff, 0 to 32767. One instance per
    user; not synchronised. */
class CRandom
{
public:
    /** Largest value of next(). */
    static constexpr int kMax = 32767;

    explicit CRandom (uint32_t seedValue = 1) noexcept : state (seedValue) {}

    /** Restarts the sequence (srand). */
    void seed (uint32_t seedValue) noexcept { state = seedValue; }

    /** The next value, 0 to 32767 (rand). */
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

private:
    uint32_t state;
};

} // namespace olv
