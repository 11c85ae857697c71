#pragma once

// The five coefficients of a biquad section, already divided by a0.
struct NBiquadCoefficients
{
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// One section of the master filter (direct form I). Its coefficients are set by the
// audio thread (from a design another thread may have made) and read by it; other
// threads only look at them. They are written and read through relaxed atomic
// references, so such a look is race-free.
class NBiquad
{
public:
    enum Type { lowPass = 0, highPass = 1 };

    // [any] Cookbook design in double precision; coefficients stored as floats divided
    // by a0. The cutoff is limited to 0.49 x the sample rate
    // (at or above half the sample rate the section would be unstable). An unknown type
    // or a cutoff, sample rate or Q that is not a positive finite number gives false and
    // leaves the coefficients as they were.
    static bool designCoefficients (int type, double cutoffHz, double sampleRate, double q, NBiquadCoefficients& out);

    // [any] On the thread that processes (the engine's render), or before processing
    // starts. Designs into this section as above; the state is left untouched.
    void design (int type, double cutoffHz, double sampleRate, double q, double gainDb = 0.0);
    // [any] As design. The state is left untouched.
    void setCoefficients (const NBiquadCoefficients& coefficients);
    NBiquadCoefficients coefficients() const;   // [any]

    float process (float x);   // [audio]

    // [audio] Whether its state is all zeros and its coefficients such that silence in
    // (positive zeros) gives silence out (positive zeros), sample after sample.
    bool isAtRest() const;

    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float y1 = 0, y2 = 0, x1 = 0, x2 = 0;
};
