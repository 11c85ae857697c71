#include "DispatchRig.h"
#include "EngineTestSupport.h"

#include "engine/NTables.h"
#include "instrument/NZone.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using ::testing::StrictMock;

namespace
{
struct EventCase
{
    const char* name;
    std::function<void (NInstrument&)> prepare;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    std::function<float (const NInstrument&)> read;
    float expected;
};

void PrintTo (const EventCase& c, std::ostream* os)
{
    *os << c.name;
}


void noPreparation (NInstrument&) {}

float lfoDepth (const NInstrument& e) { return e.settings.lfoDepth; }
float volume (const NInstrument& e) { return e.settings.volume; }
float pan (const NInstrument& e) { return e.settings.pan; }
float filterCutoff (const NInstrument& e) { return e.settings.filterCutoff; }
float reverbAmount (const NInstrument& e) { return e.settings.reverbAmount; }
float gainTarget (const NInstrument& e) { return e.getGainTarget(); }
float bendRange (const NInstrument& e) { return static_cast<float> (e.getPitchBendRange()); }
float sustainDown (const NInstrument& e) { return e.isSustainPedalDown() ? 1.0f : 0.0f; }
float program (const NInstrument& e) { return e.getProgram(); }

std::function<void (NInstrument&)> withModSource (int32_t source)
{
    return [source] (NInstrument& e) { e.settings.modSource = source; };
}

std::function<float (const NInstrument&)> groupField (float NGroupSettings::*field, int group)
{
    return [field, group] (const NInstrument& e) { return e.groupAt (group)->settings.*field; };
}

void secondGroupAndSustainDown (NInstrument& e)
{
    e.createGroup ("Second");
    sendController (e, 64, 127);
}

const EventCase eventCases[] = {
    { "ModWheelSetsDepth", noPreparation, 0xB0, 1, 127, lfoDepth, 1.0f },
    { "ModWheelHalfDepth", noPreparation, 0xB0, 1, 64, lfoDepth, 64.0f / 127.0f },
    { "ModWheelIgnoredForOtherSource", withModSource (NModSource::none), 0xB0, 1, 127, lfoDepth, 0.0f },
    { "PolyPressureSetsDepthForAfterTouch", withModSource (NModSource::afterTouch), 0xA0, 60, 127, lfoDepth, 1.0f },
    { "PolyPressureIgnoredForModWheel", noPreparation, 0xA0, 60, 127, lfoDepth, 0.0f },
    { "ChannelPressureDoesNothing", withModSource (NModSource::afterTouch), 0xD0, 127, 127, lfoDepth, 0.0f },
    { "DataEntrySetsBendRange", noPreparation, 0xB0, 6, 12, bendRange, 12.0f },
    { "DataEntryZeroKeepsBendRange", noPreparation, 0xB0, 6, 0, bendRange, 2.0f },
    { "DataEntryAboveTwoOctaves", noPreparation, 0xB0, 6, 30, bendRange, 30.0f },
    { "VolumeZeroIsMinusSixty", noPreparation, 0xB0, 7, 0, volume, -60.0f },
    { "VolumeZeroGain", noPreparation, 0xB0, 7, 0, gainTarget, 0.001f },
    { "VolumeMiddle", noPreparation, 0xB0, 7, 64, volume, -29.763779f },
    { "VolumeFullIsZeroDecibels", noPreparation, 0xB0, 7, 127, gainTarget, 1.0f },
    { "PanLeft", noPreparation, 0xB0, 8, 0, pan, -1.0f },
    { "PanLeftBalance", noPreparation, 0xB0, 8, 0, [] (const NInstrument& e) { return e.getPanRightGain(); }, 0.0f },
    { "BalanceRight", noPreparation, 0xB0, 10, 127, pan, 63.0f / 64.0f },
    { "BalanceCentre", noPreparation, 0xB0, 10, 64, pan, 0.0f },
    { "ExpressionZeroIsMinusThirty", noPreparation, 0xB0, 11, 0, gainTarget, 0.031622777f },
    { "ExpressionFull", noPreparation, 0xB0, 11, 127, gainTarget, 1.0f },
    { "SustainDown", noPreparation, 0xB0, 64, 64, sustainDown, 1.0f },
    { "SustainUp", secondGroupAndSustainDown, 0xB0, 64, 63, sustainDown, 0.0f },
    { "ReleaseScaleEveryGroup", secondGroupAndSustainDown, 0xB0, 72, 127, groupField (&NGroupSettings::releaseScale, 1), 2.0f },
    { "AttackScaleEveryGroup", secondGroupAndSustainDown, 0xB0, 73, 127, groupField (&NGroupSettings::attackScale, 1), 2.0f },
    { "AttackScaleFirstGroup", noPreparation, 0xB0, 73, 0, groupField (&NGroupSettings::attackScale, 0), 0.0f },
    { "DecayScaleEveryGroup", secondGroupAndSustainDown, 0xB0, 75, 127, groupField (&NGroupSettings::decayScale, 1), 2.0f },
    { "SustainScaleEveryGroup", secondGroupAndSustainDown, 0xB0, 76, 127, groupField (&NGroupSettings::sustainScale, 1), 2.0f },
    { "SustainScaleMiddle", noPreparation, 0xB0, 76, 64, groupField (&NGroupSettings::sustainScale, 0), 128.0f / 127.0f },
    { "CutoffFifthPower", noPreparation, 0xB0, 74, 64, filterCutoff, 0.032499843f },
    { "CutoffZero", noPreparation, 0xB0, 74, 0, filterCutoff, 0.0f },
    { "CutoffFull", noPreparation, 0xB0, 74, 127, filterCutoff, 1.0f },
    { "ReverbAmount", noPreparation, 0xB0, 91, 127, reverbAmount, 1.0f },
    { "ProgramChange", noPreparation, 0xC0, 5, 0, program, 5.0f },
};

class ControllerEvents : public ::testing::TestWithParam<EventCase>
{
};
}

