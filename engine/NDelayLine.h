#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

// A circular delay of up to maxLength samples held inside the object, so a filter built
// on it never allocates. The reverb's combs and all-passes read the oldest sample, then
// replace it with the newest.
template <int maxLength>
class NDelayLine
{
public:
    // [any] The owner's construction only: sets the delay (1..maxLength) and clears the memory.
    void setLength (int samples)
    {
        length = static_cast<size_t> (std::clamp (samples, 1, maxLength));
        index = 0;
        buffer.fill (0.0f);
    }

    float oldest() const { return buffer[index]; }   // [audio]

    // [audio] Whether every sample of the delay is zero (of either sign): then it plays
    // nothing, wherever it reads next.
    bool holdsOnlyZeros() const
    {
        return std::all_of (buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (length), [] (float value) { return value == 0.0f; });
    }

    void replaceOldest (float value)   // [audio]
    {
        buffer[index] = value;
        if (++index >= length)
            index = 0;
    }

private:
    std::array<float, static_cast<size_t> (maxLength)> buffer {};
    size_t length = static_cast<size_t> (maxLength);
    size_t index = 0;
};
