#include "engine/NInstrument.h"

#include "engine/NBalance.h"
#include "engine/NSmoothing.h"
#include "engine/NVoice.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr int32_t lfoTargetExpression = 2;
constexpr int32_t lfoTargetPan = 3;

// Both channels of a pair must exist for it to be mixed into or processed.
bool pairExists (float* const* outputs, int pair)
{
    return outputs[2 * pair] != nullptr && outputs[2 * pair + 1] != nullptr;
}

// The pair a group's voices sound on: its outputPair when the host gives that pair, else
// pair 0 (also for values read from a file outside 0..15).
int outputPairOf (const NVoice& voice, int pairCount)
{
    const NZone* zone = voice.zone();
    if (zone == nullptr || zone->group == nullptr)
        return 0;
    const auto pair = static_cast<uint32_t> (loadField (zone->group->settings.outputPair));
    return pair < static_cast<uint32_t> (pairCount) ? static_cast<int> (pair) : 0;
}
}

void NInstrument::render (float* const* outputs, int channelCount, int sampleCount)
{
    if (outputs != nullptr && sampleCount > 0)
        for (int channel = 0; channel < channelCount; ++channel)
            if (outputs[channel] != nullptr)
                std::fill_n (outputs[channel], sampleCount, 0.0f);

    if (isBusy() || sampleCount <= 0)
        return;

    // Events walk the active groups, so they run while this render holds them. In the
    // rare block in which another thread is applying a change to them, the events wait
    // for the next block rather than the audio thread for that thread.
    const bool holdsGroups = holdActiveGroups (audioHolder);

    // With fewer than two channels the voices still play but nothing is mixed.
    const int pairCount = outputs != nullptr ? std::max (channelCount, 0) / 2 : 0;
    const auto lastSample = static_cast<uint32_t> (sampleCount - 1);
    for (uint32_t sample = 0; sample <= lastSample; ++sample)
    {
        if (holdsGroups)
            processEvents (sample, sample == lastSample);
        advanceSmoothingAndLfo();
        mixVoices (outputs, pairCount, static_cast<int> (sample));
        runMasterSection (outputs, pairCount, static_cast<int> (sample));
    }
    if (holdsGroups)
        releaseActiveGroups (audioHolder);
}

void NInstrument::advanceSmoothingAndLfo()
{
    const float bendTarget = getPitchBendRatio();
    pitchChanging = smoothedPitchRatio != bendTarget ? 1 : 0;
    if (pitchChanging != 0)
        smoothedPitchRatio = smoothTowards (smoothedPitchRatio, bendTarget);

    smoothedGain = smoothTowards (smoothedGain, getGainTarget());

    lfo.output = lfo.nextValue();
    const float modulation = lfo.output * loadField (settings.lfoDepth);
    switch (loadField (settings.lfoTarget))
    {
        case lfoTargetExpression:
            smoothedGain = std::abs (0.5f * modulation + 0.5f);
            break;
        case lfoTargetPan:
        {
            storeField (settings.pan, modulation);
            const NBalance balance = balanceGains (modulation);
            panLeftGain.store (balance.left, std::memory_order_relaxed);
            panRightGain.store (balance.right, std::memory_order_relaxed);
            break;
        }
        default:
            break;
    }
}

void NInstrument::mixVoices (float* const* outputs, int pairCount, int sample)
{
    const bool pairZeroExists = pairCount > 0 && pairExists (outputs, 0);
    const float panLeft = getPanLeftGain();
    const float panRight = getPanRightGain();
    // Only voices started since they were last found idle are visited, in voice order,
    // which is the order their samples are summed in.
    for (size_t word = 0; word < soundingVoices.size(); ++word)
    {
        for (uint64_t bits = soundingVoices[word]; bits != 0; bits &= bits - 1)
        {
            const auto bit = static_cast<size_t> (std::countr_zero (bits));
            NVoice& voice = *voices[word * 64 + bit];
            float left = 0.0f;
            float right = 0.0f;
            if (! voice.render (left, right))
            {
                if (! voice.isActive())
                    soundingVoices[word] &= ~(uint64_t { 1 } << bit);
                continue;
            }
            if (! pairZeroExists)
                continue;
            int pair = outputPairOf (voice, pairCount);
            if (! pairExists (outputs, pair))
                pair = 0;
            outputs[2 * pair][sample] += left * smoothedGain * panLeft;
            outputs[2 * pair + 1][sample] += right * smoothedGain * panRight;
        }
    }
}

void NInstrument::runMasterSection (float* const* outputs, int pairCount, int sample)
{
    if (pairCount > 0 && pairExists (outputs, 0))
    {
        float& left = outputs[0][sample];
        float& right = outputs[1][sample];
        if (loadField (settings.filterType) > 0)
        {
            left = leftFilter.process (left);
            right = rightFilter.process (right);
        }
        if (const float amount = loadField (settings.reverbAmount); amount > 0.0f)
        {
            float leftWet = 0.0f;
            float rightWet = 0.0f;
            reverb.process (left, right, leftWet, rightWet);
            left += leftWet * amount;
            right += rightWet * amount;
        }
    }

    if (loadField (settings.clipOutput) == 0)
        return;
    for (int pair = 0; pair < pairCount; ++pair)
    {
        if (! pairExists (outputs, pair))
            continue;
        for (int channel = 2 * pair; channel <= 2 * pair + 1; ++channel)
            outputs[channel][sample] = std::clamp (outputs[channel][sample], -1.0f, 1.0f);
    }
}
