/*
 * Pins down the state of an engine that has read no file: its defaults, what a reset or a clear
 * changes and what it leaves, how groups are created and activated, and where random numbers come
 * from. The group tests share one fixture, in which a strict mock delegate counts the
 * notifications. Activation lives in two places, the engine's ordered list and the active flag in
 * each group's settings, and the tests check that both move together. The random tests compare the
 * engine with the C library's generator, which is state shared by the whole process, so they seed
 * it themselves before relying on it.
 */
#include "EngineTestSupport.h"

#include "engine/NDSVoice.h"
#include "instrument/NDefaultLayout.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

using ::testing::StrictMock;

namespace
{
// The count is in bytes; callers pass sizeof of the array field itself, which would give the size
// of a pointer if the field ever became one. A count of 0 gives true.
bool allZero (const uint8_t* bytes, size_t count)
{
    return std::all_of (bytes, bytes + count, [] (uint8_t b) { return b == 0; });
}
}

TEST (FreshEngine, PlaysOneEmptyActiveDefaultGroup)
{
    NInstrument engine;
    ASSERT_EQ (engine.groupCount(), 1);
    NGroup* group = engine.groupAt (0);
    EXPECT_EQ (group->name, "Default Group");
    EXPECT_EQ (engine.currentGroup(), group);
    EXPECT_EQ (engine.currentGroupIndex(), 0);
    EXPECT_TRUE (engine.isGroupActive (group));
    EXPECT_EQ (engine.activeGroupList(), std::vector<NGroup*> { group });
    EXPECT_EQ (group->zoneCount(), 0);

    const NGroupSettings& s = group->settings;
    EXPECT_EQ (s.keyLow, 0);
    EXPECT_EQ (s.keyHigh, 127);
    EXPECT_EQ (s.velocityLow, 0);
    EXPECT_EQ (s.velocityHigh, 127);
    EXPECT_EQ (s.selectMode, NSelectMode::always);
    EXPECT_EQ (s.selectController, 1);
    EXPECT_EQ (s.layerMode, NLayerMode::stack);
    EXPECT_EQ (s.attackScale, 1.0f);
    EXPECT_EQ (s.decayScale, 1.0f);
    EXPECT_EQ (s.sustainScale, 1.0f);
    EXPECT_EQ (s.releaseScale, 1.0f);
    EXPECT_EQ (s.groupVolume, 0.0f);
    EXPECT_EQ (s.outputPair, 0);
    // The default group starts active, unlike one made by createGroup, whose flag starts at 0.
    EXPECT_EQ (s.active, 1);
    EXPECT_TRUE (allZero (s.reserved96, sizeof s.reserved96));
    EXPECT_EQ (group->lastPick, 0);
    EXPECT_EQ (group->stackCursor, 0);
}

TEST (FreshEngine, HoldsTheDefaultSettings)
{
    NInstrument engine;
    const NInstrumentSettings& s = engine.settings;
    EXPECT_EQ (s.streamBufferFrames, 44100);
    EXPECT_EQ (s.requestedStreamBufferFrames, 44100);
    EXPECT_EQ (s.sixteenBitSamples, 1);
    EXPECT_EQ (s.requestedSixteenBitSamples, 1);
    EXPECT_EQ (s.diskStreaming, 1);
    EXPECT_EQ (s.requestedDiskStreaming, 1);
    EXPECT_EQ (s.voiceCount, 32);
    EXPECT_EQ (s.requestedVoiceCount, 32);
    EXPECT_EQ (s.interpolation, NInterpolationMode::high);
    EXPECT_EQ (s.velocityCurve, NVelocityCurve::normal);
    EXPECT_EQ (s.voiceMode, NVoiceMode::poly);
    EXPECT_EQ (s.glideTime, 0.0f);
    EXPECT_EQ (s.volume, 0.0f);
    EXPECT_EQ (s.pan, 0.0f);
    EXPECT_EQ (s.lfoShape, NLfoShape::triangle);
    EXPECT_EQ (s.lfoTarget, NLfoTarget::pitch);
    EXPECT_EQ (s.modSource, NModSource::modWheel);
    EXPECT_EQ (s.lfoRate, 3.0f);
    EXPECT_EQ (s.lfoDepth, 0.0f);
    EXPECT_EQ (s.reverbAmount, 0.0f);
    EXPECT_EQ (s.velocityRangeLow, -48);
    EXPECT_EQ (s.velocityRangeHigh, 0);
    EXPECT_EQ (s.filterType, NFilterType::none);
    EXPECT_EQ (s.filterCutoff, 0.0f);
    EXPECT_EQ (s.instrumentColour, 0u);
    EXPECT_EQ (s.clipOutput, 1);
    EXPECT_TRUE (allZero (s.reserved88, sizeof s.reserved88));
    EXPECT_TRUE (allZero (s.reserved108, sizeof s.reserved108));

    EXPECT_EQ (engine.name, "Untitled");
    EXPECT_EQ (engine.vendor, "Nelvarosoft");
    EXPECT_EQ (engine.description, "");
    EXPECT_TRUE (engine.panelImage.empty());
    EXPECT_EQ (engine.layoutXml, defaultLayoutXml);
    EXPECT_EQ (engine.engineVersion(), 284);
}

