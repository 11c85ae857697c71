// The plug-in's boxes and choosers open over its window wherever the host puts it, not in
// the middle of the screen: the window is placed well away from the screen's centre, and
// each box's X window must be centred on the plug-in's window.
#include "FaultInstruments.h"

#include <cstdlib>
#include <optional>

using namespace screentest;

namespace
{
// Far from the centre of the tests' screen of 1280 x 1024, with room for a chooser of 500 pixels'
// height centred on the window.
const juce::Point<int> awayFromTheCentre { 100, 300 };

struct BoxCase
{
    const char* name;
    std::function<void (const fs::path& instruments)> write;
    std::optional<juce::Point<int>> click;   // what the user clicks on the panel to open the box
    juce::String title;
};

class BoxPlacementOnScreen : public EditorOnScreen
{
};
} // namespace

TEST_F (BoxPlacementOnScreen, EachBoxAndChooserOpensCentredOnThePluginWindow)
{
    const BoxCase cases[] {
        { "the message of a failed load", writeCutOff, {}, "Demo - Velmora" },
        { "a layout error", [] (const fs::path& f) { writeWithLayout (f, "<player><knob"); }, {}, "Layout XML Format Error" },
        { "the folder chooser of a missing sample", writeMissingSamples, juce::Point<int> { 510, 236 },
          "Locate Sample Folder for gone.wav" },
        { "the folder chooser of an empty instruments folder", [] (const fs::path&) {}, juce::Point<int> { 300, 125 },
          "Locate instrument folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (instruments);
        fs::create_directories (instruments);
        c.write (instruments);
        openEditor ({ 0, 0, 600, 250 }, awayFromTheCentre);
        if (HasFatalFailure())
            return;
        if (c.click)
            click (*c.click);

        juce::Rectangle<int> box;
        EXPECT_TRUE (pumpUntil ([&] { return ! (box = screen.boundsOfWindowTitled (c.title)).isEmpty(); }))
            << "the box \"" << c.title << "\" opens; on screen: " << screen.windowTitles().joinIntoString (", ");
        const auto window = editor->getScreenBounds();
        const auto offCentre = box.getCentre() - window.getCentre();
        EXPECT_LE (std::abs (offCentre.x), 1) << "box " << box.toString() << ", plug-in window " << window.toString();
        EXPECT_LE (std::abs (offCentre.y), 1) << "box " << box.toString() << ", plug-in window " << window.toString();
        const auto screenCentre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getCentre();
        EXPECT_GT (box.getCentre().getDistanceFrom (screenCentre), 200) << "box " << box.toString() << " is centred on the screen";

        editor.reset();
        instance.reset();
        EXPECT_TRUE (pumpUntil ([&] { return screen.boundsOfWindowTitled (c.title).isEmpty(); })) << "the box goes with the plug-in";
    }
}
