// A window the plug-in opened over its own (a box, a menu) leaves nothing behind when it
// closes: the panel under it shows again.
#include "FaultInstruments.h"

using namespace screentest;

namespace
{
// The light grey of boxes and menus, which the dark panel under them never shows.
bool lightGrey (juce::Colour c)
{
    return c.getRed() > 0xe0 && c.getGreen() > 0xe0 && c.getBlue() > 0xe0;
}
} // namespace

// The layout error's box, closed, stayed painted on the dark panel it had covered.
TEST_F (EditorOnScreen, ABoxOrMenuClosedOverThePanelLeavesNothingOfItOnScreen)
{
    const juce::Rectangle<int> menuButton { 350, 10, 112, 24 };   // the fallback strip's
    const struct
    {
        const char* name;
        const char* windowTitle;
        std::function<void()> open;
        const char* closingKey;
    } cases[] {
        { "box", "Layout XML Format Error", [] {}, "Return" },
        { "menu", "menu", [&] { click (menuButton.getCentre()); }, "Escape" },
    };
    writeWithLayout (instruments, "<player><knob");
    openEditor ({ 0, 0, 600, 250 }, { 100, 300 });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        juce::Rectangle<int> opened;
        ASSERT_TRUE (pumpUntil ([&] { return ! (opened = screen.boundsOfWindowTitled (c.windowTitle)).isEmpty(); }));
        const auto covered = opened.getIntersection (editor->getScreenBounds()) - editor->getScreenPosition();
        ASSERT_FALSE (covered.isEmpty()) << "the " << c.name << " lies over the panel";

        ASSERT_TRUE (screen.focusWindowTitled (c.windowTitle));
        pump (100);
        screen.pressKey (c.closingKey);
        ASSERT_TRUE (pumpUntil ([&] { return screen.boundsOfWindowTitled (c.windowTitle).isEmpty(); })) << "it closes";
        expectOnScreen (juce::String ("closed-") + c.name, { { "nothing of it on the panel", [&] (const auto& s) {
            return shareWhere (s, covered, lightGrey) < 0.05f;
        } } });
    }
}
