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

// The longest run of samples the voices render in one go.
inline constexpr int longestEngineRun = 256;

// One voice's samples of a run, and the output pairs they go to: the samples from..to-1 of
// each span go to its pair. Written by the thread that renders the voice, mixed by the
// render thread.
struct NVoiceRunSamples
{
    struct Span
    {
        int pair;
        int from;
        int to;
    };
    // A voice moves to another pair only when a stolen voice starts its pending note, at
    // most once in a run, which makes at most three spans.
    static constexpr int maxSpans = 4;

    // [audio] Adds the samples from..to-1 going to pair, joined to the last span when they
    // follow it on the same pair.
    void addSpan (int pair, int from, int to)
    {
        if (from >= to)
            return;
        if (spanCount > 0 && spans[spanCount - 1].pair == pair && spans[spanCount - 1].to == from)
            spans[spanCount - 1].to = to;
        else if (spanCount < maxSpans)
            spans[spanCount++] = { pair, from, to };
    }

    Span spans[maxSpans];
    int spanCount = 0;
    bool sounding = false;   // set by a thread that renders into it: still sounding after the run
    float left[longestEngineRun];
    float right[longestEngineRun];
};

// The engine's values for each sample of a run between two events, computed before the
// voices render the run, and the voice's samples while it is mixed. Audio thread.
struct NEngineRun
{
    static constexpr int maxLength = longestEngineRun;

    NPitchInput pitchInput() const { return { pitchRatio, pitchChanging, lfoOutput }; }   // [audio]

    float pitchRatio[maxLength];
    uint8_t pitchChanging[maxLength];
    float lfoOutput[maxLength];
    float gain[maxLength];   // the smoothed master gain
    float panLeft[maxLength];
    float panRight[maxLength];
    NVoiceRunSamples voice;
};

