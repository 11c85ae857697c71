#include "engine/NInstrument.h"

#include "engine/NTables.h"
#include "engine/NVoice.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isNoteOn (const MidiEvent& event)
{
    return event.statusNibble() == 0x90 && event.data2 > 0;
}

bool isNoteOff (const MidiEvent& event)
{
    return event.statusNibble() == 0x80 || (event.statusNibble() == 0x90 && event.data2 == 0);
}

bool isWithin (int value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

bool coversNote (const NGroupSettings& group, int key, int velocity)
{
    return isWithin (key, loadField (group.keyLow), loadField (group.keyHigh))
        && isWithin (velocity, loadField (group.velocityLow), loadField (group.velocityHigh));
}

// value mod count in 0..count - 1, for any value (picks may come from any random source).
int wrapIndex (int64_t value, int count)
{
    // The remainder takes the sign of value: for a count of 4, -1 gives -1 and becomes 3. The
    // count must be above 0, which pickZone ensures by returning early on an empty cell.
    const int64_t index = value % count;
    return static_cast<int> (index < 0 ? index + count : index);
}

// Voices of "Channel" groups answer only their channel's note-offs; the others any.
uint8_t channelTagOf (const NGroupSettings& group)
{
    if (loadField (group.selectMode) != NSelectMode::channel)
        return 0;
    return static_cast<uint8_t> (loadField (group.selectChannel) + 1);
}

// The velocity of a release trigger: the note's own velocity (127 when it had none),
// falling linearly to 0 over decayMs of holding the key.
uint8_t releaseVelocity (uint8_t struckVelocity, double heldMs, float decayMs)
{
    const double base = struckVelocity == 0 ? 127.0 : struckVelocity;
    // The negated test also catches NaN, and it keeps a zero decay out of the division below. With
    // a decay of 1000 ms, a key struck at 100 and held for 250 ms gives 0.75 * 100 = 75.
    if (!(decayMs > 0.0f))
        return static_cast<uint8_t> (base);
    if (heldMs >= decayMs)
        return 0;
    // A clock that stepped back would give a held time below 0; the velocity stays a velocity.
    return static_cast<uint8_t> (std::clamp (std::trunc ((1.0 - heldMs / decayMs) * base), 0.0, 127.0));
}

// Whether a sounding voice stops on a note-off for this key and channel tag: one-shots
// play to their end and release-trigger voices ignore note-offs.
bool answersNoteOff (const NVoice& voice, uint8_t key, uint8_t channelTag)
{
    const NZone* zone = voice.zone();
    if (zone == nullptr || loadField (zone->settings.loopMode) == NLoopMode::oneShot || voice.key() != key)
        return false;
    if (voice.channelTag() != 0 && voice.channelTag() != channelTag)
        return false;
    return zone->group == nullptr || loadField (zone->group->settings.releaseTrigger) == 0;
}
}

void NInstrument::dispatchEvent (const MidiEvent& event)
{
    // Selection runs before the notes are played, so a key-switch note already sounds in the
    // groups it has just switched on.
    updateGroupSelection (event);

    const bool noteOn = isNoteOn (event);
    const bool noteOff = isNoteOff (event);
    if (!noteOn && !noteOff)
        return;

    const uint8_t key = event.data1;
    // Other threads' changes of the active set wait in the queue while this walks it.
    const size_t activeCount = activeGroups.size();
    for (NGroup* active : activeGroups)
    {
        NGroup& group = *active;
        const bool releaseTrigger = loadField (group.settings.releaseTrigger) != 0;
        // Ordinary groups play on note-on and release-trigger groups on note-off. While the
        // sustain pedal is down a note-off starts no release-trigger zones.
        if (noteOn && !releaseTrigger)
            noteOnGroup (group, key, event.data2);
        else if (noteOff && releaseTrigger && !sustainPedal)
            noteOnGroup (group, key, releaseVelocity (noteVelocity[key], now() - noteOnTime[key],
                                                      loadField (group.settings.releaseTriggerDecay)));
    }

    // Recorded after the walk, and only if some group was active when it began. Release-trigger
    // groups read this at the key's later note-off.
    if (noteOn && activeCount > 0)
    {
        noteVelocity[key] = event.data2;
        noteOnTime[key] = now();
    }

    if (noteOff)
    {
        const auto channelTag = static_cast<uint8_t> (event.channel() + 1);
        // The search resumes at i + 1, so one note-off looks at each voice at most once. It must
        // run with the pedal down too: it then returns no index, but marks the voices as sustained
        // and cancels pending notes on its way.
        for (int i = findVoiceForNoteOff (key, channelTag, 0); i >= 0; i = findVoiceForNoteOff (key, channelTag, i + 1))
            voices[static_cast<size_t> (i)]->release();
    }
}

