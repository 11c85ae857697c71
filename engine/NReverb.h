#pragma once

// The master reverb: a Schroeder-Moorer network of 8 parallel combs and 4 series
// all-passes per channel, with fixed delay lengths. All memory lives inside the object,
// so processing never allocates. Audio thread only, except construction and setters.
class NReverb
{
public:
    NReverb();

    void setWet (float value);
    void setWidth (float value);
    void setDamp (float value);
    void setRoomSize (float value);
    void update();   // recompute wet gains and comb coefficients after a setter

    // One sample: returns the wet signal only.
    void process (float leftIn, float rightIn, float& leftWet, float& rightWet);

    // internals defined by the implementation
};
