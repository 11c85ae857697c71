#include "engine/NInstrument.h"

#include "engine/NTables.h"
#include "engine/NVoice.h"
#include "instrument/NSettingsField.h"

#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
// The offset of an event posted "now": milliseconds since the block began divided by
// the sample rate, so 0 (the next block's first sample) unless sampleRate milliseconds
// have passed without a block.
uint32_t offsetSinceBlockStart (double elapsedMilliseconds, float sampleRate)
{
    const double offset = std::trunc (elapsedMilliseconds / sampleRate);
    if (!(offset > 0.0))
        return 0;
    return offset >= std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                           : static_cast<uint32_t> (offset);
}

// The controllers a reset leaves alone: data entry, volume, balance, pan, expression and
// two of their low bytes, the sound controllers 72 to 76, 89, reverb depth and the reset.
bool keptByReset (int controller)
{
    switch (controller)
    {
        case 6: case 7: case 8: case 10: case 11: case 40: case 43:
        case 72: case 73: case 74: case 75: case 76: case 89: case 91: case 121:
            return true;
        default:
            return false;
    }
}

float sevenBitFraction (uint8_t value)
{
    return static_cast<float> (value) / 127.0f;
}

MidiEvent makeEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2, uint32_t offset)
{
    MidiEvent event {};
    event.status = static_cast<uint8_t> ((status & 0xF0) | (channel & 0x0F));
    event.data1 = data1 & 0x7F;
    event.data2 = data2 & 0x7F;
    event.offset = offset;
    return event;
}

// How long a poster waits for room in a full queue while the audio thread takes nothing.
constexpr auto stalledAudioTime = std::chrono::milliseconds (50);
constexpr auto roomPollTime = std::chrono::microseconds (200);
}

template <class Action>
void NInstrument::forEachSoundingVoice (Action action)
{
    if (isBusy())
        return;
    for (auto& voice : voices)
        if (voice->isActive())
            action (*voice);
}

void NInstrument::postEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2, int32_t offset)
{
    const MidiEvent event = makeEvent (status, channel, data1, data2,
                                       offset >= 0 ? static_cast<uint32_t> (offset)
                                                   : offsetSinceBlockStart (now() - blockStartTime.load(), getSampleRate()));
    if (postedEvents.push (event))
        return;

    // Full: room comes when the audio thread takes the events at its next block. While it
    // keeps taking them, or is inside a block, this thread waits; once it has stopped, or
    // when this is the thread that renders, waiting would never end.
    uint64_t takes = postedTakes.load();
    if (takes != stalledAtTakes.load() && ! renderingThread.isThisThread())
    {
        auto deadline = std::chrono::steady_clock::now() + stalledAudioTime;
        for (;;)
        {
            std::this_thread::sleep_for (roomPollTime);
            if (postedEvents.push (event))
                return;
            if (const uint64_t latest = postedTakes.load(); latest != takes || renderingThread.isAnyThread())
            {
                takes = latest;
                deadline = std::chrono::steady_clock::now() + stalledAudioTime;
            }
            else if (std::chrono::steady_clock::now() >= deadline)
            {
                stalledAtTakes.store (takes);
                break;
            }
        }
    }
    postedDrops.fetch_add (1, std::memory_order_relaxed);
}

void NInstrument::addHostEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2, uint32_t offset)
{
    assert (! renderingThread.isAnotherThread() && "[audio]: the host's events come from the thread that renders");
    // What other threads posted before this event stays ahead of it, as it did when the
    // host's events were posted alongside theirs.
    takePostedEvents();
    addPendingEvent (makeEvent (status, channel, data1, data2, offset));
}

void NInstrument::addPendingEvent (const MidiEvent& event)
{
    if (pendingEvents.size() < blockEventCapacity)
        pendingEvents.push_back (event);
    else
        hostDrops.fetch_add (1, std::memory_order_relaxed);
}

void NInstrument::takePostedEvents()
{
    MidiEvent event;
    while (pendingEvents.size() < blockEventCapacity && postedEvents.pop (event))
        pendingEvents.push_back (event);
}

void NInstrument::processEvents (uint32_t sampleIndex, bool flush)
{
    if (sampleIndex == 0)
    {
        blockStartTime.store (now());
        takePostedEvents();
        postedTakes.fetch_add (1);
        // Swapping keeps both lists' room, so the take-over never allocates.
        blockEvents.clear();
        std::swap (blockEvents, pendingEvents);
        blockEventIndex = 0;
    }

    while (blockEventIndex < blockEvents.size() && (flush || blockEvents[blockEventIndex].offset <= sampleIndex))
    {
        executeEvent (blockEvents[blockEventIndex]);
        ++blockEventIndex;
    }
    if (blockEventIndex == blockEvents.size())
    {
        blockEvents.clear();
        blockEventIndex = 0;
    }
}

