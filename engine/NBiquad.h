#pragma once

// One section of the master filter (direct form I). Designed from any thread by
// updateSettings; processed on the audio thread only. The coefficients are written and
// read through relaxed atomic references, so a redesign during processing is race-free.
class NBiquad
{
public:
    enum Type { lowPass = 0, highPass = 1 };

    // Any thread, no allocation. Cookbook design in double precision; coefficients
    // stored as floats divided by a0. The cutoff is limited to 0.49 x the sample rate
    // (at or above half the sample rate the section would be unstable). An unknown type
    // or a cutoff, sample rate or Q that is not a positive finite number keeps the
    // previous coefficients. The state is left untouched.
    void design (int type, double cutoffHz, double sampleRate, double q, double gainDb = 0.0);
    float process (float x);   // audio thread

    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float y1 = 0, y2 = 0, x1 = 0, x2 = 0;
};
