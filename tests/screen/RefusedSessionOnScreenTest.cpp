// A host restores a session while the plug-in's window is on screen, and the plug-in refuses
// the instrument the session names: the window says so at once, in a box over it, and the
// state the host reads back says why.
#include "FaultInstruments.h"

#include "instrument/NDefaultLayout.h"
#include "instrument/NSessionState.h"
#include "tools/host/InstrumentLoadWait.h"

using namespace screentest;

// Regression: the host learnt nothing of a refused session but what the window's box told
// its user, and nsp-render --plugin waited out its whole load timeout.
TEST_F (EditorOnScreen, ASessionRefusedWhileTheWindowShowsSaysSoInABoxOverItAndInTheHostsState)
{
    writeInstrumentWithLayout (instruments / "default.nse", std::string (defaultLayoutXml), {});
    openEditor ({ 0, 0, 593, 242 });
    if (HasFatalFailure())
        return;
    const fs::path elsewhere = instruments.parent_path() / "Elsewhere";
    fs::create_directories (elsewhere);
    writeCutOff (elsewhere);
    const std::string cut = fs::absolute (elsewhere / "cut.nse").lexically_normal().string();

    std::vector<uint8_t> session;
    appendSessionPath (session, cut);
    nsp::restorePluginStateBlock (*instance, juce::MemoryBlock (session.data(), session.size()));

    juce::Rectangle<int> box;
    ASSERT_TRUE (pumpUntil ([&] { return ! (box = screen.boundsOfWindowTitled ("Demo - Velmora")).isEmpty(); }))
        << "the box opens; on screen: " << screen.windowTitles().joinIntoString (", ");
    // Painted: a box is light where the panel under it is dark.
    juce::Image shot;
    EXPECT_TRUE (pumpUntil ([&] {
        shot = screen.capture (box);
        return shareWhere (shot, shot.getBounds(), [] (juce::Colour c) { return c.getBrightness() > 0.85f; }) > 0.5f;
    }));
    keep (shot, "refused-session-box");
    EXPECT_FALSE (box.getIntersection (editor->getScreenBounds()).isEmpty()) << "box " << box.toString() << " over the window";
    const auto outcome = nsp::instrumentLoadOutcome (*instance, cut);
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->result, nsp::InstrumentLoadOutcome::Result::refused);
    EXPECT_EQ (outcome->reason, "damaged");
}