void NInstrument::executeEvent (const MidiEvent& event)
{
    // Before the event's own controller value or program is stored: group selection
    // sees the state the event arrived in.
    dispatchEvent (event);

    switch (event.statusNibble())
    {
        case 0xA0:
            if (loadField (settings.modSource) == NModSource::afterTouch)
                storeField (settings.lfoDepth, sevenBitFraction (event.data2));
            break;
        case 0xB0:
            controllerValues[event.data1] = event.data2;
            executeController (event.data1, event.data2);
            break;
        case 0xC0:
            program = event.data1;
            break;
        case 0xE0:
        {
            const float semitones = static_cast<float> (getPitchBendRange()) * pitchBendPosition (event.data1, event.data2);
            pitchBendRatio.store (semitoneRatio (semitones), std::memory_order_relaxed);
            break;
        }
        default:
            break;
    }
}

void NInstrument::executeController (uint8_t controller, uint8_t value)
{
    switch (controller)
    {
        case 1:
            if (loadField (settings.modSource) == NModSource::modWheel)
                storeField (settings.lfoDepth, sevenBitFraction (value));
            break;
        case 6:
            if (value > 0)
                pitchBendRange.store (value, std::memory_order_relaxed);
            break;
        case 7:
            storeField (settings.volume, static_cast<float> (127 - value) / 127.0f * -60.0f);
            applySettingsNow();
            break;
        case 8:
        case 10:
            storeField (settings.pan, static_cast<float> (value - 64) / 64.0f);
            applySettingsNow();
            break;
        case 11:
        {
            const double decibels = static_cast<double> (127 - value) / 127.0 * -30.0;
            gainTarget.store (static_cast<float> (std::pow (10.0, decibels / 20.0)), std::memory_order_relaxed);
            break;
        }
        case 64:
            sustainPedal = value >= 64;
            if (!sustainPedal)
                forEachSoundingVoice ([] (NVoice& voice) {
                    if (voice.isSustained())
                        voice.release();
                });
            break;
        case 72:
            scaleEveryGroup (&NGroupSettings::releaseScale, static_cast<float> (value) / 63.5f);
            break;
        case 73:
            scaleEveryGroup (&NGroupSettings::attackScale, static_cast<float> (value) / 63.5f);
            break;
        case 74:
            storeField (settings.filterCutoff, value == 0 ? 0.0f : static_cast<float> (std::pow (value / 127.0, 5.0)));
            applySettingsNow();
            break;
        case 75:
            scaleEveryGroup (&NGroupSettings::decayScale, static_cast<float> (value) / 63.5f);
            break;
        case 76:
            scaleEveryGroup (&NGroupSettings::sustainScale, 2.0f * static_cast<float> (value) / 127.0f);
            break;
        case 91:
            storeField (settings.reverbAmount, sevenBitFraction (value));
            applySettingsNow();
            break;
        case 120:
        case 123:
            forEachSoundingVoice ([] (NVoice& voice) { voice.kill(); });
            break;
        case 121:
            postResetFromRender();
            break;
        default:
            break;
    }
}

void NInstrument::scaleEveryGroup (float NGroupSettings::*scale, float value)
{
    for (auto& group : groups)
    {
        storeField (group->settings.*scale, value);
        recomputeGroup (*group);
    }
    applySettingsNow();
}

void NInstrument::releaseActiveVoices()
{
    forEachSoundingVoice ([] (NVoice& voice) { voice.release(); });
}

void NInstrument::resetControllers()
{
    for (int controller = 0; controller < 128; ++controller)
        if (!keptByReset (controller))
            postEvent (0xB0, 0, static_cast<uint8_t> (controller), 0);
}

void NInstrument::postResetFromRender()
{
    // The resets join the next block's list directly, where a post would have put them
    // (behind what other threads posted so far, ahead of the host's next events, at the
    // offset a post "now" takes): the list has its room already, so neither a lock nor an
    // allocation, and the posting queue keeps its room for other threads.
    takePostedEvents();
    const uint32_t offset = offsetSinceBlockStart (now() - blockStartTime.load(), getSampleRate());
    for (int controller = 0; controller < 128; ++controller)
        if (!keptByReset (controller))
            addPendingEvent (makeEvent (0xB0, 0, static_cast<uint8_t> (controller), 0, offset));
}
