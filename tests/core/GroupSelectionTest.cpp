#include "DispatchRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct SelectEvent
{
    uint8_t status;
    uint8_t channel;
    uint8_t data1;
    uint8_t data2;
};

// Groups, in order: "Pad" (Always), "Bass" (Channel 3), "Legato" and "LegatoToo" (key
// switch 24), "Staccato" (key switch 25, active at load), "Filtered" (controller 1 within
// 64..127), "Organ" (program 5), "Hand" (Manual, active at load), "Strings" (Always),
// "Muted" (Always, active at load, then disabled).
struct Scene
{
    DispatchRig rig;

    Scene()
    {
        rig.addGroup ("Pad", NSelectMode::always);
        rig.addGroup ("Bass", NSelectMode::channel)->settings.selectChannel = 3;
        rig.addGroup ("Legato", NSelectMode::note)->settings.selectNote = 24;
        rig.addGroup ("LegatoToo", NSelectMode::note)->settings.selectNote = 24;
        NGroup* staccato = rig.addGroup ("Staccato", NSelectMode::note);
        staccato->settings.selectNote = 25;
        rig.engine.activateGroup (staccato);
        NGroup* filtered = rig.addGroup ("Filtered", NSelectMode::controller);
        filtered->settings.selectController = 1;
        filtered->settings.selectValueLow = 64;
        filtered->settings.selectValueHigh = 127;
        rig.addGroup ("Organ", NSelectMode::program)->settings.selectProgram = 5;
        rig.addGroup ("Hand", NSelectMode::manual);
        rig.addGroup ("Strings", NSelectMode::always);
        NGroup* muted = rig.addGroup ("Muted", NSelectMode::always);
        muted->settings.groupDisabled = 1;
    }

    std::vector<std::string> activeNames() const
    {
        std::vector<std::string> names;
        for (const NGroup* group : rig.engine.activeGroupList())
            names.push_back (group->name);
        return names;
    }
};

struct SelectionCase
{
    const char* name;
    std::vector<SelectEvent> events;
    std::vector<std::string> expectedActive;   // in order of activation
};

void PrintTo (const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

const SelectEvent noteOn60 { 0x90, 0, 60, 100 };

const SelectionCase selectionCases[] = {
    { "AnyEventReevaluatesAndKeepsManualAndKeySwitchGroups", { noteOn60 },
      { "Pad", "Staccato", "Hand", "Strings" } },
    { "ChannelGroupOnItsChannel", { { 0x90, 3, 60, 100 } },
      { "Pad", "Staccato", "Hand", "Strings", "Bass" } },
    { "ChannelGroupOffOnOtherChannels", { { 0x90, 3, 60, 100 }, { 0x80, 2, 60, 0 } },
      { "Pad", "Staccato", "Hand", "Strings" } },
    // The key switch empties the set once: "Pad" before it waits for the next event,
    // "Strings" after it is active again in the same pass; "Hand" stays off.
    { "KeySwitchDeactivatesAllThenActivatesItsNoteGroups", { { 0x90, 0, 24, 100 } },
      { "Legato", "LegatoToo", "Strings" } },
    { "AlwaysGroupsBeforeTheKeySwitchReturnOnTheNextEvent", { { 0x90, 0, 24, 100 }, noteOn60 },
      { "Legato", "LegatoToo", "Strings", "Pad" } },
    { "NoteOnWithVelocityZeroIsAKeySwitch", { { 0x90, 0, 24, 100 }, { 0x90, 0, 25, 0 } },
      { "Staccato", "Strings" } },
    { "NoteOffIsNoKeySwitch", { { 0x80, 0, 24, 0 } },
      { "Pad", "Staccato", "Hand", "Strings" } },
    { "ControllerGroupNotYetOnTheControllerEvent", { { 0xB0, 0, 1, 100 } },
      { "Pad", "Staccato", "Hand", "Strings" } },
    { "ControllerGroupOnTheEventAfterTheChange", { { 0xB0, 0, 1, 100 }, noteOn60 },
      { "Pad", "Staccato", "Hand", "Strings", "Filtered" } },
    { "ControllerGroupStaysForTheEventThatMovesItOut", { { 0xB0, 0, 1, 100 }, noteOn60, { 0xB0, 0, 1, 63 } },
      { "Pad", "Staccato", "Hand", "Strings", "Filtered" } },
    { "ControllerGroupOffAfterItsValueLeftTheRange", { { 0xB0, 0, 1, 100 }, noteOn60, { 0xB0, 0, 1, 63 }, noteOn60 },
      { "Pad", "Staccato", "Hand", "Strings" } },
    { "ControllerRangeIsInclusive", { { 0xB0, 0, 1, 64 }, noteOn60 },
      { "Pad", "Staccato", "Hand", "Strings", "Filtered" } },
    { "ProgramGroupOnTheEventAfterTheChange", { { 0xC0, 0, 5, 0 }, noteOn60 },
      { "Pad", "Staccato", "Hand", "Strings", "Organ" } },
    { "ProgramGroupOffForOtherPrograms", { { 0xC0, 0, 5, 0 }, noteOn60, { 0xC0, 0, 6, 0 }, noteOn60 },
      { "Pad", "Staccato", "Hand", "Strings" } },
};

class GroupSelection : public ::testing::TestWithParam<SelectionCase>
{
};
}

