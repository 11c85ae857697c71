#include "DispatchRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using ::testing::NiceMock;

namespace
{
std::vector<const NGroup*> activeOf (const NInstrument& engine)
{
    return { engine.activeGroupList().begin(), engine.activeGroupList().end() };
}
} // namespace

// The delegate hears of a change the render makes while the render holds the active
// groups: a change asked for from there waits, in order, until the render gives them back.
TEST (GroupHandOver, ChangesAskedForDuringARenderWaitForItsEnd)
{
    DispatchRig rig;
    NGroup* pad = rig.addGroup ("Pad", NSelectMode::manual);
    NGroup* hand = rig.addGroup ("Hand", NSelectMode::manual);
    NGroup* strings = rig.addGroup ("Strings", NSelectMode::always);
    rig.engine.deactivateGroup (strings);
    ASSERT_EQ (activeOf (rig.engine), (std::vector<const NGroup*> { pad, hand }));

    NiceMock<MockDelegate> delegate;
    rig.engine.setDelegate (&delegate);
    std::vector<const NGroup*> seenDuringRender;
    EXPECT_CALL (delegate, groupsChanged()).WillOnce ([&] {
        rig.engine.deactivateAllGroups();
        rig.engine.activateGroup (hand);
        seenDuringRender = activeOf (rig.engine);
    }).WillRepeatedly ([] {});

    // The event activates "Strings" (Always) inside the render.
    rig.engine.postEvent (0xB0, 0, 1, 0, 0);
    renderBlock (rig.engine, 4);
    rig.engine.setDelegate (nullptr);

    EXPECT_EQ (seenDuringRender, (std::vector<const NGroup*> { pad, hand, strings }));
    EXPECT_EQ (activeOf (rig.engine), (std::vector<const NGroup*> { hand }));
    EXPECT_FALSE (rig.engine.isGroupActive (pad));
    EXPECT_FALSE (rig.engine.isGroupActive (strings));
    EXPECT_TRUE (rig.engine.isGroupActive (hand));
}

// The editor's group menu and buttons run on the message thread while the audio thread
// renders notes through the active groups; under the thread sanitizer this shows races.
TEST (GroupHandOver, MessageThreadChangesWhileTheAudioThreadRendersAreRaceFree)
{
    DispatchRig rig (4);
    std::vector<NGroup*> groups;
    for (const char* name : { "One", "Two", "Three" })
    {
        groups.push_back (rig.addGroup (name, NSelectMode::manual));
        rig.addZone (groups.back());
    }

    std::atomic<bool> rendering { true };
    std::thread audio ([&] {
        for (int block = 0; block < 3000; ++block)
        {
            rig.engine.postEvent (0x90, 0, static_cast<uint8_t> (40 + block % 30), 100, 0);
            rig.engine.postEvent (0x80, 0, static_cast<uint8_t> (40 + (block + 15) % 30), 0, 2);
            renderBlock (rig.engine, 8);
        }
        rendering.store (false);
    });

    int changes = 0;
    while (rendering.load() || changes < 1000)
    {
        NGroup* chosen = groups[static_cast<size_t> (changes % 3)];
        rig.engine.deactivateAllGroups();
        rig.engine.activateGroup (chosen);
        rig.engine.setCurrentGroup (chosen);
        if (changes % 5 == 0)
            rig.engine.deactivateGroup (chosen);
        ++changes;
    }
    audio.join();

    // The last menu choice is what remains.
    NGroup* last = groups[static_cast<size_t> ((changes - 1) % 3)];
    const bool lastDeactivated = (changes - 1) % 5 == 0;
    EXPECT_EQ (activeOf (rig.engine), lastDeactivated ? std::vector<const NGroup*> {} : std::vector<const NGroup*> { last });
    EXPECT_EQ (rig.engine.currentGroup(), last);
    for (const NGroup* group : groups)
        EXPECT_EQ (rig.engine.isGroupActive (group), group == last && ! lastDeactivated);
}
