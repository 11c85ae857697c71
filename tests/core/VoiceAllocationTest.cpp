#include "DispatchRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
// A rig whose one "Always" group has a zone of its own for every key in keys.
struct KeyedRig : DispatchRig
{
    NGroup* group;
    // One zone per key lets a test tell from a voice's zone which note started it. Looking up a
    // key that was not given to the constructor throws in plays().
    std::map<int, const NZone*> zoneOfKey;

    KeyedRig (int voiceCount, std::initializer_list<int> keys)
        : DispatchRig (voiceCount), group (addGroup ("Keys"))
    {
        for (int key : keys)
            zoneOfKey[key] = addZone (group, key, key);
    }

    // Plays the note at the given time on the clock.
    void noteOnAt (double milliseconds, int key)
    {
        // The clock is set before the note is sent, since the voice's start time decides later
        // which one is the oldest.
        clock.milliseconds = milliseconds;
        noteOn (key);
    }

    // Whether voice i sounds the zone of key at that key.
    ::testing::AssertionResult plays (int i, int key) const
    {
        // Zone and key are both compared: a voice that legato has moved from 60 to 64 has key 64
        // but still the zone of 60, so it does not count as playing 64.
        const NVoice& v = voice (i);
        if (v.isActive() && !v.isReleasing() && v.zone() == zoneOfKey.at (key) && v.key() == key)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "voice " << i << ": active " << v.isActive() << ", releasing "
                                             << v.isReleasing() << ", key " << int (v.key()) << ", zone of key "
                                             << (v.zone() == zoneOfKey.at (key) ? "" : "not ") << key;
    }

    // Long enough for every fast fade to end.
    void renderPastTheFades()
    {
        renderBlock (engine, 200);
    }
};
}

TEST (VoiceAllocation, AllVoicesSoundingStealsTheOldestAndPlaysTheNoteAfterTheFade)
{
    KeyedRig rig (4, { 60, 61, 62, 63, 64, 65 });
    // Voices 0 to 3 start at 10, 20, 30 and 40 ms.
    for (int key : { 60, 61, 62, 63 })
        rig.noteOnAt (10.0 * (key - 59), key);
    // Voice 0 has to end completely, so that the note at 50 ms finds it free and nothing is
    // stolen.
    rig.noteOff (60);
    rig.renderPastTheFades();
    rig.noteOnAt (50.0, 64);   // the free voice 0; voice 1 (started at 20 ms) is now the oldest
    ASSERT_TRUE (rig.plays (0, 64));
    EXPECT_EQ (rig.engine.voicesStolen(), 0u);

    rig.noteOnAt (60.0, 65);
    EXPECT_EQ (rig.engine.voicesStolen(), 1u);
    EXPECT_TRUE (rig.voice (1).isReleasing());
    // The stolen voice is still fading out its old note and only remembers the new one.
    EXPECT_TRUE (rig.voice (1).matchesPending (65, 0));
    EXPECT_TRUE (rig.plays (0, 64));
    EXPECT_TRUE (rig.plays (2, 62));
    EXPECT_TRUE (rig.plays (3, 63));

    rig.renderPastTheFades();
    EXPECT_TRUE (rig.plays (1, 65));
}

// Counts above 256 once built 32 voices: 128 notes of a preset with two mono voices a
// note stole over a thousand. Held notes, 128 a channel, one voice each: an instrument
// asking for more than the engine's most plays the most, and the note beyond steals.
TEST (VoiceAllocation, MoreThan256VoicesHoldEveryNoteWithoutStealing)
{
    const struct
    {
        int voiceCount;
        int heldNotes;
        int expectedVoices;
        uint64_t expectedStolen;
    } cases[] = {
        { 512, 300, 512, 0 },
        { maximumVoiceCount, maximumVoiceCount, maximumVoiceCount, 0 },
        { maximumVoiceCount + 1, maximumVoiceCount + 1, maximumVoiceCount, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.voiceCount) + " voices, " + std::to_string (c.heldNotes) + " notes");
        DispatchRig rig (c.voiceCount);
        rig.addZone (rig.addGroup ("Everything"));
        ASSERT_EQ (rig.engine.builtVoiceCount(), c.expectedVoices);
        for (int note = 0; note < c.heldNotes; ++note)
            rig.noteOn (note % 128, 100, note / 128);
        EXPECT_EQ (rig.engine.voicesStolen(), c.expectedStolen);
        EXPECT_EQ (rig.activeVoiceCount(), std::min (c.heldNotes, c.expectedVoices));
    }
}

