#pragma once

#include <cstdint>
#include <functional>

namespace nsp
{
// A source of pseudo-random numbers in 0..RAND_MAX with the C library's semantics.
// Engines take one so that tests can make random picks exact.
using RandomSource = std::function<int()>;

// The C library's additive feedback generator (the numbers rand () gives after
// srand (seed)) as a value of its own: no shared state and no lock, so the audio thread
// can draw from it. One thread at a time.
class RandomGenerator
{
public:
    explicit RandomGenerator (unsigned seed = 1) { setSeed (seed); }

    void setSeed (unsigned seed);
    int next();   // 0..RAND_MAX

private:
    static constexpr int degree = 31;
    static constexpr int separation = 3;

    uint32_t state[degree] {};
    int front = separation;
    int rear = 0;
};

// Any thread. The calendar time in seconds, the seed an engine starts from.
unsigned calendarSeed();
}
