/*
 * Steps the decay and release chains of several voices side by side and hands the levels back only
 * to a voice they fit. Added chains wait in one batch per stage, stepped when it holds eight or at
 * finish; stepping fills each chain's levels and then its count, which the lookup checks.
 */
#include "engine/NEnvelopeAhead.h"

#include <bit>

namespace
{
// Unlike ==, tells 0.0 from -0.0 and lets a NaN match the same NaN.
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
        const NEnvelopeAhead& ahead = *chains[lane < lanes ? lane : 0];
        levelOf[lane] = ahead.before;
        coefficientOf[lane] = ahead.chain.coefficient;
        targetOf[lane] = ahead.chain.target;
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
    // Only the copies in levelOf advanced: before keeps its starting value, which a lookup from
    // sample 0 compares with.
    for (int lane = 0; lane < lanes; ++lane)
        chains[lane]->count = length;
}

template <NEnvelopeAhead::Stage stage>
void stepLanes (NEnvelopeAhead* const* chains, int lanes, int length)
{
    // The widest case below steps 8 lanes; a ninth chain would get a count but no levels.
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

const float* NEnvelopeAhead::continuing (const Chain& wanted, float level, int from, int wantedCount) const
{
    if (wanted.stage == Stage::none || chain.stage != wanted.stage || from < 0 || from + wantedCount > count
        || ! sameBits (chain.coefficient, wanted.coefficient) || ! sameBits (chain.target, wanted.target))
        return nullptr;
    // The level entering sample from must match: for from = 10 that is levels[9], and the result
    // points at levels[10].
    return sameBits (from == 0 ? before : levels[from - 1], level) ? levels + from : nullptr;
}

void NEnvelopeStepper::add (NEnvelopeAhead& ahead)
{
    const NEnvelopeAhead::Stage stage = ahead.chain.stage;
    if (stage == NEnvelopeAhead::Stage::none)
        return;
    Batch& batch = stage == NEnvelopeAhead::Stage::decay ? decays : releases;
    // Only the pointer is kept, so the chain must stay alive and unchanged until its batch is
    // stepped.
    batch.chains[batch.count++] = &ahead;
    if (batch.count == width)
        step (batch, stage);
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
    if (stage == NEnvelopeAhead::Stage::decay)
        stepLanes<NEnvelopeAhead::Stage::decay> (batch.chains, batch.count, length);
    else
        stepLanes<NEnvelopeAhead::Stage::release> (batch.chains, batch.count, length);
    // Emptied so that the destructor's finish, after an explicit one, steps nothing twice.
    batch.count = 0;
}