TEST (VoiceAllocation, NoteOffForThePendingNoteCancelsIt)
{
    KeyedRig rig (2, { 60, 61, 62 });
    rig.noteOnAt (1.0, 60);
    rig.noteOnAt (2.0, 61);
    rig.noteOnAt (3.0, 62);
    // Both voices are taken, so note 62 waits in voice 0, the older one.
    ASSERT_TRUE (rig.voice (0).matchesPending (62, 0));

    rig.noteOff (62);
    EXPECT_FALSE (rig.voice (0).matchesPending (62, 0));
    // With its pending note cancelled, voice 0 falls silent after the fade instead of starting 62.
    rig.renderPastTheFades();
    EXPECT_FALSE (rig.voice (0).isActive());
    EXPECT_TRUE (rig.plays (1, 61));
}

TEST (VoiceAllocation, StealingAVoiceAlreadyBeingStolenStealsTheNextOldest)
{
    // A chord within one millisecond: every voice has the same start time, so the voice
    // just stolen (the lowest index) is still the oldest.
    KeyedRig rig (3, { 60, 61, 62, 63, 64 });
    // Notes 60 to 62 fill the voices, 63 steals voice 0, and 64 has to pass over it and steal
    // voice 1.
    for (int key : { 60, 61, 62, 63, 64 })
        rig.noteOnAt (5.0, key);

    // The pending note keeps voice 0; the next note fades the next-oldest voice out.
    EXPECT_TRUE (rig.voice (0).matchesPending (63, 0));
    EXPECT_TRUE (rig.voice (1).matchesPending (64, 0));
    EXPECT_TRUE (rig.plays (2, 62));

    rig.renderPastTheFades();
    EXPECT_TRUE (rig.plays (0, 63));
    EXPECT_TRUE (rig.plays (1, 64));
    EXPECT_TRUE (rig.plays (2, 62));
}

TEST (VoiceAllocation, WhenEveryVoiceIsBeingStolenTheNewNoteReplacesThePendingNoteOfTheOldest)
{
    KeyedRig rig (2, { 60, 61, 62, 63, 64 });
    // The voices start at 0 and 1 ms. Note 62 waits in voice 0 and 63 in voice 1; 64 then finds no
    // voice left to steal and takes the place of 62, which is never heard.
    for (int key : { 60, 61, 62, 63, 64 })
        rig.noteOnAt (key - 60.0, key);

    EXPECT_TRUE (rig.voice (0).matchesPending (64, 0));
    EXPECT_FALSE (rig.voice (0).matchesPending (62, 0));
    EXPECT_TRUE (rig.voice (1).matchesPending (63, 0));

    rig.renderPastTheFades();
    EXPECT_TRUE (rig.plays (0, 64));
    EXPECT_TRUE (rig.plays (1, 63));
}