TEST_P (GroupSelection, FollowsTheEvents)
{
    const auto& c = GetParam();
    Scene scene;
    for (const auto& e : c.events)
        scene.rig.send (e.status, e.channel, e.data1, e.data2);
    EXPECT_EQ (scene.activeNames(), c.expectedActive);
    for (int i = 0; i < scene.rig.engine.groupCount(); ++i)
    {
        const NGroup* group = scene.rig.engine.groupAt (i);
        const bool listed = std::find (c.expectedActive.begin(), c.expectedActive.end(), group->name) != c.expectedActive.end();
        EXPECT_EQ (group->settings.active, listed ? 1 : 0) << group->name;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, GroupSelection, ::testing::ValuesIn (selectionCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (GroupSelectionNotes, AKeySwitchPlaysTheGroupsItSelects)
{
    DispatchRig rig;
    NGroup* pad = rig.addGroup ("Pad");
    NGroup* legato = rig.addGroup ("Legato", NSelectMode::note);
    legato->settings.selectNote = 24;
    const NZone* padZone = rig.addZone (pad);
    const NZone* legatoZone = rig.addZone (legato);

    rig.noteOn (24);   // the switch plays its own key on the groups it selects
    EXPECT_EQ (rig.soundingZones(), (std::vector<const NZone*> { legatoZone }));
    rig.noteOn (60);
    EXPECT_EQ (rig.soundingZones(), (std::vector<const NZone*> { legatoZone, legatoZone, padZone }));
}

TEST (GroupSelectionNotes, ChannelGroupVoicesAnswerOnlyTheirChannelsNoteOff)
{
    struct OffCase
    {
        int offChannel;
        bool channelVoiceReleased;
        bool anyVoiceReleased;
    };
    const OffCase cases[] = { { 0, false, true }, { 2, true, true }, { 15, false, true } };
    for (const auto& c : cases)
    {
        DispatchRig rig;
        NGroup* channelGroup = rig.addGroup ("Channel 3", NSelectMode::channel);
        channelGroup->settings.selectChannel = 2;
        const NZone* channelZone = rig.addZone (channelGroup);
        const NZone* anyZone = rig.addZone (rig.addGroup ("Any"));

        // The channel group is activated by the note, after "Any".
        rig.noteOn (60, 100, 2);
        ASSERT_EQ (rig.soundingZones(), (std::vector<const NZone*> { anyZone, channelZone }));
        rig.noteOff (60, c.offChannel);

        EXPECT_EQ (rig.voice (0).isReleasing(), c.anyVoiceReleased) << "off channel " << c.offChannel;
        EXPECT_EQ (rig.voice (1).isReleasing(), c.channelVoiceReleased) << "off channel " << c.offChannel;
    }
}
