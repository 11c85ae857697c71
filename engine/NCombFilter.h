#pragma once

#include "engine/NDelayLine.h"
#include "engine/NDenormal.h"

// A feedback comb filter with a one-pole low pass in its loop (the reverb's building
// block). Its delay memory lives inside the object; nothing allocates.
class NCombFilter
{
public:
    static constexpr int maxLength = 1640;

    // [any] The owner's construction only: sets the delay (1..maxLength) and clears the
    // memory and the low pass.
    void setLength (int samples)
    {
        delay.setLength (samples);
        store = 0.0f;
    }

    void setFeedback (float value) { feedback = value; }   // [any] the owner's update step only

    void setDamp (float value)   // [any] the owner's update step only
    {
        damp1 = value;
        damp2 = 1.0f - value;
    }

    float process (float input)   // [audio]
    {
        const float y = flushDenormal (delay.oldest());
        store = flushDenormal (y * damp2 + store * damp1);
        delay.replaceOldest (input + store * feedback);
        return y;
    }

    // [audio] Whether the comb holds nothing: fed zeros it then gives zeros and stays so.
    bool isAtRest() const { return store == 0.0f && delay.holdsOnlyZeros(); }

private:
    NDelayLine<maxLength> delay;
    float feedback = 0.0f;
    float store = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 1.0f;
};
