#pragma once

#include <cstdint>

// Deterministic white noise in -1..+1 for signal tests: the same seed gives the same
// sequence on every run and platform.
struct TestNoise
{
    uint32_t state = 12345;

    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state) / 2147483648.0f - 1.0f;
    }
};
