#pragma once

#include "engine/NEngineRun.h"

#include <algorithm>
#include <cstdint>

// [any] One step of a decay towards its target: the operations of every decay step of the
// voices, in their order, wherever it is taken.
[[gnu::always_inline]] inline float decayStep (float level, float coefficient, float target)
{
    return level + (target - level) * coefficient;
}

// [any] The same of a release towards its floor.
[[gnu::always_inline]] inline float releaseStep (float level, float coefficient, float target)
{
    return level - (level + target) * coefficient;
}

// A voice's envelope levels over a run, stepped before the voices render it. Each level
// of a decay or release waits on the one before it, so one voice steps its envelope at
// the speed of that chain; the chains of different voices are independent, and stepping
// several side by side keeps the processor busy instead. A voice takes levels from here
// only where they continue its own level with its own stage and values: they are then
// the levels its own steps would make, bit for bit, however they came here.

struct NEnvelopeAhead
{
    enum class Stage : uint8_t
    {
        none,
        decay,     // decayStep
        release,   // releaseStep
    };

    // What a chain steps: its stage and values.
    struct Chain
    {
        Stage stage = Stage::none;
        float coefficient = 0.0f;
        float target = 0.0f;   // the decay's sustain gain, or the release's floor offset
    };

    // [audio] The levels of samples from..from+count-1 of the run when they continue level
    // in the chain wanted; null otherwise.
    const float* continuing (const Chain& wanted, float level, int from, int count) const;

    Chain chain;
    float before = 0.0f;   // the level the first step starts from
    int count = 0;         // levels stepped
    float levels[longestEngineRun] {};
};

// Steps the chains given, each from its before level over length samples (at most
// longestEngineRun), several chains of one stage at a time.
class NEnvelopeStepper
{
public:
    // [audio]
    explicit NEnvelopeStepper (int runLength) : length (std::clamp (runLength, 0, longestEngineRun)) {}
    // [audio] Steps what is left, as finish.
    ~NEnvelopeStepper() { finish(); }

    NEnvelopeStepper (const NEnvelopeStepper&) = delete;
    NEnvelopeStepper& operator= (const NEnvelopeStepper&) = delete;

    // [audio] A chain with its stage, values and before level set; stepped by the time
    // finish returns.
    void add (NEnvelopeAhead& ahead);
    // [audio] Steps the chains still waiting for others of their stage.
    void finish();

    static constexpr int width = 8;

private:
    struct Batch
    {
        NEnvelopeAhead* chains[width];
        int count = 0;
    };
    void step (Batch& batch, NEnvelopeAhead::Stage stage);

    int length;
    Batch decays;
    Batch releases;
};
