#include "DispatchRig.h"

#include "engine/NTables.h"
#include "instrument/NSettingsField.h"

#include <gtest/gtest.h>

namespace
{
// Index of a zone within its group.
int indexOf (const NGroup& group, const NZone* zone)
{
    for (int i = 0; i < group.zoneCount(); ++i)
        if (group.zoneAt (i) == zone)
            return i;
    return -1;
}

// The zone indices a sequence of notes on a group picks, one new voice per note.
std::vector<int> picksOf (DispatchRig& rig, const NGroup& group, const std::vector<int>& keys)
{
    std::vector<int> picks;
    for (int key : keys)
    {
        const int before = rig.activeVoiceCount();
        rig.noteOn (key);
        if (rig.activeVoiceCount() != before + 1)
            return picks;
        picks.push_back (indexOf (group, rig.voice (before).zone()));
    }
    return picks;
}
}

TEST (NoteDispatch, StackStartsEveryZoneOfTheCellOnItsOwnVoice)
{
    DispatchRig rig;
    NGroup* group = rig.addGroup ("Stack", NSelectMode::always, NLayerMode::stack);
    const NZone* everywhere = rig.addZone (group);
    const NZone* onlySixty = rig.addZone (group, 60, 60);
    rig.addZone (group, 61, 127);
    rig.addZone (group, 0, 127, 0, 50);

    rig.noteOn (60, 100);
    EXPECT_EQ (rig.soundingZones(), (std::vector<const NZone*> { everywhere, onlySixty }));
    // The cursor starts again for the next note.
    rig.noteOn (60, 100);
    EXPECT_EQ (rig.soundingZones(), (std::vector<const NZone*> { everywhere, onlySixty, everywhere, onlySixty }));
    EXPECT_EQ (group->stackCursor, 0);
}

TEST (NoteDispatch, GroupRangesGateEveryLayerMode)
{
    struct RangeCase
    {
        int key;
        int velocity;
        bool plays;
    };
    const RangeCase cases[] = {
        { 60, 100, true }, { 36, 10, true }, { 96, 120, true },       // inside, edges inclusive
        { 35, 100, false }, { 97, 100, false },                        // key outside
        { 60, 9, false }, { 60, 121, false },                          // velocity outside
    };
    for (int32_t mode : { NLayerMode::stack, NLayerMode::roundRobin, NLayerMode::randomRobin, NLayerMode::totalRandom })
        for (const auto& c : cases)
        {
            DispatchRig rig;
            NGroup* group = rig.addGroup ("Ranged", NSelectMode::always, mode);
            group->settings.keyLow = 36;
            group->settings.keyHigh = 96;
            group->settings.velocityLow = 10;
            group->settings.velocityHigh = 120;
            rig.addZone (group);
            rig.noteOn (c.key, c.velocity);
            EXPECT_EQ (rig.activeVoiceCount(), c.plays ? 1 : 0) << "mode " << mode << " key " << c.key << " velocity " << c.velocity;
        }
}

TEST (NoteDispatch, EmptyCellStartsNothing)
{
    for (int32_t mode : { NLayerMode::stack, NLayerMode::roundRobin, NLayerMode::randomRobin, NLayerMode::totalRandom })
    {
        DispatchRig rig;
        rig.addZone (rig.addGroup ("Upper", NSelectMode::always, mode), 72, 127);
        rig.noteOn (60);
        EXPECT_EQ (rig.activeVoiceCount(), 0) << "mode " << mode;
    }
}

TEST (NoteDispatch, RoundRobinAdvancesOneStepPerNoteAcrossTheWholeGroup)
{
    DispatchRig rig;
    NGroup* group = rig.addGroup ("Round", NSelectMode::always, NLayerMode::roundRobin);
    rig.addZone (group);
    rig.addZone (group);
    rig.addZone (group);
    rig.addZone (group, 100, 100);   // key 100 has four zones, the others three

    EXPECT_EQ (picksOf (rig, *group, { 60, 61, 72, 30 }), (std::vector<int> { 1, 2, 0, 1 }));
    EXPECT_EQ (picksOf (rig, *group, { 100, 100, 60 }), (std::vector<int> { 2, 3, 1 }));
}

