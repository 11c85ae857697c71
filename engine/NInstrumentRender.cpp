#include "engine/NInstrument.h"

#include "instrument/NBalance.h"
#include "engine/NEnvelopeAhead.h"
#include "engine/NSecondRenderThread.h"
#include "engine/NSilentRuns.h"
#include "engine/NSmoothing.h"
#include "engine/NVoice.h"
#include "engine/NVoiceLanes.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

namespace
{
std::atomic<bool> skippingSilentRuns { true };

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

void setSilentRunsSkipped (bool skipped)
{
    skippingSilentRuns.store (skipped, std::memory_order_relaxed);
}

void NInstrument::render (float* const* outputs, int channelCount, int sampleCount)
{
    assert (! renderingThread.isAnyThread() && "[audio]: one render at a time");
    const NRenderingThread::Scope renderingScope (renderingThread);

    if (outputs != nullptr && sampleCount > 0)
        for (int channel = 0; channel < channelCount; ++channel)
            if (outputs[channel] != nullptr)
                std::fill_n (outputs[channel], sampleCount, 0.0f);

    // Settings published since the last block, whole; the block renders with them.
    takePublishedSettings();

    if (isBusy() || sampleCount <= 0)
        return;

    // Events walk the active groups, so they run while this render holds them. In the
    // rare block in which another thread is applying a change to them, the events wait
    // for the next block rather than the audio thread for that thread.
    const bool holdsGroups = holdActiveGroups (audioHolder);

    // With fewer than two channels the voices still play but nothing is mixed.
    const int pairCount = outputs != nullptr ? std::max (channelCount, 0) / 2 : 0;
    const auto lastSample = static_cast<uint32_t> (sampleCount - 1);
    for (uint32_t first = 0; first <= lastSample;)
    {
        if (holdsGroups)
            processEvents (first, first == lastSample);
        const uint32_t end = runEnd (first, lastSample, holdsGroups);
        const auto length = static_cast<int> (end - first);
        prepareRun (length);
        mixVoices (outputs, pairCount, first, length);
        runMasterSection (outputs, pairCount, first, length);
        first = end;
    }
    if (holdsGroups)
        releaseActiveGroups (audioHolder);
}

uint32_t NInstrument::runEnd (uint32_t first, uint32_t lastSample, bool eventsRun) const
{
    uint32_t end = std::min (lastSample + 1, first + NEngineRun::maxLength);
    // Events not yet executed lie after first.
    if (eventsRun && blockEventIndex < blockEvents.size())
        end = std::min ({ end, blockEvents[blockEventIndex].offset, lastSample });
    return end;
}

void NInstrument::prepareRun (int length)
{
    for (int sample = 0; sample < length; ++sample)
    {
        advanceSmoothingAndLfo();
        run.pitchRatio[sample] = smoothedPitchRatio;
        run.pitchChanging[sample] = pitchChanging != 0 ? 1 : 0;
        run.lfoOutput[sample] = lfo.output;
        run.gain[sample] = smoothedGain;
        run.panLeft[sample] = getPanLeftGain();
        run.panRight[sample] = getPanRightGain();
    }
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
        case NLfoTarget::expression:
            smoothedGain = std::abs (0.5f * modulation + 0.5f);
            break;
        case NLfoTarget::pan:
        {
            storeField (settings.pan, modulation);
            const NBalance balance = balanceGains (modulation);
            panLeftGain.store (balance.left, std::memory_order_relaxed);
            panRightGain.store (balance.right, std::memory_order_relaxed);
            break;
        }
        case NLfoTarget::pitch:   // each voice bends its own pitch
        case NLfoTarget::none:
        default:
            break;
    }
}