TEST_P (ControllerEvents, ChangeTheirField)
{
    const auto& c = GetParam();
    NInstrument engine;
    c.prepare (engine);
    engine.postEvent (c.status, 0, c.data1, c.data2, 0);
    renderBlock (engine, 1);
    EXPECT_FLOAT_EQ (c.read (engine), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, ControllerEvents, ::testing::ValuesIn (eventCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Controllers, EveryValueIsStored)
{
    NInstrument engine;
    // The resets 121 posts run in the next block, after this look.
    engine.postEvent (0xB0, 3, 121, 9, 0);
    for (int controller = 0; controller < 128; ++controller)
        if (controller != 121)
            engine.postEvent (0xB0, 3, static_cast<uint8_t> (controller), 100, 0);
    renderBlock (engine, 1);
    for (int controller = 0; controller < 128; ++controller)
        EXPECT_EQ (engine.controllerValue (controller), controller == 121 ? 9 : 100) << "controller " << controller;
}

TEST (Controllers, ScalesRecomputeTheZonesOfEveryGroupAndNotifyOnce)
{
    NInstrument engine;
    NGroup* second = engine.createGroup ("Second");
    engine.activateGroup (second);   // an "Always" group, active from the first event on
    auto zone = std::make_unique<NZone> (engine);
    zone->settings.releaseTime = 50.0f;
    NZone& z = *zone;
    second->addZone (std::move (zone));
    ASSERT_FLOAT_EQ (z.releaseCoefficient.load(), 0.00045341192f);

    StrictMock<MockDelegate> delegate;
    engine.setDelegate (&delegate);
    EXPECT_CALL (delegate, valuesChanged()).Times (1);
    sendController (engine, 72, 127);
    engine.setDelegate (nullptr);

    EXPECT_FLOAT_EQ (z.releaseCoefficient.load(), 0.00022673166f);   // 100 ms
}

TEST (Controllers, ExpressionAndVolumeReplaceEachOthersGain)
{
    NInstrument engine;
    sendController (engine, 11, 0);
    sendController (engine, 7, 127);
    EXPECT_FLOAT_EQ (engine.getGainTarget(), 1.0f);

    sendController (engine, 11, 0);
    EXPECT_FLOAT_EQ (engine.getGainTarget(), 0.031622777f);
    engine.updateSettings();
    EXPECT_FLOAT_EQ (engine.getGainTarget(), 1.0f);
}

struct BendCase
{
    uint8_t data1;
    uint8_t data2;
    float position;
    float ratio;
};

TEST (PitchBend, PositionAndRatioOverTheDefaultRange)
{
    const BendCase cases[] = {
        { 0, 64, 0.0f, 1.0f },                        // 8192
        { 0, 0, -1.0f, 0.89089872f },                 // 2^(-2/12)
        { 127, 127, 0.99987793f, PitchTable[2599] },  // just under 2^(2/12)
        { 0, 96, 0.5f, PitchTable[2500] },
    };
    for (const auto& c : cases)
    {
        NInstrument engine;
        EXPECT_FLOAT_EQ (pitchBendPosition (c.data1, c.data2), c.position) << int (c.data2) * 128 + c.data1;
        engine.postEvent (0xE0, 0, c.data1, c.data2, 0);
        renderBlock (engine, 1);
        EXPECT_FLOAT_EQ (engine.getPitchBendRatio(), c.ratio) << int (c.data2) * 128 + c.data1;
        EXPECT_EQ (engine.getPitchBend(), 0.0f);
    }
    EXPECT_LT (PitchTable[2599], 1.122462f);
}

TEST (PitchBend, RangeBeyondTwoOctavesIsComputed)
{
    NInstrument engine;
    sendController (engine, 6, 30);
    engine.postEvent (0xE0, 0, 0, 0, 0);
    renderBlock (engine, 1);
    EXPECT_FLOAT_EQ (engine.getPitchBendRatio(), 0.17677669f);   // 2^(-30/12)
}

TEST (PitchBend, EditorPositionUsesTheCurrentRange)
{
    NInstrument engine;
    engine.setPitchBend (0.5f);
    EXPECT_EQ (engine.getPitchBend(), 0.5f);
    EXPECT_FLOAT_EQ (engine.getPitchBendRatio(), PitchTable[2500]);

    sendController (engine, 6, 12);
    engine.setPitchBend (-1.0f);
    EXPECT_FLOAT_EQ (engine.getPitchBendRatio(), 0.5f);
}

namespace
{
const std::set<int> controllersKeptByReset = { 6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121 };

void setEveryControllerTo (NInstrument& engine, uint8_t value)
{
    for (int controller = 0; controller < 128; ++controller)
        if (controller != 121)
            engine.postEvent (0xB0, 0, static_cast<uint8_t> (controller), value, 0);
    renderBlock (engine, 1);
}

// The controllers of `except` are left out, as 121 is.
void expectResetApplied (const NInstrument& engine, uint8_t value, const std::set<int>& except = {})
{
    for (int controller = 0; controller < 128; ++controller)
        if (controller != 121 && !except.contains (controller))
            EXPECT_EQ (engine.controllerValue (controller), controllersKeptByReset.contains (controller) ? value : 0)
                << "controller " << controller;
}
}

TEST (ResetControllers, ZeroesAllButTheKeptControllersInTheNextBlock)
{
    NInstrument engine;
    setEveryControllerTo (engine, 100);

    engine.resetControllers();
    EXPECT_EQ (engine.controllerValue (1), 100);
    renderBlock (engine, 4);
    expectResetApplied (engine, 100);
    EXPECT_FALSE (engine.isSustainPedalDown());
}

// Controller 121 once reset the controllers at its own sample; its resets are posted, so
// they run at the next block's first sample, behind what other threads posted before the
// 121 ran and ahead of what was posted after it and of the next block's host events.
TEST (ResetControllers, ControllerOneTwentyOneResetsInTheNextBlockNotAtItsOwnSample)
{
    NInstrument engine;
    setEveryControllerTo (engine, 100);

    engine.postEvent (0xB0, 0, 121, 0, 2);
    engine.postEvent (0xB0, 0, 20, 55, 2);   // after the 121, at the same sample
    engine.processEvents (0, false);
    engine.postEvent (0xB0, 0, 30, 66);      // posted before the 121 runs: reset after it
    engine.processEvents (1, false);
    engine.processEvents (2, false);
    engine.postEvent (0xB0, 0, 31, 66);      // posted after the 121 ran: kept
    engine.processEvents (3, true);
    EXPECT_EQ (engine.controllerValue (1), 100);
    EXPECT_EQ (engine.controllerValue (20), 55);
    EXPECT_TRUE (engine.isSustainPedalDown());

    engine.addHostEvent (0xB0, 0, 32, 77, 0);   // the host's event of the next block
    engine.processEvents (0, true);
    expectResetApplied (engine, 100, { 31, 32 });
    EXPECT_EQ (engine.controllerValue (31), 66);
    EXPECT_EQ (engine.controllerValue (32), 77);
    EXPECT_FALSE (engine.isSustainPedalDown());
    EXPECT_EQ (engine.droppedHostEvents(), 0u);
}

// The reset controller 121 posts does in the next block what resetControllers' posts do:
// the same controllers in the same order, each a whole event with its group selection.
TEST (ResetControllers, ControllerOneTwentyOneMatchesThePostedReset)
{
    struct Scene
    {
        Scene()
        {
            always = rig.addGroup ("Always");
            // Selected while the mod wheel is up: the reset of controller 1 ends that.
            wheel = rig.addGroup ("Wheel", NSelectMode::controller);
            wheel->settings.selectController = 1;
            wheel->settings.selectValueLow = 64;
            wheel->settings.selectValueHigh = 127;
            // Selected while controller 2 is down: up to the reset of 2 it stays off.
            lowered = rig.addGroup ("Lowered", NSelectMode::controller);
            lowered->settings.selectController = 2;
            lowered->settings.selectValueLow = 0;
            lowered->settings.selectValueHigh = 0;
            rig.addZone (always, 0, 63);
            rig.addZone (wheel, 64, 127);
            rig.addZone (lowered, 64, 127);
            for (int controller = 0; controller < 121; ++controller)
                rig.engine.postEvent (0xB0, 0, static_cast<uint8_t> (controller), 100, 0);
            renderBlock (rig.engine, 1);
            rig.noteOn (40);
            rig.noteOn (70);
            rig.noteOff (40);   // held by the pedal
        }

        DispatchRig rig;
        NGroup* always = nullptr;
        NGroup* wheel = nullptr;
        NGroup* lowered = nullptr;
    };

    Scene posted;
    Scene direct;
    ASSERT_TRUE (posted.rig.engine.isSustainPedalDown());
    ASSERT_EQ (posted.rig.activeVoiceCount(), 2);
    ASSERT_TRUE (posted.rig.engine.isGroupActive (posted.wheel));
    ASSERT_FALSE (posted.rig.engine.isGroupActive (posted.lowered));

    posted.rig.engine.resetControllers();
    renderBlock (posted.rig.engine, 1);
    direct.rig.controller (121, 0);
    EXPECT_TRUE (direct.rig.engine.isSustainPedalDown()) << "nothing is reset in the block of the 121";
    EXPECT_EQ (direct.rig.activeVoiceCount(), 2);
    renderBlock (direct.rig.engine, 1);

    for (int controller = 0; controller < 128; ++controller)
        if (controller != 121)
            EXPECT_EQ (direct.rig.engine.controllerValue (controller), posted.rig.engine.controllerValue (controller))
                << "controller " << controller;
    EXPECT_FALSE (direct.rig.engine.isSustainPedalDown());
    EXPECT_TRUE (direct.rig.soundingVoices().empty()) << "120 and 123 kill every voice";
    EXPECT_EQ (direct.rig.soundingVoices().size(), posted.rig.soundingVoices().size());
    for (const auto* scene : { &posted, &direct })
    {
        EXPECT_FALSE (scene->rig.engine.isGroupActive (scene->wheel));
        EXPECT_TRUE (scene->rig.engine.isGroupActive (scene->lowered));
        EXPECT_EQ (scene->rig.engine.activeGroupList().size(), 2u);
    }
}