void NInstrument::updateGroupSelection (const MidiEvent& event)
{
    bool keySwitched = false;
    for (auto& owned : groups)
    {
        NGroup* group = owned.get();
        const NGroupSettings& s = group->settings;
        const auto setActive = [this, group] (bool active) {
            if (active)
                applyActivate (group);
            else
                applyDeactivate (group);
        };

        if (loadField (s.groupDisabled) != 0)
        {
            applyDeactivate (group);
            continue;
        }
        switch (loadField (s.selectMode))
        {
            case NSelectMode::always:
                applyActivate (group);
                break;
            case NSelectMode::channel:
                setActive (event.channel() == loadField (s.selectChannel));
                break;
            case NSelectMode::note:
                // Any 0x90 event is a key switch, velocity 0 included.
                if (event.statusNibble() == 0x90 && event.data1 == loadField (s.selectNote))
                {
                    if (!keySwitched)
                        applyDeactivateAll();
                    keySwitched = true;
                    applyActivate (group);
                }
                break;
            case NSelectMode::controller:
            {
                const int32_t number = loadField (s.selectController);
                setActive (isWithin (number, 0, 127)
                           && isWithin (controllerValues[number], loadField (s.selectValueLow), loadField (s.selectValueHigh)));
                break;
            }
            case NSelectMode::program:
                setActive (program == loadField (s.selectProgram));
                break;
            case NSelectMode::manual:
            default:
                // "Manual" groups are switched by the editor only, as are groups of codes
                // past the six.
                break;
        }
    }
}

void NInstrument::noteOnGroup (NGroup& group, uint8_t key, uint8_t velocity)
{
    const uint8_t channelTag = channelTagOf (group.settings);
    if (loadField (group.settings.layerMode) == NLayerMode::stack)
    {
        while (NZone* zone = nextStackedZone (group, key, velocity))
            startZone (*zone, key, velocity, channelTag);
    }
    else if (NZone* zone = pickZone (group, key, velocity))
    {
        startZone (*zone, key, velocity, channelTag);
    }

    if (loadField (settings.modSource) == NModSource::velocity)
        storeField (settings.lfoDepth, velocityCurveRow (loadField (settings.velocityCurve))[velocity]);
}

NZone* NInstrument::pickZone (NGroup& group, int key, int velocity)
{
    if (!coversNote (group.settings, key, velocity))
        return nullptr;
    const auto cell = group.zoneCell (key, velocity);
    const int count = static_cast<int> (cell.size());
    if (count == 0)
        return nullptr;

    const int32_t mode = loadField (group.settings.layerMode);
    int index = 0;
    switch (mode)
    {
        case NLayerMode::roundRobin:
            index = wrapIndex (int64_t { group.lastPick } + 1, count);
            break;
        case NLayerMode::randomRobin:
            index = wrapIndex (nextRandom(), count);
            if (count > 1 && index == group.lastPick)
                index = (index + 1) % count;
            break;
        case NLayerMode::totalRandom:
        default:
            // Any other stored code (4, -1, ...) picks as "Total Random" does, as files
            // holding one have always played.
            index = wrapIndex (nextRandom(), count);
            break;
    }
    group.lastPick = index;
    return cell[static_cast<size_t> (index)];
}

