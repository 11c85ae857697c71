#pragma once

#include <cmath>

// Left and right gains of a balance position: the side the position moves away from
// is attenuated linearly, the other side stays at 1.
struct NBalance
{
    float left;
    float right;
};

// [any] pan -1 (left) .. +1 (right).
inline NBalance balanceGains (float pan)
{
    if (pan <= 0.0f)
        return { 1.0f, std::abs (pan + 1.0f) };
    return { std::abs (1.0f - pan), 1.0f };
}
