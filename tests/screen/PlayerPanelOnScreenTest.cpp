// The player panel on screen: the default layout, the panels of the instruments our tools
// write, and a layout with every control kind, their pictures and colours, and each
// control worked with the pointer.
#include "EditorOnScreen.h"
#include "EveryControlLayout.h"

#include "instrument/NDefaultLayout.h"
#include "tests/plugin/StandInLauncher.h"
#include "tests/tool/TestSoundFonts.h"

#include <fstream>

using namespace screentest;
using namespace screentest::every;

TEST_F (EditorOnScreen, TheDefaultLayoutShowsItsPanelAndItsKeysAndKnobReachTheEngine)
{
    writeInstrumentWithLayout (instruments / "default.nse", std::string (defaultLayoutXml), {});
    openEditor ({ 0, 0, 593, 242 });
    expectOnScreen ("default-layout", {
        { "the built-in background covers the window",
          [] (const auto& s) { return shareOf (s, s.getBounds(), windowGrey, 4) < 0.2f; } },
        { "the instrument's name in white", showsMoreThan (0.003f, { 173, 62, 286, 21 }, juce::Colours::white) },
    });
    const juce::Image shot = shoot ("default-layout");

    // Note 60, middle C, the fifteenth white key from note 36, sounds while it is held.
    ASSERT_TRUE (fallsSilentWithin());
    hold ({ 9 + 14 * 16 + 8, 230 });
    EXPECT_TRUE (soundsWithin());
    screen.release();
    EXPECT_TRUE (fallsSilentWithin());

    // The volume knob, dragged down to its lowest, sets -30 dB and turns on screen.
    const juce::Rectangle<int> volumeKnob { 393, 124, 40, 40 };
    drag (volumeKnob.getCentre(), volumeKnob.getCentre() + juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (settledField (&NInstrumentSettings::volume, -30.0f), -30.0f);
    expectOnScreen ("default-layout-volume-down",
                    { { "the knob turned", [&] (const auto& s) { return changedShare (shot, s, volumeKnob) > 0.02f; } } });
}

namespace
{
// The panels of the instruments the tools write: the demo's own and the importers' default.
const juce::Rectangle<int> demoPanel { 0, 0, 640, 300 };
const juce::Rectangle<int> defaultPanel { 0, 0, 593, 242 };
const juce::Rectangle<int> demoName { 110, 10, 292, 24 };
const juce::Rectangle<int> defaultName { 173, 62, 286, 21 };

// A panel of another size than theirs, on the instrument that sorts after them.
void writeOtherInstrument (const fs::path& instruments)
{
    writeInstrumentWithLayout (instruments / "Other.nse", "<player width=\"400\" height=\"200\"/>", {});
}

struct ToolInstrument
{
    const char* name;
    std::function<::testing::AssertionResult (const fs::path& instruments, const fs::path& sources)> write;
    juce::Rectangle<int> panel, nameField;
};

const ToolInstrument toolInstruments[] {
    { "demo", [] (const fs::path& instruments, const fs::path&) {
          return ranProgram ({ NSP_MAKE_DEMO_EXECUTABLE, juce::String (instruments.string()) });
      }, demoPanel, demoName },
    { "import-sfz", [] (const fs::path& instruments, const fs::path& sources) {
          writeTone (sources / "tone.wav");
          std::ofstream (sources / "Tone.sfz") << "<region> sample=tone.wav pitch_keycenter=60\n";
          return ranProgram ({ NSP_TOOL_EXECUTABLE, "import-sfz", juce::String ((sources / "Tone.sfz").string()),
                               juce::String ((instruments / "Tone.nse").string()) });
      }, defaultPanel, defaultName },
    { "import-sf2", [] (const fs::path& instruments, const fs::path& sources) {
          if (! riff::writeFile (sources / "Test.sf2", sf2test::build (sf2test::testFont())))
              return ::testing::AssertionFailure() << "cannot write the font";
          return ranProgram ({ NSP_TOOL_EXECUTABLE, "import-sf2", juce::String ((sources / "Test.sf2").string()),
                               juce::String ((instruments / "Font.nse").string()) });
      }, defaultPanel, defaultName },
};
} // namespace

TEST_F (EditorOnScreen, EveryInstrumentOurToolsWriteOpensWithItsPanelAndNoLayoutError)
{
    const fs::path sources = home.path ("sources");
    for (const auto& tool : toolInstruments)
    {
        SCOPED_TRACE (tool.name);
        fs::remove_all (instruments);
        fs::create_directories (instruments);
        fs::create_directories (sources);
        ASSERT_TRUE (tool.write (instruments, sources));

        openEditor (tool.panel);
        pump (500);
        EXPECT_EQ (screen.windowTitles(), juce::StringArray ({ "" })) << "no box, only the editor's window";
        expectOnScreen (juce::String ("tool-") + tool.name, {
            { "the instrument's name in white", showsMoreThan (0.003f, tool.nameField, juce::Colours::white) },
        });
        editor.reset();
        instance.reset();
    }
}

TEST_F (EditorOnScreen, TheDemoInstrumentShowsItsControlsAndItsInstrumentMenuListsTheFolder)
{
    ASSERT_TRUE (toolInstruments[0].write (instruments, {}));
    writeOtherInstrument (instruments);
    openEditor (demoPanel);

    const juce::Colour knobFill { 0xff6fa3e0 };
    const juce::Rectangle<int> gainKnob { 22, 104, 48, 48 };
    const std::vector<juce::Rectangle<int>> knobs { gainKnob, { 82, 104, 48, 48 }, { 142, 104, 48, 48 }, { 274, 104, 48, 48 },
                                                    { 382, 104, 48, 48 }, { 454, 104, 48, 48 }, { 556, 104, 48, 48 } };
    std::vector<ShotCheck> checks {
        { "the instrument's name", showsMoreThan (0.003f, demoName, juce::Colours::white) },
        { "the group's name", showsMoreThan (0.003f, demoName.translated (0, 30), juce::Colours::white) },
        { "the white keys", showsMoreThan (0.4f, { 32, 206, 576, 86 }, juce::Colour (0xfff2f4f7), 8) },
        { "the menu's button", showsMoreThan (0.3f, { 474, 10, 96, 24 }, juce::Colour (0xffc8d4e6), 40) },
        { "the filter's choice", showsMoreThan (0.3f, { 250, 172, 96, 20 }, juce::Colour (0xff0b1017), 8) },
    };
    for (const auto& knob : knobs)
        checks.push_back ({ "a knob's outline", showsMoreThan (0.01f, knob, juce::Colour (0xff8fa3bd), 40) });
    expectOnScreen ("demo-panel", checks);

    // Its gain knob, dragged down to its lowest, sets -30 dB.
    drag (gainKnob.getCentre(), gainKnob.getCentre() + juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (settledField (&NInstrumentSettings::volume, -30.0f), -30.0f);

    // The menu lists the demo and the other instrument of the folder; the second loads.
    ASSERT_TRUE (pickFromInstrumentMenu ({ 474 + 48, 22 }, 1, 2, "demo-instrument-menu")) << "the instrument menu opens";
    EXPECT_TRUE (pumpUntil ([&] { return editor->getLocalBounds().getWidth() == 400; })) << "the other instrument's panel";
}

namespace
{
void writeEveryControlInstrument (const fs::path& instruments, const juce::String& website = "https://qarsten.example/player")
{
    writeInstrumentWithLayout (instruments / "every.nse", layoutText (website).toStdString(), pngBytes (backgroundPicture()));
}

bool magenta (juce::Colour c) { return c.getRed() > 0x80 && c.getBlue() > 0x80 && c.getGreen() < 0x40; }
bool blue (juce::Colour c) { return c.getBlue() > 0xa0 && c.getRed() < 0x60 && c.getGreen() < 0x60; }
bool teal (juce::Colour c) { return c.getGreen() > 0x60 && c.getBlue() > 0x60 && c.getRed() < 0x40; }

// The film-strip knob shows frame, and only it, filling its bounds.
std::function<bool (const juce::Image&)> showsOnlyFrame (size_t frame)
{
    return [frame] (const juce::Image& shot) {
        for (size_t i = 0; i < filmFrames.size(); ++i)
            if ((shareOf (shot, filmKnob, filmFrames[i], 4) > 0.95f) != (i == frame))
                return false;
        return true;
    };
}
}

TEST_F (EditorOnScreen, ALayoutWithEveryControlKindShowsEachControlWithItsPicturesAndColours)
{
    writeEveryControlInstrument (instruments);
    openEditor (panel);
    expectOnScreen ("every-control", {
        { "the instrument's background picture", showsMoreThan (0.9f, { 0, 0, 10, 300 }, background, 4) },
        { "label text", showsMoreThan (0.02f, label, labelText) },
        { "plain knob's fill", [] (const auto& s) { return shareWhere (s, plainKnob, magenta) > 0.05f; } },
        { "plain knob's outline", showsMoreThan (0.005f, plainKnob, knobOutline) },
        { "the film strip's frame for 0 dB (value 5/6)", showsOnlyFrame (2) },
        { "combo box", showsMoreThan (0.3f, combo, comboBackground) },
        { "picture button, off half", showsMoreThan (0.45f, pictureNote, noteOff, 4) },
        { "picture button, not the on half", showsNone (pictureNote, noteOn) },
        { "web button", [] (const auto& s) { return shareWhere (s, webButton, blue) > 0.5f; } },
        { "note button", [] (const auto& s) { return shareWhere (s, textNote, teal) > 0.5f; } },
        { "fader thumb", showsMoreThan (0.05f, fader, faderThumb, 4) },
        { "white keys", showsMoreThan (0.3f, keyboard, whiteKeys, 8) },
        { "black keys", showsMoreThan (0.05f, keyboard, blackKeys, 8) },
        { "the meter starts lit", showsMoreThan (0.0f, meter, meterLit, 4) },
    });
}

TEST_F (EditorOnScreen, EveryControlKindWorkedWithThePointerReachesTheEngine)
{
    writeEveryControlInstrument (instruments);
    openEditor (panel);
    ASSERT_TRUE (fallsSilentWithin());

    // Nothing sounds, so the meter falls dark; a held momentary note button sounds, lights
    // the meter and shows its key down on the keyboard, and falls silent when let go.
    expectOnScreen ("every-control-meter-dark", { { "the meter fallen dark", showsNone (meter, meterLit, 4) } });
    hold (textNote.getCentre());
    EXPECT_TRUE (soundsWithin());
    const juce::Rectangle<int> keyE { keyboard.getX() + 9 * 16 + 3, keyboard.getBottom() - 20, 10, 15 };   // note 64
    expectOnScreen ("every-control-note-held", { { "the meter lit by the note", showsMoreThan (0.3f, meter, meterLit, 4) },
                                                 { "the note's key shown down", showsMoreThan (0.9f, keyE, keyDown) } });
    screen.release();
    EXPECT_TRUE (fallsSilentWithin());

    // The toggling picture button: one click shows its on half and holds the note, the
    // next shows the off half and ends it.
    click (pictureNote.getCentre());
    EXPECT_TRUE (soundsWithin());
    expectOnScreen ("every-control-note-on", { { "the button's on half", showsMoreThan (0.45f, pictureNote, noteOn, 4) } });
    click (pictureNote.getCentre());
    EXPECT_TRUE (fallsSilentWithin());
    expectOnScreen ("every-control-note-off", { { "the button's off half", showsMoreThan (0.45f, pictureNote, noteOff, 4) } });

    // Note 60, middle C, the eighth white key from note 48, sounds while held and shows down.
    hold ({ keyboard.getX() + 7 * 16 + 8, keyboard.getBottom() - 10 });
    EXPECT_TRUE (soundsWithin());
    expectOnScreen ("every-control-key-down", { { "key 60 shown down", showsMoreThan (0.01f, keyboard, keyDown) } });
    screen.release();
    EXPECT_TRUE (fallsSilentWithin());

    // Knobs dragged by the pointer: the plain one up to full right pan, the film strip down
    // to -30 dB and its first frame.
    drag (plainKnob.getCentre(), plainKnob.getCentre() - juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (settledField (&NInstrumentSettings::pan, 1.0f), 1.0f);
    drag (filmKnob.getCentre(), filmKnob.getCentre() + juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (settledField (&NInstrumentSettings::volume, -30.0f), -30.0f);
    expectOnScreen ("every-control-volume-down", { { "the film strip's first frame", showsOnlyFrame (0) } });

    // The fader's thumb dragged to the top: full reverb.
    const auto thumb = centreOf (shoot ("every-control-fader"), fader, faderThumb);
    drag (thumb, { thumb.x, fader.getY() - 50 });
    EXPECT_FLOAT_EQ (settledField (&NInstrumentSettings::reverbAmount, 1.0f), 1.0f);

    // The combo box's menu, opened by a click: its three items share the menu's height
    // below the box, found where the panel's background shows again; "High Pass" is the third.
    click (combo.getCentre());
    const juce::Point<int> column { combo.getX() + 10, combo.getBottom() + 1 };
    const juce::Image menu = shootWhen ("every-control-combo-open", [&] (const auto& s) {
        return ! near (s.getPixelAt (column.x, column.y + 20), background, 4);
    });
    int menuBottom = column.y;
    while (menuBottom < menu.getHeight() && ! near (menu.getPixelAt (column.x, menuBottom), background, 4))
        ++menuBottom;
    ASSERT_GT (menuBottom - column.y, 30) << "the menu is open below the box";
    click ({ combo.getCentreX(), column.y + (menuBottom - column.y) * 5 / 6 });
    EXPECT_EQ (settledField<int32_t> (&NInstrumentSettings::filterType, NFilterType::highPass), NFilterType::highPass);
    shoot ("every-control-high-pass");
}

TEST_F (EditorOnScreen, ANoteTheHostPlaysShowsItsKeyDownOnTheKeyboardUntilItsNoteOff)
{
    writeEveryControlInstrument (instruments);
    openEditor (panel);
    ASSERT_TRUE (fallsSilentWithin());
    const juce::Rectangle<int> keyE { keyboard.getX() + 9 * 16 + 3, keyboard.getBottom() - 20, 10, 15 };   // note 64

    // The window's timer, not the audio thread, feeds the host's notes to the keyboard.
    auto playFromHost = [this] (const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (32, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        instance->processBlock (buffer, midi);
    };
    playFromHost (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    EXPECT_TRUE (soundsWithin());
    expectOnScreen ("every-control-host-note-on", { { "the host's key shown down", showsMoreThan (0.9f, keyE, keyDown) } });

    playFromHost (juce::MidiMessage::noteOff (1, 64));
    EXPECT_TRUE (fallsSilentWithin());
    expectOnScreen ("every-control-host-note-off", { { "the key shown up again", showsNone (keyE, keyDown) } });
}

TEST_F (EditorOnScreen, TheWebButtonOpensTheLayoutsWebsiteAsOneArgumentOfTheLauncherAndNeverThroughAShell)
{
    StandInLauncher launcher;
    const std::string marker = launcher.file ("ran");
    struct Case
    {
        std::string website;
        bool opened;
    };
    // A shell would run what follows ';' or '$(' and create the marker file.
    const Case cases[] {
        { "https://qarsten.example/player?from=panel&x=1;>" + marker, true },
        { "https://qarsten.example/$(touch " + marker + ")", false },
        { "https://qarsten.example/\";touch " + marker + ";\"", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.website);
        writeEveryControlInstrument (instruments, c.website);
        openEditor (panel);
        click (webButton.getCentre());
        EXPECT_EQ (launcher.arguments (c.opened ? 5000 : 500), c.opened ? c.website + "\n" : "");
        EXPECT_FALSE (fs::exists (marker));
        fs::remove (launcher.file ("arguments"));
        editor.reset();
        instance.reset();
    }
}

TEST_F (EditorOnScreen, HostAutomationMovesThePanelsControls)
{
    writeEveryControlInstrument (instruments);
    openEditor (panel);
    const juce::Image before = shootWhen ("every-control-before-automation", [] (const auto& s) {
        return shareOf (s, fader, faderThumb, 4) > 0.05f;
    });
    const int thumbBefore = centreOf (before, fader, faderThumb).y;

    for (auto* parameter : instance->getParameters())
    {
        if (parameter->getName (100) == "Gain")
            parameter->setValueNotifyingHost (0.0f);   // -60 dB, below the knob's range
        else if (parameter->getName (100) == "Reverb")
            parameter->setValueNotifyingHost (1.0f);
    }
    expectOnScreen ("every-control-after-automation", {
        { "the volume knob at its lowest", showsOnlyFrame (0) },
        { "the reverb fader's thumb moved up", [&] (const auto& s) {
            return centreOf (s, fader, faderThumb).y < thumbBefore - fader.getHeight() / 2;
        } },
    });
}