TEST (FreshEngine, RuntimeStateStartsAtRest)
{
    NInstrument engine;
    EXPECT_FALSE (engine.isBusy());
    EXPECT_EQ (engine.getSampleRate(), 44100.0f);
    EXPECT_EQ (engine.getPitchBendRange(), 2);
    EXPECT_EQ (engine.getPitchBend(), 0.0f);
    // No bend is a ratio of 1, and the default volume and pan of 0 come out as gains of exactly 1,
    // on both sides for the pan.
    EXPECT_EQ (engine.getPitchBendRatio(), 1.0f);
    EXPECT_EQ (engine.getGainTarget(), 1.0f);
    EXPECT_EQ (engine.getPanLeftGain(), 1.0f);
    EXPECT_EQ (engine.getPanRightGain(), 1.0f);
    EXPECT_FALSE (engine.isSustainPedalDown());
    EXPECT_EQ (engine.getProgram(), 0);
    for (int controller = 0; controller < 128; ++controller)
        EXPECT_EQ (engine.controllerValue (controller), 0) << "controller " << controller;

    ASSERT_EQ (engine.builtVoiceCount(), 32);
    for (int i = 0; i < 32; ++i)
    {
        // The cast gives null for a voice of another type as well as for a missing one, so this
        // checks the type that the engine builds.
        EXPECT_NE (dynamic_cast<NDSVoice*> (engine.voiceAt (i)), nullptr);
        EXPECT_FALSE (engine.voiceAt (i)->isActive());
    }
}

TEST (ResetSettings, LeavesSizingVoiceModeGlideFilterAndColourAlone)
{
    NInstrument engine;
    // This is a reference into the engine, so the checks after the reset read the live settings
    // and not a copy. The values set from the buffer size down to the colour must survive; those
    // from the volume on must go back to their defaults.
    NInstrumentSettings& s = engine.settings;
    s.streamBufferFrames = 1000;
    s.requestedVoiceCount = 7;
    s.voiceMode = NVoiceMode::legato;
    s.glideTime = 50.0f;
    s.filterType = NFilterType::lowPass;
    s.filterCutoff = 0.5f;
    s.instrumentColour = 0xff336699u;
    s.volume = -12.0f;
    s.lfoTarget = NLfoTarget::pan;
    s.velocityRangeLow = -20;
    s.clipOutput = 0;
    engine.name = "Piano";
    engine.layoutXml = "<player/>";
    engine.panelImage = { 1, 2, 3 };

    engine.resetSettings();

    EXPECT_EQ (s.streamBufferFrames, 1000);
    EXPECT_EQ (s.requestedVoiceCount, 7);
    EXPECT_EQ (s.voiceMode, NVoiceMode::legato);
    EXPECT_EQ (s.glideTime, 50.0f);
    EXPECT_EQ (s.filterType, NFilterType::lowPass);
    EXPECT_EQ (s.filterCutoff, 0.5f);
    EXPECT_EQ (s.instrumentColour, 0xff336699u);
    EXPECT_EQ (s.volume, 0.0f);
    EXPECT_EQ (s.lfoTarget, NLfoTarget::pitch);
    EXPECT_EQ (s.velocityRangeLow, -48);
    EXPECT_EQ (s.clipOutput, 1);
    EXPECT_EQ (engine.name, "Untitled");
    EXPECT_EQ (engine.layoutXml, defaultLayoutXml);
    EXPECT_TRUE (engine.panelImage.empty());
}

