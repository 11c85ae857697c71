#pragma once

#include <cstdint>

// The instrument-wide table LFO. Advanced only on the audio thread; rate, shape and
// sample rate may be rewritten from updateSettings on other threads.
class NLFO
{
public:
    NLFO();
    virtual ~NLFO() = default;

    void setSampleRate (float rate);   // rate <= 0 means 44100
    void setRate (float hertz);        // increment = trunc(hertz * 256 / sampleRate * 2^24)
    void setShape (int shape);         // 0..4; any other value keeps the table
    float nextValue();                 // audio thread

    float sampleRate() const;
    int32_t increment() const;
    uint32_t phase() const;
    float tableEntry (int index) const;  // 0..256, for tests and drawing

    float output = 0.0f;               // the latest value, written by the render loop

private:
    // Relaxed atomics via std::atomic_ref in the implementation: rate and table are
    // rewritten by other threads while the audio thread reads them.
    float rate = 44100.0f;
    uint32_t currentPhase = 0;
    int32_t phaseIncrement = 0;
    float table[257] = {};
};
