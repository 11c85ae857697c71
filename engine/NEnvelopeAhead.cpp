#include "engine/NEnvelopeAhead.h"

#include <algorithm>
#include <bit>

namespace
{
bool sameBits (float a, float b)
{
    return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b);
}

// The steps of lanes chains side by side, padded to a width the compiler unrolls: the
// lanes past them repeat the first chain into a level array of their own.
template <NEnvelopeAhead::Stage stage, int width>
void stepLanes (NEnvelopeAhead* const* chains, int lanes, int length)
{
    float levelOf[width];
    float coefficientOf[width];
    float targetOf[width];
    float* out[width];
    float spare[longestEngineRun];
    for (int lane = 0; lane < width; ++lane)
    {
        const NEnvelopeAhead& chain = *chains[lane < lanes ? lane : 0];
        levelOf[lane] = chain.before;
        coefficientOf[lane] = chain.coefficient;
        targetOf[lane] = chain.target;
        out[lane] = lane < lanes ? chains[lane]->levels : spare;
    }
    for (int k = 0; k < length; ++k)
    {
        for (int lane = 0; lane < width; ++lane)
        {
            float& level = levelOf[lane];
            if constexpr (stage == NEnvelopeAhead::Stage::decay)
                level = decayStep (level, coefficientOf[lane], targetOf[lane]);
            else
                level = releaseStep (level, coefficientOf[lane], targetOf[lane]);
            out[lane][k] = level;
        }
    }
    for (int lane = 0; lane < lanes; ++lane)
        chains[lane]->count = length;
}

template <NEnvelopeAhead::Stage stage>
void stepLanes (NEnvelopeAhead* const* chains, int lanes, int length)
{
    static_assert (NEnvelopeStepper::width == 8);
    if (lanes == 1)
        stepLanes<stage, 1> (chains, lanes, length);
    else if (lanes == 2)
        stepLanes<stage, 2> (chains, lanes, length);
    else if (lanes <= 4)
        stepLanes<stage, 4> (chains, lanes, length);
    else
        stepLanes<stage, 8> (chains, lanes, length);
}
}

const float* NEnvelopeAhead::continuing (Stage wanted, float wantedCoefficient, float wantedTarget, float level, int from, int wantedCount) const
{
    if (wanted == Stage::none || stage != wanted || from < 0 || from + wantedCount > count || ! sameBits (coefficient, wantedCoefficient)
        || ! sameBits (target, wantedTarget))
        return nullptr;
    return sameBits (from == 0 ? before : levels[from - 1], level) ? levels + from : nullptr;
}

void NEnvelopeStepper::add (NEnvelopeAhead& chain)
{
    if (chain.stage == NEnvelopeAhead::Stage::none)
        return;
    Batch& batch = chain.stage == NEnvelopeAhead::Stage::decay ? decays : releases;
    batch.chains[batch.count++] = &chain;
    if (batch.count == width)
        step (batch, chain.stage);
}

void NEnvelopeStepper::finish()
{
    step (decays, NEnvelopeAhead::Stage::decay);
    step (releases, NEnvelopeAhead::Stage::release);
}

void NEnvelopeStepper::step (Batch& batch, NEnvelopeAhead::Stage stage)
{
    if (batch.count == 0)
        return;
    const int steps = std::clamp (length, 0, longestEngineRun);
    if (stage == NEnvelopeAhead::Stage::decay)
        stepLanes<NEnvelopeAhead::Stage::decay> (batch.chains, batch.count, steps);
    else
        stepLanes<NEnvelopeAhead::Stage::release> (batch.chains, batch.count, steps);
    batch.count = 0;
}