TEST (VoiceAllocation, VoiceModes)
{
    struct ModeCase
    {
        const char* name;
        int32_t voiceMode;
        bool releaseFirstNote;
        bool firstVoiceReleasing;
        int firstVoiceKey;
        bool secondVoicePlays;
    };
    const ModeCase cases[] = {
        { "PolyPlaysBoth", NVoiceMode::poly, false, false, 60, true },
        { "MonoKillsWhatSounds", NVoiceMode::mono, false, true, 60, true },
        { "LegatoMovesTheSoundingVoiceToTheNewKey", NVoiceMode::legato, false, false, 64, false },
        { "LegatoAfterTheReleaseStartsAnotherVoice", NVoiceMode::legato, true, true, 60, true },
    };
    for (const auto& c : cases)
    {
        KeyedRig rig (4, { 60, 64 });
        rig.engine.settings.voiceMode = c.voiceMode;
        rig.engine.settings.glideTime = 0.0f;
        rig.noteOn (60);
        if (c.releaseFirstNote)
            rig.noteOff (60);
        rig.noteOn (64);

        const NVoice& first = rig.voice (0);
        EXPECT_TRUE (first.isActive()) << c.name;
        EXPECT_EQ (first.zone(), rig.zoneOfKey[60]) << c.name;   // a legato transition keeps the zone
        EXPECT_EQ (first.isReleasing(), c.firstVoiceReleasing) << c.name;
        EXPECT_EQ (first.key(), c.firstVoiceKey) << c.name;
        EXPECT_EQ (static_cast<bool> (rig.plays (1, 64)), c.secondVoicePlays) << c.name;
        EXPECT_EQ (rig.activeVoiceCount(), c.secondVoicePlays ? 2 : 1) << c.name;
    }
}

TEST (VoiceAllocation, LegatoNoteOffForTheNewKeyReleasesTheVoice)
{
    KeyedRig rig (4, { 60, 64 });
    rig.engine.settings.voiceMode = NVoiceMode::legato;
    rig.noteOn (60);
    rig.noteOn (64);
    rig.noteOff (60);
    EXPECT_FALSE (rig.voice (0).isReleasing());
    rig.noteOff (64);
    EXPECT_TRUE (rig.voice (0).isReleasing());
}

TEST (NoteOff, BothFormsReleaseEveryLayerOfTheKeyOnly)
{
    // A note-on with velocity 0 is a note-off in MIDI.
    const std::pair<uint8_t, uint8_t> noteOffs[] = { { 0x80, 64 }, { 0x80, 0 }, { 0x90, 0 } };
    for (const auto& [status, velocity] : noteOffs)
    {
        DispatchRig rig;
        rig.addZone (rig.addGroup ("One"));
        NGroup* two = rig.addGroup ("Two");
        rig.addZone (two);
        rig.addZone (two);
        rig.noteOn (60);
        rig.noteOn (62);
        rig.send (status, 0, 60, velocity);

        // Each note starts three layers, one from the first group and two from the second: voices
        // 0 to 2 play key 60, and 3 to 5 play key 62, which must sound on.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (rig.voice (i).isReleasing()) << int (status) << " voice " << i;
        for (int i = 3; i < 6; ++i)
            EXPECT_FALSE (rig.voice (i).isReleasing()) << int (status) << " voice " << i;
    }
}

TEST (NoteOff, SustainPedalHoldsReleasedVoicesUntilItGoesUp)
{
    KeyedRig rig (8, { 60, 62, 64, 65 });
    // This note takes voice 0, so keys 60, 62 and 64 get voices 1 to 3.
    rig.noteOn (65);
    rig.noteOff (65);            // before the pedal: released at once
    rig.controller (64, 127);
    rig.noteOn (60);
    rig.noteOn (62);
    rig.noteOn (64);
    rig.noteOff (60);
    rig.noteOff (62);
    rig.noteOff (62);            // a second note-off changes nothing

    // Voice 0 may be releasing or already ended; the later pedal must not hold it.
    EXPECT_FALSE (rig.voice (0).isActive() && !rig.voice (0).isReleasing());
    for (int i : { 1, 2, 3 })
        EXPECT_FALSE (rig.voice (i).isReleasing()) << i;
    EXPECT_TRUE (rig.voice (1).isSustained());
    EXPECT_TRUE (rig.voice (2).isSustained());
    // Its key is still down, so the pedal has nothing to hold yet.
    EXPECT_FALSE (rig.voice (3).isSustained());

    rig.controller (64, 0);
    EXPECT_TRUE (rig.voice (1).isReleasing());
    EXPECT_TRUE (rig.voice (2).isReleasing());
    EXPECT_TRUE (rig.plays (3, 64));   // still held by its key
}
