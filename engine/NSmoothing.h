#pragma once

#include <cmath>

// [any] Audible parameter changes move linearly by 0.01 per sample: one step towards the
// target, or onto it once it is closer than a step.
template <class T>
T smoothTowards (T value, T target)
{
    constexpr T step = static_cast<T> (0.01);
    if (std::abs (target - value) < step)
        return target;
    return value < target ? value + step : value - step;
}
