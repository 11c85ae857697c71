#pragma once

#include "EngineTestSupport.h"

#include "engine/NVoice.h"
#include "instrument/NGroup.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <memory>
#include <string>
#include <vector>

// An engine with in-memory voices, no groups, a hand-driven clock and an optional list of
// random numbers, plus the few steps the note dispatch tests take: groups and empty zones
// with their records set by hand, notes executed one at a time, and the voices' state.
struct DispatchRig
{
    NInstrument engine;
    ManualClock clock;
    std::vector<int> randomNumbers { 0 };
    size_t nextRandomNumber = 0;

    explicit DispatchRig (int voiceCount = 8)
    {
        storeField (engine.settings.diskStreaming, 0);
        engine.settings.voiceCount = voiceCount;
        engine.createVoices();
        engine.clearInstrument();
        engine.setClock (clock.function());
        engine.setRandomSource ([this] { return randomNumbers[nextRandomNumber++ % randomNumbers.size()]; });
    }

    // A group of the given select mode ("Always" by default) playing every key and
    // velocity, activated when the mode is "Always" or "Manual" as a load would.
    NGroup* addGroup (const std::string& name, int32_t selectMode = NSelectMode::always, int32_t layerMode = NLayerMode::stack)
    {
        NGroup* group = engine.createGroup (name);
        group->settings.selectMode = selectMode;
        group->settings.layerMode = layerMode;
        if (selectMode == NSelectMode::always || selectMode == NSelectMode::manual)
            engine.activateGroup (group);
        return group;
    }

    // An empty zone over the keys and velocities given; it never reaches its end, and it
    // fades out over releaseMs when released.
    NZone* addZone (NGroup* group, int keyLow = 0, int keyHigh = 127, int velocityLow = 0, int velocityHigh = 127,
                    float releaseMs = 1.0f)
    {
        auto zone = std::make_unique<NZone> (engine);
        zone->settings.keyLow = keyLow;
        zone->settings.keyHigh = keyHigh;
        zone->settings.velocityLow = velocityLow;
        zone->settings.velocityHigh = velocityHigh;
        zone->settings.sampleEnd = 1u << 30;
        zone->settings.releaseTime = releaseMs;
        NZone* stored = zone.get();
        group->addZone (std::move (zone));
        return stored;
    }

    // Executes one event at the next sample; the voices then render that sample.
    void send (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2)
    {
        engine.postEvent (status, channel, data1, data2, 0);
        renderBlock (engine, 1);
    }

    void noteOn (int key, int velocity = 100, int channel = 0)
    {
        send (0x90, static_cast<uint8_t> (channel), static_cast<uint8_t> (key), static_cast<uint8_t> (velocity));
    }

    void noteOff (int key, int channel = 0)
    {
        send (0x80, static_cast<uint8_t> (channel), static_cast<uint8_t> (key), 64);
    }

    void controller (int number, int value)
    {
        send (0xB0, 0, static_cast<uint8_t> (number), static_cast<uint8_t> (value));
    }

    NVoice& voice (int index) const
    {
        return *engine.voiceAt (index);
    }

    // Voices that sound and are not releasing.
    std::vector<NVoice*> soundingVoices() const
    {
        std::vector<NVoice*> result;
        for (int i = 0; i < engine.builtVoiceCount(); ++i)
            if (voice (i).isActive() && !voice (i).isReleasing())
                result.push_back (&voice (i));
        return result;
    }

    int activeVoiceCount() const
    {
        int count = 0;
        for (int i = 0; i < engine.builtVoiceCount(); ++i)
            count += voice (i).isActive() ? 1 : 0;
        return count;
    }

    // The zones of the sounding voices, in voice order.
    std::vector<const NZone*> soundingZones() const
    {
        std::vector<const NZone*> zones;
        for (const NVoice* v : soundingVoices())
            zones.push_back (v->zone());
        return zones;
    }
};