// Hands out one zone per call, with the position kept in the group. A cell of 3 zones gives
// cursors 0, 1 and 2, and the fourth call rewinds to 0 and returns null.
NZone* NInstrument::nextStackedZone (NGroup& group, int key, int velocity)
{
    if (coversNote (group.settings, key, velocity))
    {
        const auto cell = group.zoneCell (key, velocity);
        if (group.stackCursor >= 0 && group.stackCursor < static_cast<int> (cell.size()))
            return cell[static_cast<size_t> (group.stackCursor++)];
    }
    group.stackCursor = 0;
    return nullptr;
}

void NInstrument::startZone (NZone& zone, uint8_t key, uint8_t velocity, uint8_t channelTag)
{
    // Must precede the start: the new voice carries the same exclusive group and would be killed
    // by its own choke.
    chokeExclusiveGroup (loadField (zone.settings.exclusiveGroup));
    NVoice* voice = allocateVoice();
    // Happens only when there are no voices at all; lastNote then keeps its value.
    if (voice == nullptr)
        return;
    // allocateVoice ranks voices by this time when it looks for the oldest.
    voice->setStartTime (now());
    voice->start (&zone, key, velocity, channelTag);
    lastNote = key;
}

void NInstrument::chokeExclusiveGroup (int32_t exclusiveGroup)
{
    if (exclusiveGroup == 0)
        return;
    for (auto& voice : voices)
    {
        const NZone* zone = voice->zone();
        if (voice->isActive() && zone != nullptr && loadField (zone->settings.exclusiveGroup) == exclusiveGroup)
            voice->kill();
    }
}

NVoice* NInstrument::allocateVoice()
{
    const int32_t mode = loadField (settings.voiceMode);
    if (mode == NVoiceMode::mono && !isBusy())
    {
        for (auto& voice : voices)
            if (voice->isActive())
                voice->kill();
    }
    else if (mode == NVoiceMode::legato)
    {
        for (auto& voice : voices)
            if (voice->isActive() && !voice->isReleasing())
                return voice.get();
    }

    // A voice already being stolen keeps the note it was stolen for, so the oldest of the
    // other sounding voices is stolen; only when every voice is being stolen does the new
    // note replace the pending note of the oldest one.
    NVoice* oldest = nullptr;
    NVoice* oldestStolen = nullptr;
    for (auto& owned : voices)
    {
        NVoice* voice = owned.get();
        if (!voice->isActive())
            return voice;
        NVoice*& candidate = voice->isStealing() ? oldestStolen : oldest;
        if (candidate == nullptr || voice->startTime() < candidate->startTime())
            candidate = voice;
    }
    if (oldest == nullptr)
        return oldestStolen;
    oldest->steal();
    stolenVoices.fetch_add (1, std::memory_order_relaxed);
    return oldest;
}

// Returns the index of the next voice the caller must release, or -1 when the rest of the list
// holds none.
int NInstrument::findVoiceForNoteOff (uint8_t key, uint8_t channelTag, int fromIndex)
{
    for (int i = std::max (fromIndex, 0); i < builtVoiceCount(); ++i)
    {
        NVoice& voice = *voices[static_cast<size_t> (i)];
        if (voice.isActive() && !voice.isReleasing())
        {
            if (!answersNoteOff (voice, key, channelTag))
                continue;
            if (!sustainPedal)
                return i;
            // The voice sounds on until executeController sees controller 64 fall below 64 and
            // releases the voices marked here.
            if (!voice.isSustained())
                voice.setSustained (true);
        }
        else if (voice.matchesPending (key, channelTag))
        {
            // A note still waiting for its voice is dropped whatever the pedal state, and the
            // search goes on because there is nothing for the caller to release.
            voice.cancelPending();
        }
    }
    return -1;
}
