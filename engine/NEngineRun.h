#pragma once

#include <cstdint>

// What a voice follows of the engine, sample by sample, over a run of samples: indexed
// by the sample's place in the run.
struct NPitchInput
{
    const float* pitchRatio;        // the smoothed pitch-bend ratio
    const uint8_t* pitchChanging;   // 1 where that ratio moved
    const float* lfoOutput;
};

// The engine's values for each sample of a run between two events, computed before the
// voices render the run, and the voice's samples while it is mixed. Audio thread.
struct NEngineRun
{
    static constexpr int maxLength = 256;

    NPitchInput pitchInput() const { return { pitchRatio, pitchChanging, lfoOutput }; }   // [audio]

    float pitchRatio[maxLength];
    uint8_t pitchChanging[maxLength];
    float lfoOutput[maxLength];
    float gain[maxLength];   // the smoothed master gain
    float panLeft[maxLength];
    float panRight[maxLength];
    float voiceLeft[maxLength];
    float voiceRight[maxLength];
};