void NInstrument::mixVoices (float* const* outputs, int pairCount, uint32_t first, int length)
{
    // Only voices started since they were last found idle are visited, in voice order,
    // which is the order their samples are summed in.
    int count = 0;
    for (size_t word = 0; word < soundingVoices.size(); ++word)
        for (uint64_t bits = soundingVoices[word]; bits != 0; bits &= bits - 1)
            runOrder[static_cast<size_t> (count++)] = static_cast<uint16_t> (word * 64 + static_cast<size_t> (std::countr_zero (bits)));

    voicesRun = { outputs, pairCount, first, length, count, 0 };
    if (offlineRender && secondRenderThread != nullptr && count >= voicesWorthSharing)
    {
        // This thread takes voices from the front and mixes each at once; the other takes
        // them from the back, each into its own samples, mixed after the front ones once
        // the two meet. Every voice is so summed in voice order: the output is the one a
        // single thread makes.
        voiceClaims.store (0, std::memory_order_relaxed);
        secondRenderThread->runOnBoth ([] (void* engine, int thread) { static_cast<NInstrument*> (engine)->renderSharedVoices (thread); }, this);
        firstSharedVoice = count - static_cast<int> (voiceClaims.load (std::memory_order_relaxed) & 0xFFFF);
        if (firstSharedVoice < count)
        {
            // The second thread's voices are mixed by both threads, each into its half of
            // the run's samples, every sample still in voice order.
            mixHalvesTaken.store (0, std::memory_order_relaxed);
            secondRenderThread->runOnBoth ([] (void* engine, int) { static_cast<NInstrument*> (engine)->mixSharedVoices(); }, this);
            for (int i = firstSharedVoice; i < count; ++i)
            {
                noteMixedPairs (sharedVoiceRuns[static_cast<size_t> (i)]);
                runSounding[static_cast<size_t> (i)] = sharedVoiceRuns[static_cast<size_t> (i)].sounding ? 1 : 0;
            }
        }
    }
    else
    {
        for (int i = 0; i < count; i += NEnvelopeStepper::width)
            renderAndMixVoices (i, std::min (count, i + NEnvelopeStepper::width));
    }
    for (int i = 0; i < count; ++i)
        if (runSounding[static_cast<size_t> (i)] == 0)
            soundingVoices[runOrder[static_cast<size_t> (i)] / 64u] &= ~(uint64_t { 1 } << (runOrder[static_cast<size_t> (i)] % 64u));
}

void NInstrument::renderAndMixVoice (int i)
{
    const auto slot = static_cast<size_t> (i);
    runSounding[slot] = renderVoiceRun (*voices[runOrder[slot]], run.voice) ? 1 : 0;
    mixVoiceRun (run.voice, 0, voicesRun.length);
    noteMixedPairs (run.voice);
}

void NInstrument::renderAndMixVoices (int from, int to)
{
    stepEnvelopesAhead (from, to);
    for (int i = from; i < to; ++i)
        renderAndMixVoice (i);
}

void NInstrument::mixSharedVoices()
{
    for (int half; (half = mixHalvesTaken.fetch_add (1, std::memory_order_relaxed)) < 2;)
    {
        const int middle = voicesRun.length / 2;
        for (int i = firstSharedVoice; i < voicesRun.count; ++i)
            mixVoiceRun (sharedVoiceRuns[static_cast<size_t> (i)], half == 0 ? 0 : middle, half == 0 ? middle : voicesRun.length);
    }
}

void NInstrument::stepEnvelopesAhead (int from, int to)
{
    NEnvelopeStepper stepper (voicesRun.length);
    for (int i = from; i < to; ++i)
        stepper.add (voices[runOrder[static_cast<size_t> (i)]]->envelopeToStepAhead());
}

void NInstrument::renderSharedVoices (int thread)
{
    // The claims hold the count taken from the front in their high half and from the back
    // in their low half. Voices are taken a few at a time, as many as half of those left
    // up to the stepper's width: the thread steps their envelopes together, and the two
    // threads still end close together.
    uint64_t rendered = 0;
    for (uint32_t claims = voiceClaims.load (std::memory_order_relaxed);;)
    {
        const auto front = static_cast<int> (claims >> 16);
        const auto back = static_cast<int> (claims & 0xFFFF);
        const int left = voicesRun.count - front - back;
        if (left <= 0)
            break;
        const int taking = std::min (NEnvelopeStepper::width, (left + 1) / 2);
        const uint32_t taken = thread == 0 ? claims + (static_cast<uint32_t> (taking) << 16) : claims + static_cast<uint32_t> (taking);
        if (! voiceClaims.compare_exchange_weak (claims, taken, std::memory_order_relaxed))
            continue;
        if (thread == 0)
        {
            renderAndMixVoices (front, front + taking);
        }
        else
        {
            const int first = voicesRun.count - back - taking;
            stepEnvelopesAhead (first, first + taking);
            // Whether the voice still sounds stays with its own samples: runSounding, which
            // the render thread writes, shares cache lines with the voices next to it.
            for (int i = first + taking - 1; i >= first; --i)
            {
                NVoiceRunSamples& samples = sharedVoiceRuns[static_cast<size_t> (i)];
                samples.sounding = renderVoiceRun (*voices[runOrder[static_cast<size_t> (i)]], samples);
            }
            rendered += static_cast<uint64_t> (taking);
        }
        claims = taken;
    }
    if (thread == 1)
        secondThreadVoiceRuns.fetch_add (rendered, std::memory_order_relaxed);
}

