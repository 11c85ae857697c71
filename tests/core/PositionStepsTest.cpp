// A voice's positions at a fixed pitch, stepped a binade at a time as at + k * stepped,
// must be those of the chain of additions they stand for, bit for bit: the positions, how
// many samples stay below the bound, and the position after them. Compared here on
// positions and steps of every kind a voice meets (small and large positions, steps below
// and above one, steps exactly half-way between two multiples of a binade's unit, bounds
// within the samples asked for, binades crossed), and on values that are not numbers.

#include "engine/NPositionSteps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace
{
// The chain as a voice steps it one sample after the other.
int chainBelow (double& at, double step, double bound, int count, float* positions)
{
    int n = 0;
    for (; n < count; ++n)
    {
        const double next = at + step;
        if (! (next < bound))
            break;
        positions[n] = static_cast<float> (at);
        at = next;
    }
    return n;
}

struct StepCase
{
    double at, step, bound;
    int count;
};

// Both ways from the same start; false with the first difference reported.
::testing::AssertionResult sameAsTheChain (const StepCase& c)
{
    float chained[64], stepped[64];
    double chainEnd = c.at, stepEnd = c.at;
    const int chainCount = chainBelow (chainEnd, c.step, c.bound, c.count, chained);
    const int stepCount = stepPositionsBelow (stepEnd, c.step, c.bound, c.count, stepped);
    const auto describe = [&c] {
        return ::testing::Message() << "at " << std::hexfloat << c.at << ", step " << c.step << ", bound " << c.bound << std::defaultfloat
                                    << ", count " << c.count;
    };
    if (chainCount != stepCount)
        return ::testing::AssertionFailure() << describe() << ": " << stepCount << " samples instead of " << chainCount;
    if (std::bit_cast<uint64_t> (chainEnd) != std::bit_cast<uint64_t> (stepEnd) && ! (std::isnan (chainEnd) && std::isnan (stepEnd)))
        return ::testing::AssertionFailure() << describe() << ": ends at " << stepEnd << " instead of " << chainEnd;
    for (int n = 0; n < chainCount; ++n)
        if (std::bit_cast<uint32_t> (chained[n]) != std::bit_cast<uint32_t> (stepped[n]))
            return ::testing::AssertionFailure() << describe() << ": sample " << n << " reads " << stepped[n] << " instead of " << chained[n];
    return ::testing::AssertionSuccess();
}

// A binade's unit at x.
double unitAt (double x)
{
    return std::ldexp (1.0, std::ilogb (x) - 52);
}
}

TEST (PositionSteps, MatchTheChainOfAdditionsOnChosenCases)
{
    constexpr double none = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double u = unitAt (1000.0);
    const StepCase cases[] = {
        { 0.0, 1.0594630943592953, none, 64 },          // from the sound's start, below one
        { 0.5, 0.75, none, 64 },                        // crosses 1 within the samples
        { 1000.25, 0.8408964152537145, none, 64 },      // within one binade
        { 1023.9, 1.4983070768766815, none, 64 },       // across 1024
        { 1000.0 + u, 1.0 + 0.5 * u, none, 64 },        // half-way: ties to even, by turns up and down
        { 1001.0 + u, 2.0 + 1.5 * u, none, 64 },        // half-way above one unit
        { 1000.0, 1.2, 1000.0 + 1.2 * 30, 64 },         // the bound within the samples
        { 1000.0, 1.2, 1000.0 + 1.2 * 30 + u, 64 },     // the bound just past a position
        { 1000.0, 1.2, 1000.5, 64 },                    // no sample below the bound
        { 4.5, 4.0, none, 64 },                         // a step nearly as long as the position
        { 3.0, 7.0, none, 64 },                         // a step longer than the position
        { 1e12 + 0.5, 1.7, none, 64 },                  // a large position, a coarse unit
        { 1000.0, std::ldexp (1.0, -60), none, 64 },    // a step below the unit: no move
        { 1000.0, -1.0, none, 64 },                     // a backward step
        { nan, 1.0, none, 64 },
        { 1000.0, nan, none, 64 },
        { 1000.0, 1.0, nan, 64 },
        { 1000.0, none, none, 64 },
        { 1000.0, 1.0, none, 1 },
    };
    for (const StepCase& c : cases)
        EXPECT_TRUE (sameAsTheChain (c));
}

TEST (PositionSteps, MatchTheChainOfAdditionsOnManyPositionsAndSteps)
{
    std::mt19937_64 random (20270104);
    const auto below = [&random] (uint64_t n) { return static_cast<double> (random() % n); };
    for (int i = 0; i < 300000; ++i)
    {
        StepCase c {};
        c.count = 1 + static_cast<int> (random() % 64);
        switch (i % 5)
        {
            case 0:   // near powers of two, where binades end
                c.at = std::ldexp (1.0, static_cast<int> (random() % 30)) - below (200) * 0.37;
                c.step = 0.5 + below (100000) / 37000.0;
                break;
            case 1:   // steps of few bits
                c.at = below (1000000) / 7.0;
                c.step = std::ldexp (below (1000) + 1.0, -static_cast<int> (random() % 12));
                break;
            case 2:   // steps exactly half-way between two units of the position's binade
            {
                c.at = std::ldexp (1.0, static_cast<int> (random() % 20)) * (1.0 + below (1000) / 1000.0);
                const double u = unitAt (c.at);
                c.step = std::ldexp (1.0, -static_cast<int> (random() % 3)) + (random() % 2 == 0 ? 0.5 : 1.5) * u;
                break;
            }
            case 3:   // small positions, short and long steps
                c.at = below (100) / 10.0;
                c.step = below (1000) / 500.0;
                break;
            default:   // steps with low bits set
                c.at = below (5000) + std::ldexp (below (1000), -20);
                c.step = 1.0 / (1.0 + below (7)) + std::ldexp (1.0, -static_cast<int> (20 + random() % 32));
                break;
        }
        c.bound = random() % 3 == 0 ? c.at + c.step * below (70) + below (3) * 1e-9 : std::numeric_limits<double>::infinity();
        ASSERT_TRUE (sameAsTheChain (c)) << "case " << i;
    }
}
