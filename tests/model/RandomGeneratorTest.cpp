#include "platform/NRandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

// The engine's generator draws what the C library's rand draws after srand with the same
// seed, without its shared state: seeds at the edges of the seeding arithmetic included
// (0 counts as 1; seeds above 2^31 take the 64-bit path of the first step).
TEST (RandomGenerator, DrawsTheCLibrarySequenceForEverySeed)
{
    for (const unsigned seed : { 0u, 1u, 2u, 42u, 127773u, 2147483647u, 2147483648u, 3000000000u, UINT_MAX })
    {
        nsp::RandomGenerator generator (seed);
        std::srand (seed);
        for (int i = 0; i < 2000; ++i)
        {
            const int drawn = generator.next();
            ASSERT_EQ (drawn, std::rand()) << "seed " << seed << ", draw " << i;
            ASSERT_GE (drawn, 0);
            ASSERT_LE (drawn, RAND_MAX);
        }
    }
}

TEST (RandomGenerator, SeedingAgainStartsTheSequenceAgain)
{
    nsp::RandomGenerator generator (99);
    const int first = generator.next();
    const int second = generator.next();
    generator.setSeed (99);
    EXPECT_EQ (generator.next(), first);
    EXPECT_EQ (generator.next(), second);
}
