// The player panel on screen: the default layout and a layout with every control kind,
// their pictures and colours, and each control worked with the pointer.
#include "EditorOnScreen.h"
#include "EveryControlLayout.h"

#include "instrument/NDefaultLayout.h"
#include "tests/plugin/StandInLauncher.h"

using namespace screentest;

TEST_F (EditorOnScreen, theDefaultLayoutShowsItsPanelAndItsKeysAndKnobReachTheEngine)
{
    writeInstrumentWithLayout (instruments / "default.nse", std::string (defaultLayoutXml), {});
    openEditor ({ 0, 0, 593, 242 });
    const juce::Image shot = shoot ("default-layout");
    EXPECT_LT (shareOf (shot, shot.getBounds(), windowGrey, 4), 0.2f) << "the built-in background covers the window";
    EXPECT_GT (shareOf (shot, { 173, 62, 286, 21 }, juce::Colours::white), 0.003f) << "the instrument's name in white";

    // Key C4 (note 60), the fifteenth white key from C2, sounds while it is held.
    ASSERT_TRUE (fallsSilentWithin());
    hold ({ 9 + 14 * 16 + 8, 230 });
    EXPECT_TRUE (soundsWithin());
    screen.release();
    EXPECT_TRUE (fallsSilentWithin());

    // The volume knob, dragged down to its lowest, sets -30 dB and turns on screen.
    const juce::Rectangle<int> volumeKnob { 393, 124, 40, 40 };
    drag (volumeKnob.getCentre(), volumeKnob.getCentre() + juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (records().settings.volume, -30.0f);
    EXPECT_GT (changedShare (shot, shoot ("default-layout-volume-down"), volumeKnob), 0.02f);
}

namespace
{
void writeEveryControlInstrument (const fs::path& instruments)
{
    writeInstrumentWithLayout (instruments / "every.nse", every::layoutText().toStdString(), pngBytes (every::backgroundPicture()));
}

bool magenta (juce::Colour c) { return c.getRed() > 0x80 && c.getBlue() > 0x80 && c.getGreen() < 0x40; }
bool blue (juce::Colour c) { return c.getBlue() > 0xa0 && c.getRed() < 0x60 && c.getGreen() < 0x60; }
bool teal (juce::Colour c) { return c.getGreen() > 0x60 && c.getBlue() > 0x60 && c.getRed() < 0x40; }

// The film-strip frames that fill the knob on a shot.
std::vector<size_t> framesShown (const juce::Image& shot)
{
    std::vector<size_t> shown;
    for (size_t i = 0; i < every::filmFrames.size(); ++i)
        if (shareOf (shot, every::filmKnob, every::filmFrames[i], 4) > 0.95f)
            shown.push_back (i);
    return shown;
}
}

TEST_F (EditorOnScreen, aLayoutWithEveryControlKindShowsEachControlWithItsPicturesAndColours)
{
    writeEveryControlInstrument (instruments);
    openEditor (every::panel);
    const juce::Image shot = shoot ("every-control");

    EXPECT_GT (shareOf (shot, { 0, 0, 10, 300 }, every::background, 4), 0.9f) << "the instrument's background picture";
    EXPECT_GT (shareOf (shot, every::label, every::labelText), 0.02f) << "label text";
    EXPECT_GT (shareWhere (shot, every::plainKnob, magenta), 0.05f) << "plain knob's fill";
    EXPECT_GT (shareOf (shot, every::plainKnob, every::knobOutline), 0.005f) << "plain knob's outline";
    EXPECT_EQ (framesShown (shot), std::vector<size_t> { 2 }) << "the film strip's frame for 0 dB (value 5/6)";
    EXPECT_GT (shareOf (shot, every::combo, every::comboBackground), 0.3f) << "combo box";
    EXPECT_GT (shareOf (shot, every::pictureNote, every::noteOff, 4), 0.45f) << "picture button, off half";
    EXPECT_EQ (shareOf (shot, every::pictureNote, every::noteOn), 0.0f) << "picture button, on half";
    EXPECT_GT (shareWhere (shot, every::webButton, blue), 0.5f) << "text button";
    EXPECT_GT (shareWhere (shot, every::textNote, teal), 0.5f) << "text button";
    EXPECT_GT (shareOf (shot, every::fader, every::faderThumb, 4), 0.05f) << "fader thumb";
    EXPECT_GT (shareOf (shot, every::keyboard, every::whiteKeys, 8), 0.3f) << "white keys";
    EXPECT_GT (shareOf (shot, every::keyboard, every::blackKeys, 8), 0.05f) << "black keys";
    EXPECT_GT (shareOf (shot, every::meter, every::meterLit, 4), 0.0f) << "the meter starts lit";
}

TEST_F (EditorOnScreen, everyControlKindWorkedWithThePointerReachesTheEngine)
{
    writeEveryControlInstrument (instruments);
    openEditor (every::panel);
    ASSERT_TRUE (fallsSilentWithin());

    // Nothing sounds, so the meter falls dark; a held momentary note button sounds and
    // lights it, and falls silent when let go.
    pump (2500);
    EXPECT_EQ (shareOf (shoot ("every-control-meter-dark"), every::meter, every::meterLit, 4), 0.0f);
    hold (every::textNote.getCentre());
    EXPECT_TRUE (soundsWithin());
    pump (200);
    EXPECT_GT (shareOf (shoot ("every-control-note-held"), every::meter, every::meterLit, 4), 0.3f);
    screen.release();
    EXPECT_TRUE (fallsSilentWithin());

    // The toggling picture button: one click shows its on half and holds the note, the
    // next shows the off half and ends it.
    click (every::pictureNote.getCentre());
    EXPECT_TRUE (soundsWithin());
    EXPECT_GT (shareOf (shoot ("every-control-note-on"), every::pictureNote, every::noteOn, 4), 0.45f);
    click (every::pictureNote.getCentre());
    EXPECT_TRUE (fallsSilentWithin());
    EXPECT_GT (shareOf (shoot ("every-control-note-off"), every::pictureNote, every::noteOff, 4), 0.45f);

    // Key C3 (note 60), the eighth white key from note 48, sounds while held and shows down.
    hold ({ every::keyboard.getX() + 7 * 16 + 8, every::keyboard.getBottom() - 10 });
    EXPECT_TRUE (soundsWithin());
    pump (200);
    EXPECT_GT (shareOf (shoot ("every-control-key-down"), every::keyboard, every::keyDown, 24), 0.01f);
    screen.release();
    EXPECT_TRUE (fallsSilentWithin());

    // Knobs dragged by the pointer: the plain one up to full right pan, the film strip down
    // to -30 dB and its first frame.
    drag (every::plainKnob.getCentre(), every::plainKnob.getCentre() - juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (records().settings.pan, 1.0f);
    drag (every::filmKnob.getCentre(), every::filmKnob.getCentre() + juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (records().settings.volume, -30.0f);
    EXPECT_EQ (framesShown (shoot ("every-control-volume-down")), std::vector<size_t> { 0 });

    // The fader's thumb dragged to the top: full reverb.
    const auto thumb = centreOf (shoot ("every-control-fader"), every::fader, every::faderThumb);
    drag (thumb, { thumb.x, every::fader.getY() - 50 });
    EXPECT_FLOAT_EQ (records().settings.reverbAmount, 1.0f);

    // The combo box's menu, opened by a click: its three items share the menu's height
    // below the box, found where the panel's background shows again; "High Pass" is the third.
    click (every::combo.getCentre());
    const juce::Image menu = shoot ("every-control-combo-open");
    const juce::Point<int> column { every::combo.getX() + 10, every::combo.getBottom() + 1 };
    int menuBottom = column.y;
    while (menuBottom < menu.getHeight() && ! near (menu.getPixelAt (column.x, menuBottom), every::background, 4))
        ++menuBottom;
    ASSERT_GT (menuBottom - column.y, 30) << "the menu is open below the box";
    click ({ every::combo.getCentreX(), column.y + (menuBottom - column.y) * 5 / 6 });
    EXPECT_EQ (records().settings.filterType, 2);
    shoot ("every-control-high-pass");
}

TEST_F (EditorOnScreen, theWebButtonOpensTheLayoutsWebsiteAsOneArgumentOfTheLauncher)
{
    StandInLauncher launcher;
    writeEveryControlInstrument (instruments);
    openEditor (every::panel);
    click (every::webButton.getCentre());
    EXPECT_EQ (launcher.arguments(), every::website + "\n");
}

TEST_F (EditorOnScreen, hostAutomationMovesThePanelsControls)
{
    writeEveryControlInstrument (instruments);
    openEditor (every::panel);
    const juce::Image before = shoot ("every-control-before-automation");
    const int thumbBefore = centreOf (before, every::fader, every::faderThumb).y;

    for (auto* parameter : instance->getParameters())
    {
        if (parameter->getName (100) == "Gain")
            parameter->setValueNotifyingHost (0.0f);   // -60 dB, below the knob's range
        else if (parameter->getName (100) == "Reverb")
            parameter->setValueNotifyingHost (1.0f);
    }
    pump (500);
    const juce::Image after = shoot ("every-control-after-automation");
    EXPECT_EQ (framesShown (after), std::vector<size_t> { 0 }) << "the volume knob at its lowest";
    EXPECT_LT (centreOf (after, every::fader, every::faderThumb).y, thumbBefore - every::fader.getHeight() / 2)
        << "the reverb fader's thumb moved up";
}
