#include "platform/NRandom.h"

#include <cstdlib>
#include <ctime>

namespace nsp
{
static_assert (RAND_MAX == 0x7FFFFFFF, "the generator gives 31-bit numbers");

void RandomGenerator::setSeed (unsigned seed)
{
    // Seeded as the C library seeds it: 0 counts as 1, the first word is the seed and the
    // others follow from it by the minimal standard generator (16807 x mod 2^31 - 1) taken
    // on 32-bit signed words, so a seed above 2^31 starts from a negative word; the first
    // 310 outputs are thrown away.
    if (seed == 0)
        seed = 1;
    auto word = static_cast<int32_t> (seed);
    state[0] = seed;
    for (int i = 1; i < degree; ++i)
    {
        const int64_t high = word / 127773;
        const int64_t low = word % 127773;
        word = static_cast<int32_t> (16807 * low - 2836 * high);
        if (word < 0)
            word += 2147483647;
        state[i] = static_cast<uint32_t> (word);
    }
    front = separation;
    rear = 0;
    for (int i = 0; i < 10 * degree; ++i)
        next();
}

int RandomGenerator::next()
{
    // The word at front takes in the word at rear, which runs `separation` places behind
    // it round the ring; the lowest bit, the least random, is dropped.
    const uint32_t value = state[front] += state[rear];
    front = front + 1 == degree ? 0 : front + 1;
    rear = rear + 1 == degree ? 0 : rear + 1;
    return static_cast<int> (value >> 1);
}

unsigned calendarSeed()
{
    return static_cast<unsigned> (std::time (nullptr));
}
}
