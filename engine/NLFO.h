#pragma once

#include <atomic>
#include <cstdint>

// The instrument-wide table LFO. Advanced only on the audio thread; rate, shape and
// sample rate may be rewritten from updateSettings on other threads.
class NLFO
{
public:
    NLFO();
    virtual ~NLFO() = default;

    void setSampleRate (float rate);   // any thread, no allocation; rate <= 0 means 44100
    void setRate (float hertz);        // any thread, no allocation; increment = trunc(hertz * 256 / sampleRate * 2^24), limited to int32
    void setShape (int shape);         // any thread, no allocation; 0..4, any other value keeps the table
    float nextValue();                 // audio thread

    float sampleRate() const;          // any thread
    int32_t increment() const;         // any thread
    uint32_t phase() const;            // audio thread (tests)
    float tableEntry (int index) const;  // any thread; 0..256, for tests and drawing

    float output = 0.0f;               // the latest value, written by the render loop

    static constexpr int tableSize = 256;

private:
    // Relaxed atomics: rate, increment and table are rewritten by other threads while
    // the audio thread reads them. A table read during a rebuild may mix two shapes for
    // a few samples, which stays within -1..+1.
    std::atomic<float> rate { 44100.0f };
    uint32_t currentPhase = 0;
    std::atomic<int32_t> phaseIncrement { 0 };
    std::atomic<float> table[tableSize + 1] = {};
};