TEST (NoteDispatch, RandomPicksFollowTheRandomSource)
{
    struct PickCase
    {
        const char* name;
        int32_t layerMode;
        int zones;
        std::vector<int> randomNumbers;
        std::vector<int> expectedPicks;
    };
    const PickCase cases[] = {
        { "RandomRobinNeverRepeatsWithTwoZones", NLayerMode::randomRobin, 2, { 0 }, { 1, 0, 1, 0, 1, 0 } },
        { "RandomRobinNeverRepeatsWithThreeZones", NLayerMode::randomRobin, 3, { 3, 3, 0, 5, 5, 2, 2 }, { 1, 0, 1, 2, 0, 2, 0 } },
        { "RandomRobinWithOneZonePlaysItEveryTime", NLayerMode::randomRobin, 1, { 7 }, { 0, 0, 0 } },
        { "TotalRandomMayRepeat", NLayerMode::totalRandom, 2, { 0 }, { 0, 0, 0 } },
        { "TotalRandomTakesTheNumberModuloTheZones", NLayerMode::totalRandom, 3, { 4, 8, 6 }, { 1, 2, 0 } },
        { "HigherLayerModesPickLikeTotalRandom", 7, 2, { 0 }, { 0, 0 } },
        { "LayerModeFourPicksLikeTotalRandom", 4, 3, { 4, 8, 6 }, { 1, 2, 0 } },
        { "NegativeLayerModesPickLikeTotalRandom", -1, 2, { 0 }, { 0, 0 } },
        { "NegativeRandomNumbersStayInTheCell", NLayerMode::totalRandom, 3, { -1, -5 }, { 2, 1 } },
    };
    for (const auto& c : cases)
    {
        DispatchRig rig (16);
        rig.randomNumbers = c.randomNumbers;
        NGroup* group = rig.addGroup ("Random", NSelectMode::always, c.layerMode);
        for (int i = 0; i < c.zones; ++i)
            rig.addZone (group);
        std::vector<int> keys (c.expectedPicks.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = 40 + static_cast<int> (i);
        EXPECT_EQ (picksOf (rig, *group, keys), c.expectedPicks) << c.name;
    }
}

TEST (NoteDispatch, VelocitySetsTheLfoDepthWhenItIsTheModSource)
{
    struct DepthCase
    {
        int32_t modSource;
        int32_t velocityCurve;
        bool groupActive;
        float expectedDepth;
    };
    const DepthCase cases[] = {
        { NModSource::velocity, NVelocityCurve::normal, true, VelocityCurves[NVelocityCurve::normal][64] },
        { NModSource::velocity, NVelocityCurve::weak, true, VelocityCurves[NVelocityCurve::weak][64] },
        { NModSource::velocity, NVelocityCurve::strong, true, VelocityCurves[NVelocityCurve::strong][64] },
        { NModSource::velocity, 9, true, VelocityCurves[NVelocityCurve::weak][64] },
        { NModSource::modWheel, NVelocityCurve::strong, true, -1.0f },   // notes leave the depth alone
        { NModSource::velocity, NVelocityCurve::strong, false, -1.0f },  // no active group
    };
    for (const auto& c : cases)
    {
        DispatchRig rig;
        // A group without zones: the depth follows the velocity even when nothing plays.
        rig.addGroup ("Empty", c.groupActive ? NSelectMode::always : NSelectMode::manual);
        if (!c.groupActive)
            rig.engine.deactivateAllGroups();
        rig.engine.settings.modSource = c.modSource;
        rig.engine.settings.velocityCurve = c.velocityCurve;
        rig.engine.settings.lfoDepth = -1.0f;
        rig.noteOn (60, 64);
        EXPECT_FLOAT_EQ (rig.engine.settings.lfoDepth, c.expectedDepth) << c.modSource << " " << c.velocityCurve << " " << c.groupActive;
    }
}

namespace
{
struct ReleaseTriggerCase
{
    const char* name;
    float decayMs;
    int struckVelocity;   // 0: no note-on before the note-off
    double heldMs;
    bool pedalDown;
    int zoneVelocityLow;
    int expectedVelocity;   // -1: the trigger does not fire
    int expectedVoices;
};

void PrintTo (const ReleaseTriggerCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReleaseTriggerCase releaseTriggerCases[] = {
    { "HeldAQuarterOfTheDecayLosesAQuarter", 1000.0f, 100, 250.0, false, 0, 75, 1 },
    { "VelocityIsTruncated", 1000.0f, 99, 333.0, false, 0, 66, 1 },
    { "ReleasedAtOnceKeepsTheVelocity", 1000.0f, 100, 0.0, false, 0, 100, 1 },
    { "HeldForTheWholeDecayFiresAtZero", 1000.0f, 100, 1000.0, false, 0, 0, 1 },
    { "HeldLongerFiresAtZero", 1000.0f, 100, 5000.0, false, 0, 0, 1 },
    { "ZeroVelocityMissesZonesAboveIt", 1000.0f, 100, 1000.0, false, 1, 0, 0 },
    { "NoDecayKeepsTheVelocity", 0.0f, 100, 250.0, false, 0, 100, 1 },
    { "NegativeDecayKeepsTheVelocity", -5.0f, 90, 250.0, false, 0, 90, 1 },
    { "WithoutANoteOnTheVelocityIsFull", 0.0f, 0, 250.0, false, 0, 127, 1 },
    { "PedalDownFiresNothing", 1000.0f, 100, 250.0, true, 0, -1, 0 },
};

class ReleaseTrigger : public ::testing::TestWithParam<ReleaseTriggerCase>
{
};
}

// The velocity a release trigger fires with is read back through the LFO depth: with the
// velocity as mod source and the "Strong" curve the depth is velocity / 127.
TEST_P (ReleaseTrigger, FiresWithTheDecayedVelocity)
{
    const auto& c = GetParam();
    DispatchRig rig;
    NGroup* group = rig.addGroup ("Release");
    group->settings.releaseTrigger = 1;
    group->settings.releaseTriggerDecay = c.decayMs;
    rig.addZone (group, 0, 127, c.zoneVelocityLow, 127);
    rig.engine.settings.modSource = NModSource::velocity;
    rig.engine.settings.velocityCurve = NVelocityCurve::strong;

    rig.clock.milliseconds = 10000.0;
    if (c.struckVelocity > 0)
        rig.noteOn (60, c.struckVelocity);
    EXPECT_EQ (rig.activeVoiceCount(), 0) << "release triggers ignore note-ons";
    rig.clock.milliseconds = 10000.0 + c.heldMs;
    if (c.pedalDown)
        rig.controller (64, 127);
    rig.engine.settings.lfoDepth = -1.0f;
    rig.noteOff (60);

    EXPECT_FLOAT_EQ (rig.engine.settings.lfoDepth, c.expectedVelocity < 0 ? -1.0f : c.expectedVelocity / 127.0f);
    EXPECT_EQ (rig.activeVoiceCount(), c.expectedVoices);

    // Lifting the pedal later does not fire what the pedal held back.
    rig.controller (64, 0);
    EXPECT_EQ (rig.activeVoiceCount(), c.expectedVoices);
}

INSTANTIATE_TEST_SUITE_P (Table, ReleaseTrigger, ::testing::ValuesIn (releaseTriggerCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ReleaseTriggerVoices, IgnoreNoteOffs)
{
    DispatchRig rig;
    const NZone* held = rig.addZone (rig.addGroup ("Held"));
    NGroup* release = rig.addGroup ("Release");
    release->settings.releaseTrigger = 1;
    const NZone* releaseZone = rig.addZone (release);

    rig.noteOn (60);
    rig.noteOff (60);
    ASSERT_EQ (rig.soundingZones(), (std::vector<const NZone*> { releaseZone }));
    EXPECT_TRUE (rig.voice (0).isReleasing());
    EXPECT_EQ (rig.voice (0).zone(), held);

    // A second note-off fires the trigger again and leaves the first release voice sounding.
    rig.noteOff (60);
    EXPECT_EQ (rig.soundingZones(), (std::vector<const NZone*> { releaseZone, releaseZone }));
}

TEST (ReleaseTriggerVoices, NoteVelocityIsRecordedOnlyWhileAGroupIsActive)
{
    DispatchRig rig;
    NGroup* release = rig.addGroup ("Release", NSelectMode::program);
    release->settings.selectProgram = 5;
    release->settings.releaseTrigger = 1;
    rig.addZone (release);
    rig.engine.settings.modSource = NModSource::velocity;
    rig.engine.settings.velocityCurve = NVelocityCurve::strong;

    rig.noteOn (60, 40);                  // no group active: nothing recorded
    rig.send (0xC0, 0, 5, 0);             // the release group is active from the next event on
    rig.noteOff (60);

    EXPECT_FLOAT_EQ (rig.engine.settings.lfoDepth, 1.0f);   // fired at the initial 127, not 40
    EXPECT_EQ (rig.activeVoiceCount(), 1);
}

TEST (NoteDispatch, ExclusiveGroupChokesItselfAndReleasingVoices)
{
    DispatchRig rig;
    NGroup* group = rig.addGroup ("Kit");
    const auto addExclusive = [&] (int key, int32_t exclusiveGroup) {
        NZone* zone = rig.addZone (group, key, key, 0, 127, 500.0f);
        zone->settings.exclusiveGroup = exclusiveGroup;
        return zone;
    };
    addExclusive (60, 1);   // closed hi-hat
    addExclusive (62, 1);   // open hi-hat
    addExclusive (64, 2);
    addExclusive (65, 0);

    for (int key : { 60, 64, 65, 65 })
        rig.noteOn (key);
    rig.noteOff (60);       // releasing over 500 ms
    rig.noteOn (62);        // chokes the releasing 60
    rig.noteOn (62);        // chokes the first 62
    renderBlock (rig.engine, 200);

    std::vector<int> activeKeys;
    for (int i = 0; i < rig.engine.builtVoiceCount(); ++i)
        if (rig.voice (i).isActive())
            activeKeys.push_back (rig.voice (i).key());
    EXPECT_EQ (activeKeys, (std::vector<int> { 64, 65, 65, 62 }));
}

TEST (NoteDispatch, OnlyOneShotZonesIgnoreNoteOff)
{
    const std::pair<int32_t, bool> cases[] = { { NLoopMode::noLoop, true }, { NLoopMode::oneShot, false }, { NLoopMode::forwardLoop, true } };
    for (const auto& [loopMode, released] : cases)
    {
        DispatchRig rig;
        NZone* zone = rig.addZone (rig.addGroup ("Shots"));
        zone->settings.loopMode = loopMode;
        zone->settings.loopEnd = 1000;
        rig.noteOn (60);
        rig.noteOff (60);
        ASSERT_TRUE (rig.voice (0).isActive()) << "loop mode " << loopMode;
        EXPECT_EQ (rig.voice (0).isReleasing(), released) << "loop mode " << loopMode;
    }
}