TEST (ClearInstrument, RemovesGroupsImageAndDescriptionOnly)
{
    NInstrument engine;
    // The group owns a zone here, so the clear has to remove a group with content and not just an
    // empty one.
    engine.groupAt (0)->addZone (std::make_unique<NZone> (engine));
    engine.name = "Piano";
    engine.description = "A grand";
    engine.panelImage = { 1, 2, 3 };
    engine.settings.volume = -6.0f;

    engine.clearInstrument();

    // A cleared engine has no group at all, not even the default one of a fresh engine, so code
    // that runs after a clear must cope with a null current group and an index of -1.
    EXPECT_EQ (engine.groupCount(), 0);
    EXPECT_EQ (engine.currentGroupIndex(), -1);
    EXPECT_EQ (engine.currentGroup(), nullptr);
    EXPECT_TRUE (engine.activeGroupList().empty());
    EXPECT_EQ (engine.description, "");
    EXPECT_TRUE (engine.panelImage.empty());
    EXPECT_EQ (engine.name, "Piano");
    EXPECT_EQ (engine.layoutXml, defaultLayoutXml);
    EXPECT_EQ (engine.settings.volume, -6.0f);
}

TEST (CreateGroup, AppendsAnInactiveCurrentGroupNamesMayRepeat)
{
    NInstrument engine;
    // The default group holds index 0, so these two get 1 and 2. Being created makes a group
    // current but not active.
    NGroup* first = engine.createGroup ("Legato");
    NGroup* second = engine.createGroup ("Legato");

    EXPECT_EQ (engine.groupCount(), 3);
    EXPECT_EQ (engine.groupAt (1), first);
    EXPECT_EQ (engine.groupAt (2), second);
    // An index past the end or below zero gives null, so callers can probe without checking the
    // count first.
    EXPECT_EQ (engine.groupAt (3), nullptr);
    EXPECT_EQ (engine.groupAt (-1), nullptr);
    EXPECT_EQ (second->name, first->name);
    EXPECT_EQ (engine.currentGroupIndex(), 2);
    EXPECT_FALSE (engine.isGroupActive (first));
    EXPECT_FALSE (engine.isGroupActive (second));
    EXPECT_EQ (second->settings.active, 0);
}

class ActiveGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The groups are made before the delegate is attached, so the strict mock, which fails a
        // test on a call it wasn't told to expect, sees only what the test itself does.
        b = engine.createGroup ("B");
        c = engine.createGroup ("C");
        engine.setDelegate (&delegate);
    }
    // The delegate is declared after the engine and so is destroyed before it; detaching it here
    // keeps the engine from holding a pointer to a dead mock.
    void TearDown() override { engine.setDelegate (nullptr); }

    NInstrument engine;
    StrictMock<MockDelegate> delegate;
    // The initialiser calls into the engine, so the engine must stay declared above it.
    NGroup* a = engine.groupAt (0);
    NGroup* b = nullptr;
    NGroup* c = nullptr;
};

TEST_F (ActiveGroups, ActivateAppendsOnceAndTellsTheDelegate)
{
    // Only the first activations of c and b count. Activating c again, the default group that is
    // already active, or null changes nothing and tells nobody. The list follows the order of
    // activation, hence a, c, b.
    EXPECT_CALL (delegate, groupsChanged()).Times (2);
    engine.activateGroup (c);
    engine.activateGroup (b);
    engine.activateGroup (c);
    engine.activateGroup (a);
    engine.activateGroup (nullptr);

    EXPECT_EQ (engine.activeGroupList(), (std::vector<NGroup*> { a, c, b }));
    EXPECT_EQ (b->settings.active, 1);
    EXPECT_EQ (c->settings.active, 1);
}

