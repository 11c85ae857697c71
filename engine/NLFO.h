#pragma once

#include <atomic>
#include <cstdint>

// The instrument-wide table LFO. Advanced only on the audio thread, which also sets its
// increment and shape from the engine's settings; the sample rate may be set from
// another thread.
class NLFO
{
public:
    NLFO();   // [any]
    virtual ~NLFO() = default;

    void setSampleRate (float rate);   // [any] rate <= 0 means 44100
    void setRate (float hertz);        // [any] increment = trunc(hertz * 256 / sampleRate * 2^24), limited to int32
    int32_t incrementFor (float hertz) const;   // [any] the increment setRate would set now
    void setIncrement (int32_t increment);      // [any]
    void setShape (int shape);         // [any] an NLfoShape code; any other value keeps the table
    float nextValue();                 // [audio]

    float sampleRate() const;          // [any]
    int32_t increment() const;         // [any]
    uint32_t phase() const;            // [audio] (tests)
    float tableEntry (int index) const;  // [any] 0..256, for tests and drawing

    float output = 0.0f;               // the latest value, written by the render loop

    static constexpr int tableSize = 256;

private:
    // Relaxed atomics, so that other threads may look at the increment and the table
    // (tests, drawing) and set the sample rate while the audio thread runs.
    std::atomic<float> rate { 44100.0f };
    uint32_t currentPhase = 0;
    std::atomic<int32_t> phaseIncrement { 0 };
    std::atomic<float> table[tableSize + 1] = {};
};
