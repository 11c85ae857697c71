#pragma once

#include <bit>
#include <cstdint>

// [any] A value whose exponent bits are all zero (zero or denormal) becomes 0, so feedback
// paths that decay never run on slow denormal arithmetic.
inline float flushDenormal (float value)
{
    return (std::bit_cast<uint32_t> (value) & 0x7F800000u) == 0 ? 0.0f : value;
}
