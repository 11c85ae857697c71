#pragma once

#include "engine/NDelayLine.h"
#include "engine/NDenormal.h"

// A Schroeder all-pass with feedback 0.5 (the reverb's diffuser). Its delay memory lives
// inside the object; nothing allocates.
class NAllPassFilter
{
public:
    static constexpr int maxLength = 579;
    static constexpr float feedback = 0.5f;

    // [any] The owner's construction only: sets the delay (1..maxLength) and clears the memory.
    void setLength (int samples) { delay.setLength (samples); }

    float process (float x)   // [audio]
    {
        const float b = flushDenormal (delay.oldest());
        delay.replaceOldest (x + b * feedback);
        return b - x;
    }

    // [audio] Whether the all-pass holds nothing: fed zeros it then gives zeros and stays so.
    bool isAtRest() const { return delay.holdsOnlyZeros(); }

private:
    NDelayLine<maxLength> delay;
};
