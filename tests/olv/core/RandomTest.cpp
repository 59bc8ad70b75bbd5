// The 48-bit generator against glibc's jrand48, and the 15-bit CRandom.
#include "dsp/common/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

TEST (Random, Next32MatchesJrand48)
{
    for (uint64_t seed : { 1ull, 0ull, 0x1234ABCDull, 0xFFFFFFFFFFFFull, 0xDEADBEEFCAFEF00Dull })
    {
        // Only the low 48 bits of a seed count: 0xDEADBEEFCAFEF00D starts the reference from
        // 0xBEEFCAFEF00D. The generator itself gets the unmasked seed and must do the same
        // reduction.
        const uint64_t state48 = seed & 0xFFFFFFFFFFFFull;
        // jrand48 takes its state as three 16-bit words, lowest first, and advances them in place,
        // so xsubi is set up once per seed.
        unsigned short xsubi[3] = { static_cast<unsigned short> (state48 & 0xFFFF),
                                    static_cast<unsigned short> ((state48 >> 16) & 0xFFFF),
                                    static_cast<unsigned short> ((state48 >> 32) & 0xFFFF) };
        olv::Random r (seed);
        for (int i = 0; i < 1000; ++i)
        {
            // jrand48 returns a signed value; the cast keeps its 32 bits so that negative draws
            // compare equal to unsigned ones.
            const uint32_t expected = static_cast<uint32_t> (jrand48 (xsubi));
            ASSERT_EQ (r.next32(), expected) << "seed " << seed << " draw " << i;
            ASSERT_LE (r.getSeed(), 0xFFFFFFFFFFFFull);
        }
    }
}

TEST (Random, FirstDrawFromSeedOne)
{
    olv::Random r (1);
    // One step from state 1 gives 0x5DEECE678, still below 48 bits, so no mask is needed. The draw
    // is that state shifted right by 16: 0x5DEEC.
    const uint64_t state = 0x5DEECE66Dull + 11;
    EXPECT_EQ (r.next32(), static_cast<uint32_t> (state >> 16));
    EXPECT_EQ (r.getSeed(), state);
}

TEST (Random, CombineSeedXorsTheNextTwoDraws)
{
    olv::Random r (42), reference (42);
    const uint64_t high = reference.next32();
    const uint64_t low = reference.next32();
    const uint64_t after = reference.getSeed();
    r.combineSeed (0xF0F0);
    // The first draw fills bits 32 to 63. The expected value is not masked to 48 bits, unlike the
    // state after next32.
    EXPECT_EQ (r.getSeed(), after ^ ((high << 32) | low) ^ 0xF0F0ull);
    // The shared generator exists once and draws.
    EXPECT_EQ (&olv::Random::shared(), &olv::Random::shared());
    olv::Random::shared().next32();
}

TEST (CRandom, SequenceOfSeedOne)
{
    olv::CRandom defaulted;
    const int expected[] = { 41, 18467, 6334, 26500, 19169 };
    for (int v : expected)
        EXPECT_EQ (defaulted.next(), v);
    olv::CRandom r (99);
    // Reseeding must discard every trace of seed 99 and restart the sequence.
    r.seed (1);
    for (int v : expected)
        EXPECT_EQ (r.next(), v);
}

TEST (CRandom, StaysInFifteenBitsAndInstancesAreIndependent)
{
    olv::CRandom a (7), b (7);
    int largest = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const int v = a.next();
        ASSERT_GE (v, 0);
        ASSERT_LE (v, olv::CRandom::kMax);
        largest = std::max (largest, v);
    }
    EXPECT_GT (largest, 32000);
    // b has not moved, whatever a drew.
    olv::CRandom fresh (7);
    EXPECT_EQ (b.next(), fresh.next());
}