TEST_F (ActiveGroups, DeactivateKeepsTheOrderOfTheOthers)
{
    // Two activations and one deactivation make three calls; deactivating b a second time, or
    // null, is silent.
    EXPECT_CALL (delegate, groupsChanged()).Times (3);
    engine.activateGroup (b);
    engine.activateGroup (c);
    engine.deactivateGroup (b);
    engine.deactivateGroup (b);
    engine.deactivateGroup (nullptr);

    EXPECT_EQ (engine.activeGroupList(), (std::vector<NGroup*> { a, c }));
    EXPECT_FALSE (engine.isGroupActive (b));
    EXPECT_EQ (b->settings.active, 0);
}

TEST_F (ActiveGroups, DeactivateAllIsSilent)
{
    // The one expected call belongs to the activation of b. Clearing the list sends none, yet it
    // still resets the flag of each group.
    EXPECT_CALL (delegate, groupsChanged()).Times (1);
    engine.activateGroup (b);
    engine.deactivateAllGroups();

    EXPECT_TRUE (engine.activeGroupList().empty());
    for (NGroup* group : { a, b, c })
    {
        EXPECT_FALSE (engine.isGroupActive (group));
        EXPECT_EQ (group->settings.active, 0);
    }
}

TEST_F (ActiveGroups, StoredActiveFlagDoesNotStopActivation)
{
    // A group read from a file may carry active = 1 before it is activated.
    c->settings.active = 1;
    // Membership of the list decides, not the flag: an activation that trusted the flag would
    // return early, leaving c out of the list and the delegate uncalled.
    EXPECT_CALL (delegate, groupsChanged()).Times (1);
    engine.activateGroup (c);
    EXPECT_EQ (engine.activeGroupList(), (std::vector<NGroup*> { a, c }));
}

TEST (EngineRandomSource, EachEngineSeedsItsOwnGeneratorWithCalendarSeconds)
{
    // The C library's generator is neither reseeded nor drawn from.
    std::srand (7);
    // The first number after seed 7 is noted and the seed set again. If building the engine or
    // drawing from it touched the C library's generator, the later call to rand would not return
    // that number.
    const int firstOfSeven = std::rand();
    std::srand (7);

    // The clock may tick over while the engine is built, so the time is taken on both sides and
    // each second between them is tried as the seed.
    const auto before = std::time (nullptr);
    NInstrument engine;
    const auto after = std::time (nullptr);
    const int drawn = engine.nextRandom();
    EXPECT_EQ (std::rand(), firstOfSeven);

    bool matched = false;
    for (auto seconds = before; seconds <= after; ++seconds)
        matched = matched || nsp::RandomGenerator (static_cast<unsigned> (seconds)).next() == drawn;
    EXPECT_TRUE (matched);
}

TEST (EngineRandomSource, SeedGivesTheCLibrarySequenceAndAnEmptySourceGoesBackToIt)
{
    NInstrument engine;
    engine.setRandomSeed (12345);
    std::srand (12345);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (engine.nextRandom(), std::rand());

    engine.setRandomSource ([] { return 3; });
    EXPECT_EQ (engine.nextRandom(), 3);
    // The engine's own generator stands still while another source is in use. Five numbers were
    // drawn before, so both it and the C library now give their sixth.
    engine.setRandomSource ({});
    EXPECT_EQ (engine.nextRandom(), std::rand());
}

TEST (EngineRandomSource, InjectedSourceIsUsed)
{
    NInstrument engine;
    int next = 40;
    engine.setRandomSource ([&] { return next++; });
    // A result of 41 shows that the source is called once per draw and its value is passed on
    // unchanged.
    EXPECT_EQ (engine.nextRandom(), 40);
    EXPECT_EQ (engine.nextRandom(), 41);
}
