#pragma once

#include "engine/NAllPassFilter.h"
#include "engine/NCombFilter.h"

#include <array>

// The master reverb: a Schroeder-Moorer network of 8 parallel combs and 4 series
// all-passes per channel, with fixed delay lengths. All memory lives inside the object,
// so processing never allocates. Audio thread only, except construction and setters.
class NReverb
{
public:
    NReverb();   // [any] clears all delay memory

    // [any] The owner's thread, before processing (the engine's constructor); each takes
    // effect at the next update().
    void setWet (float value);
    void setWidth (float value);
    void setDamp (float value);
    void setRoomSize (float value);
    void update();   // recompute wet gains and comb coefficients after a setter

    // [audio] One sample: returns the wet signal only.
    void process (float leftIn, float rightIn, float& leftWet, float& rightWet);

    // [audio] Whether every delay and low pass holds zero: processing silence then gives
    // zeros (positive) on both sides and leaves the reverb as it is for what follows, so
    // silence need not be processed at all. The answer holds until the next process, and
    // asking again before it costs nothing.
    bool isAtRest();

    static constexpr int combCount = 8;
    static constexpr int allPassCount = 4;

private:
    static constexpr float gain = 0.015f;   // input gain
    float roomSize = 0.84f;
    float damp = 0.2f;
    float wet = 1.0f;
    float width = 1.0f;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    bool knownAtRest = true;   // its memory starts cleared

    std::array<NCombFilter, combCount> combsLeft, combsRight;
    std::array<NAllPassFilter, allPassCount> allPassesLeft, allPassesRight;
};
