#pragma once

#include "instrument/NInstrumentSettings.h"

#include <cstdint>

// The voices' resampling kernels over four neighbouring values, y-1 (p), y0 (a), y1 (b)
// and y2 (c), at a fraction x between y0 and y1, one for each NInterpolationMode: "Low"
// linear, "Mid" 4-point cubic Hermite (Catmull-Rom), "High" the optimal 4-point
// 3rd-order polynomial for 2x oversampled input. Pure functions, no allocation.

// [any] Whether a stored interpolation setting names a kernel; other values play silence.
inline bool isInterpolationMode (int32_t mode)
{
    return mode >= NInterpolationMode::low && mode <= NInterpolationMode::high;
}

// [any] The kernels take single floats, both channels as two lanes (NFloat2, one
// fraction) or four samples as four lanes (NFloat4, a fraction per lane); each lane takes
// the steps of the single-float form in the same order, so its value is that form's.
template <class Value, class Fraction>
[[gnu::always_inline]] inline Value interpolateLinear (Fraction x, Value a, Value b)
{
    return a + (b - a) * x;
}

template <class Value, class Fraction>
[[gnu::always_inline]] inline Value interpolateHermite (Fraction x, Value p, Value a, Value b, Value c)   // [any]
{
    const Value c1 = 0.5f * (b - p);
    const Value c2 = p - 2.5f * a + 2.0f * b - 0.5f * c;
    const Value c3 = 1.5f * (a - b) + 0.5f * (c - p);
    return ((c3 * x + c2) * x + c1) * x + a;
}

template <class Value, class Fraction>
[[gnu::always_inline]] inline Value interpolateOptimal (Fraction x, Value p, Value a, Value b, Value c)   // [any]
{
    const Fraction z = x - 0.5f;
    const Value even1 = b + a, odd1 = b - a;
    const Value even2 = c + p, odd2 = c - p;
    const Value k0 = 0.45868972f * even1 + 0.04131402f * even2;
    const Value k1 = 0.48068026f * odd1 + 0.17577925f * odd2;
    const Value k2 = 0.24614027f * even2 - 0.246185f * even1;
    const Value k3 = 0.10174986f * odd2 - 0.36030924f * odd1;
    return ((k3 * z + k2) * z + k1) * z + k0;
}

// [any] The kernel of a mode; 0 for a mode that names none.
inline float interpolate (int32_t mode, float x, float p, float a, float b, float c)
{
    switch (mode)
    {
        case NInterpolationMode::low: return interpolateLinear<float> (x, a, b);
        case NInterpolationMode::mid: return interpolateHermite<float> (x, p, a, b, c);
        case NInterpolationMode::high: return interpolateOptimal<float> (x, p, a, b, c);
        default: return 0.0f;
    }
}

// Two lanes of floats, (left, right), and four, for the two-channel forms of the kernels.
using NFloat2 = float __attribute__ ((vector_size (8)));
using NFloat4 = float __attribute__ ((vector_size (16)));

// [any] The "high" kernel on both channels of four stereo frames at once: pa holds y-1 and y0,
// bc holds y1 and y2, each as (left, right). Every lane takes the same single-precision
// steps as interpolateOptimal (sums and products in the same order, a - b as b's product
// subtracted), so the values are those of two interpolateOptimal calls.
inline void interpolateOptimalStereo (float x, NFloat4 pa, NFloat4 bc, float& left, float& right)
{
    const NFloat4 ap = __builtin_shufflevector (pa, pa, 2, 3, 0, 1);
    const NFloat4 even = bc + ap;   // even1 (left, right), even2 (left, right)
    const NFloat4 odd = bc - ap;    // odd1, odd2
    const NFloat4 k0Terms = even * NFloat4 { 0.45868972f, 0.45868972f, 0.04131402f, 0.04131402f };
    const NFloat4 k1Terms = odd * NFloat4 { 0.48068026f, 0.48068026f, 0.17577925f, 0.17577925f };
    const NFloat4 k2Terms = even * NFloat4 { 0.246185f, 0.246185f, 0.24614027f, 0.24614027f };
    const NFloat4 k3Terms = odd * NFloat4 { 0.36030924f, 0.36030924f, 0.10174986f, 0.10174986f };
    // (k0, k1) as first term plus second; (k2, k3) as second term minus first.
    const NFloat4 k01 = __builtin_shufflevector (k0Terms, k1Terms, 0, 1, 4, 5) + __builtin_shufflevector (k0Terms, k1Terms, 2, 3, 6, 7);
    const NFloat4 k23 = __builtin_shufflevector (k2Terms, k3Terms, 2, 3, 6, 7) - __builtin_shufflevector (k2Terms, k3Terms, 0, 1, 4, 5);
    const float z = x - 0.5f;
    const NFloat4 k0 = __builtin_shufflevector (k01, k01, 0, 1, 0, 1);
    const NFloat4 k1 = __builtin_shufflevector (k01, k01, 2, 3, 2, 3);
    const NFloat4 k2 = __builtin_shufflevector (k23, k23, 0, 1, 0, 1);
    const NFloat4 k3 = __builtin_shufflevector (k23, k23, 2, 3, 2, 3);
    const NFloat4 value = ((k3 * z + k2) * z + k1) * z + k0;
    left = value[0];
    right = value[1];
}
