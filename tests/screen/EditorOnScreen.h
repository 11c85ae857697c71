#pragma once

// The editor of the built NSPWin.vst3 as a user sees it: opened by JUCE's VST3 hosting in
// a window on the (virtual) X display, photographed from the screen, and worked with the
// pointer through the X server, so every event takes the path a real one takes into the
// plug-in's embedded window. The screenshots are kept in NSP_SCREENSHOT_FOLDER.
#include "ScreenPictures.h"
#include "XScreen.h"

#include "instrument/NSessionState.h"
#include "tests/plugin/ControlTestSupport.h"
#include "tests/plugin/InstrumentFolderFixtures.h"
#include "tools/host/PluginBundleHost.h"
#include "tests/host/InstalledBundleCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace screentest
{
using namespace nsptest;

inline constexpr double sampleRate = 44100.0;
inline constexpr int blockSize = 512;
inline constexpr float audible = 0.001f;
inline const juce::Point<int> editorOrigin { 40, 360 };   // room above and below for drags
inline const juce::Colour windowGrey { 0xffd3d3d3 };

// The instrument file of a one-group instrument that sounds on output pair 1 for every key,
// with the given layout and background picture.
inline std::string writeInstrumentWithLayout (const fs::path& file, const std::string& layout,
                                              const juce::MemoryBlock& background)
{
    writeTone (file.parent_path() / "tone.wav");
    NInstrumentDocument document = nsetest::testDocument();
    NGroupDocument group = nsetest::testGroup ("Group 1", 1);
    group.settings.selectMode = NSelectMode::manual;
    NZoneDocument zone = nsetest::testZone ("tone.wav", 0, 127, {}, toneFrames);
    zone.settings.rootKey = 60;
    group.zones.push_back (zone);
    document.groups.push_back (group);
    document.layoutXml = layout;
    const auto* bytes = static_cast<const uint8_t*> (background.getData());
    document.panelImage.assign (bytes, bytes + background.getSize());
    EXPECT_TRUE (writeInstrumentFile (file.string(), document));
    return file.string();
}

// Runs one of the built programs to its end; what it printed when it fails.
inline ::testing::AssertionResult ranProgram (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return ::testing::AssertionFailure() << "cannot start " << command[0];
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    if (process.getExitCode() != 0)
        return ::testing::AssertionFailure() << command.joinIntoString (" ") << ": " << output;
    return ::testing::AssertionSuccess();
}

class EditorOnScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (installed.make());
        juce::File (NSP_SCREENSHOT_FOLDER).createDirectory();
    }

    static void TearDownTestSuite()
    {
        installed.remove();
    }

    void SetUp() override
    {
        ASSERT_EQ (screen.problem(), juce::String());
        controlTest::ignoreXErrors();
        fs::remove_all (instruments);
        fs::create_directories (instruments);
    }

    void TearDown() override
    {
        screen.release();
        editor.reset();
        instance.reset();
    }

    // Loads the plug-in, opens its editor in a window at origin and waits until the window
    // shows a panel of the expected size (the load, if any, runs meanwhile).
    void openEditor (juce::Rectangle<int> expectedSize, juce::Point<int> origin = editorOrigin)
    {
        auto loaded = nsp::loadVst3Bundle (installed.bundle, sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        instance = std::move (loaded.instance);
        instance->prepareToPlay (sampleRate, blockSize);
        screen.moveTo ({ 0, 0 });   // no key or button shows the pointer over it
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (origin);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (pumpUntil ([&] { return editor->getLocalBounds() == expectedSize; }))
            << "window " << editor->getLocalBounds().toString() << ", expected " << expectedSize.toString();
    }

    // Runs the message loop and, like a host, the audio, for milliseconds.
    void pump (int milliseconds)
    {
        pumpUntil ([] { return false; }, milliseconds);
    }

    // Runs the message loop and the audio until condition holds; false after timeoutMs.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
        while (juce::Time::getMillisecondCounter() < end)
        {
            playBlock();
            controlTest::runMessages (10);
            if (condition())
                return true;
        }
        return false;
    }

    void playBlock()
    {
        if (instance == nullptr)
            return;
        juce::AudioBuffer<float> buffer (32, blockSize);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        lastPeak = pairPeak (buffer, 0);
    }

    bool soundsWithin (int timeoutMs = 3000)
    {
        return pumpUntil ([&] { return lastPeak > audible; }, timeoutMs);
    }

    bool fallsSilentWithin (int timeoutMs = 3000)
    {
        return pumpUntil ([&] { return lastPeak == 0.0f; }, timeoutMs);
    }

    // Shots of the window until shows holds for one (the plug-in paints in its own time) or
    // timeoutMs have passed; the last is kept as name.png among the screenshots.
    juce::Image shootWhen (const juce::String& name, const std::function<bool (const juce::Image&)>& shows, int timeoutMs = 5000)
    {
        juce::Image shot;
        pumpUntil ([&] { return shows (shot = screen.capture (editor->getScreenBounds())); }, timeoutMs);
        keep (shot, name);
        return shot;
    }

    // Keeps shot as name.png among the screenshots.
    static void keep (const juce::Image& shot, const juce::String& name)
    {
        const juce::File file = screenshot (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (shot, out)) << file.getFullPathName();
    }

    juce::Image shoot (const juce::String& name)
    {
        return shootWhen (name, [] (const juce::Image&) { return true; });
    }

    struct ShotCheck
    {
        const char* what;
        std::function<bool (const juce::Image&)> holds;
    };

    // Shots of the window until every check holds for one or timeoutMs have passed; each
    // check is then reported on the last shot, kept as name.png.
    void expectOnScreen (const juce::String& name, const std::vector<ShotCheck>& checks, int timeoutMs = 5000)
    {
        const juce::Image shot = shootWhen (name, [&] (const juce::Image& s) {
            return std::all_of (checks.begin(), checks.end(), [&] (const ShotCheck& c) { return c.holds (s); });
        }, timeoutMs);
        for (const auto& c : checks)
            EXPECT_TRUE (c.holds (shot)) << c.what << "; see " << screenshot (name).getFullPathName();
    }

    static juce::File screenshot (const juce::String& name)
    {
        return juce::File (NSP_SCREENSHOT_FOLDER).getChildFile (name + ".png");
    }

    // The field of the engine's settings, as the state block shows it, once it equals
    // expected or after timeoutMs.
    template <typename Value>
    Value settledField (Value NInstrumentSettings::*field, Value expected, int timeoutMs = 5000)
    {
        Value value {};
        pumpUntil ([&] { return (value = records().settings.*field) == expected; }, timeoutMs);
        return value;
    }

    juce::Point<int> onScreen (juce::Point<int> panelPoint) const
    {
        return editor->getScreenPosition() + panelPoint;
    }

    void click (juce::Point<int> panelPoint)
    {
        clickOnScreen (onScreen (panelPoint));
    }

    void clickOnScreen (juce::Point<int> screenPoint)
    {
        screen.moveTo (screenPoint);
        pump (50);
        screen.press();
        pump (50);
        screen.release();
        pump (200);
    }

    // Opens the instrument menu with a click at panelPoint and picks its instrument at
    // index: the menu's window (JUCE titles it "menu") shares its height, within its
    // border, among the instruments and the "Choose folder..." item below its separator;
    // false when no menu opens.
    bool pickFromInstrumentMenu (juce::Point<int> panelPoint, int index, int instrumentCount, const juce::String& shotName)
    {
        click (panelPoint);
        juce::Rectangle<int> menu;
        if (! pumpUntil ([&] { return ! (menu = screen.boundsOfWindowTitled ("menu")).isEmpty(); }))
            return false;
        pump (200);
        keep (screen.capture (menu), shotName);
        constexpr int border = 2;             // the look-and-feel's menu border
        constexpr int separatorHeight = 10;   // JUCE's, for menus of no standard item height
        const int itemHeight = (menu.getHeight() - 2 * border - separatorHeight) / (instrumentCount + 1);
        clickOnScreen ({ menu.getCentreX(), menu.getY() + border + itemHeight * index + itemHeight / 2 });
        return true;
    }

    // Presses at from, moves in small steps to to and releases there, as a hand does.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        screen.moveTo (onScreen (from));
        pump (50);
        screen.press();
        pump (50);
        constexpr int steps = 20;
        for (int i = 1; i <= steps; ++i)
        {
            screen.moveTo (onScreen (from + (to - from) * i / steps));
            pump (15);
        }
        screen.release();
        pump (200);
    }

    // Presses the left button at panelPoint and keeps it down.
    void hold (juce::Point<int> panelPoint)
    {
        screen.moveTo (onScreen (panelPoint));
        pump (50);
        screen.press();
    }

    NSessionRecords records()
    {
        playBlock();   // changes travel with a block
        const juce::MemoryBlock block = nsp::pluginStateBlock (*instance);
        const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
        const auto parsed = split ? parseSessionRecords (split->records.data(), split->records.size()) : std::nullopt;
        EXPECT_TRUE (parsed.has_value());
        return parsed.value_or (NSessionRecords {});
    }

    static inline InstalledBundleCopy installed;

    ScopedHome home;
    XScreen screen;
    fs::path instruments = installed.instrumentsFolder();
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float lastPeak = 0.0f;
};
} // namespace screentest