bool NInstrument::renderVoiceRun (NVoice& voice, NVoiceRunSamples& samples) const
{
    float* const* outputs = voicesRun.outputs;
    const int pairCount = voicesRun.pairCount;
    const int length = voicesRun.length;
    samples.spanCount = 0;
    const bool pairZeroExists = pairCount > 0 && pairExists (outputs, 0);
    const NPitchInput pitchInput = run.pitchInput();
    for (int done = 0; done < length;)
    {
        const int pairBefore = pairZeroExists ? mixPairOf (voice, outputs, pairCount) : 0;
        const int end = voice.renderRun (pitchInput, done, length, samples.left, samples.right);
        if (pairZeroExists && end > done)
        {
            // A pending note started at the last sample sounds on its own pair from there.
            const int pairAfter = mixPairOf (voice, outputs, pairCount);
            const int switchAt = pairAfter != pairBefore ? end - 1 : end;
            samples.addSpan (pairBefore, done, switchAt);
            samples.addSpan (pairAfter, switchAt, end);
        }
        if (! voice.isActive())
            return false;
        done = end;
    }
    return true;
}

int NInstrument::mixPairOf (const NVoice& voice, float* const* outputs, int pairCount) const
{
    const int pair = outputPairOf (voice, pairCount);
    return pairExists (outputs, pair) ? pair : 0;
}

void NInstrument::mixVoiceRun (const NVoiceRunSamples& samples, int from, int to)
{
    for (int span = 0; span < samples.spanCount; ++span)
    {
        const NVoiceRunSamples::Span& s = samples.spans[span];
        float* left = voicesRun.outputs[2 * s.pair] + voicesRun.first;
        float* right = voicesRun.outputs[2 * s.pair + 1] + voicesRun.first;
        const int first = std::max (s.from, from);
        const int count = std::min (s.to, to) - first;
        if (count <= 0)
            continue;
        mixScaled (left + first, samples.left + first, run.gain + first, run.panLeft + first, count);
        mixScaled (right + first, samples.right + first, run.gain + first, run.panRight + first, count);
    }
}

void NInstrument::noteMixedPairs (const NVoiceRunSamples& samples)
{
    for (int span = 0; span < samples.spanCount; ++span)
        if (samples.spans[span].pair < 64)
            voicesRun.mixedPairs |= uint64_t { 1 } << samples.spans[span].pair;
}

void NInstrument::runMasterSection (float* const* outputs, int pairCount, uint32_t first, int length)
{
    // Each stage keeps its own state, so taking the run stage by stage gives what taking
    // it sample by sample gives.
    if (pairCount > 0 && pairExists (outputs, 0))
    {
        float* left = outputs[0] + first;
        float* right = outputs[1] + first;
        const bool filtering = loadField (settings.filterType) > NFilterType::none;
        const float amount = loadField (settings.reverbAmount);
        // No voice has written into the run's zeros; a filter at rest gives them back as
        // positive zeros, and a reverb at rest adds positive zeros to them: the run is
        // silence already, and clipping keeps it so. What processing would have changed
        // plays as it is: zeros of either sign in the filters' and the reverb's memory,
        // wherever the reverb reads next, give the same samples once sound comes again.
        if (voicesRun.count == 0 && skippingSilentRuns.load (std::memory_order_relaxed)
            && (! filtering || (leftFilter.isAtRest() && rightFilter.isAtRest())) && (! (amount > 0.0f) || reverb.isAtRest()))
        {
            skippedSilentRuns.store (skippedSilentRuns.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
        if (filtering)
        {
            for (int sample = 0; sample < length; ++sample)
            {
                left[sample] = leftFilter.process (left[sample]);
                right[sample] = rightFilter.process (right[sample]);
            }
        }
        if (amount > 0.0f)
        {
            for (int sample = 0; sample < length; ++sample)
            {
                float leftWet = 0.0f;
                float rightWet = 0.0f;
                reverb.process (left[sample], right[sample], leftWet, rightWet);
                left[sample] += leftWet * amount;
                right[sample] += rightWet * amount;
            }
        }
    }

    if (loadField (settings.clipOutput) == 0)
        return;
    for (int pair = 0; pair < pairCount; ++pair)
    {
        // Only pair 0 (the master section's) and the pairs voices were mixed into hold
        // anything but the zeros the block started with (pairs past 64 are not tracked).
        if (! pairExists (outputs, pair) || (pair != 0 && pair < 64 && (voicesRun.mixedPairs & (uint64_t { 1 } << pair)) == 0))
            continue;
        for (int channel = 2 * pair; channel <= 2 * pair + 1; ++channel)
        {
            float* values = outputs[channel] + first;
            for (int sample = 0; sample < length; ++sample)
                values[sample] = std::clamp (values[sample], -1.0f, 1.0f);
        }
    }
}
