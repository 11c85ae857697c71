#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// A voice's read positions at a fixed pitch form a chain of additions, at + step, each
// rounded, each waiting on the one before. Within one binade of at (between two powers of
// two) every position is a whole multiple of the binade's unit, so each addition rounds
// step to the same multiple of that unit, unless step lies exactly half-way between two
// multiples (ties round to even, which depends on the position). The positions of a
// binade are then at + k * stepped exactly, which the processor computes side by side
// instead of one after the other.

// [any] The positions of up to count samples from at, at + k * stepped, as far as at's
// binade and bound reach, where the chain would make the same: next is at + step as the
// chain rounds it. Returns the samples written (0 where these steps take none); at becomes
// the position after them.
inline int stepWithinBinade (double& at, double step, double next, double bound, int count, float* positions)
{
    // Written so that a position or step that is not a number takes none.
    if (! (at >= 1.0 && step > 0.0 && step < at))
        return 0;
    // The binade's first value and its unit, from at's exponent bits.
    const uint64_t exponentBits = std::bit_cast<uint64_t> (at) & 0x7ff0000000000000u;
    const double unit = std::bit_cast<double> (exponentBits - (uint64_t { 52 } << 52));
    const double binadeEnd = 2.0 * std::bit_cast<double> (exponentBits);
    const double stepped = next - at;   // exact: at <= next <= 2 at
    if (! (step >= unit && std::abs (step - stepped) != 0.5 * unit))
        return 0;
    // The positions at + k * stepped below the binade's end and bound are exact (whole
    // multiples of unit below 2^53 units); the comparisons with limit agree with exact
    // values either way, as rounding keeps their order.
    const double limit = std::min (bound, binadeEnd);
    int reach = static_cast<int> (std::min ((limit - at) / stepped, static_cast<double> (count)));
    while (reach > 0 && ! (at + reach * stepped < limit))
        --reach;
    while (reach < count && at + (reach + 1) * stepped < limit)
        ++reach;
    for (int k = 0; k < reach; ++k)
        positions[k] = static_cast<float> (at + k * stepped);
    at += reach * stepped;
    return reach;
}

// [any] Writes the read positions of up to count samples from at, as the chain
// `next = at + step` makes them, each rounded to single precision, and stops before the
// first sample whose next position is not below bound. Returns the samples written; at
// becomes the position after them.
inline int stepPositionsBelow (double& at, double step, double bound, int count, float* positions)
{
    int n = 0;
    while (n < count)
    {
        const double next = at + step;
        if (! (next < bound))
            return n;
        if (const int reach = stepWithinBinade (at, step, next, bound, count - n, positions + n); reach > 0)
        {
            n += reach;
            continue;
        }
        // One addition as the chain makes it: the first of a binade, or one the steps above
        // cannot take.
        positions[n++] = static_cast<float> (at);
        at = next;
    }
    return n;
}
