// The Standalone program with a JACK server running, as a JACK (or PipeWire) user starts
// it: it plays through JACK although ALSA has a device too, a key of its on-screen keyboard
// is heard on its JACK outputs, and it quits cleanly; a device the user chose in its audio
// settings is kept.
#include "JackDummyServer.h"
#include "JackProbe.h"
#include "RunningStandalone.h"

#include "instrument/NDefaultLayout.h"
#include "tests/plugin/InstrumentFolderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace standalonetest;

namespace
{
// Its client in JACK's graph goes by the program's name.
constexpr const char* jackClient = windowTitle;
constexpr float audible = 0.001f;

class StandaloneWithJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (screen.problem(), "");
        ASSERT_EQ (server.problem(), "");
        probe.emplace (server.name());
        ASSERT_EQ (probe->problem(), "");

        // One instrument in the user's library, with the default panel and its keyboard.
        nsptest::TestInstrument instrument;
        instrument.layout = std::string (defaultLayoutXml);
        nsptest::writeInstrument (library.getChildFile ("Test Piano.nse").getFullPathName().toStdString(), instrument);
        // ALSA, the first device type JUCE tries, lists a device too.
        ASSERT_TRUE (alsaConfig.replaceWithText (alsaNullDevice));
    }

    std::map<std::string, std::string> environment() const
    {
        return { { "ALSA_CONFIG_PATH", alsaConfig.getFullPathName().toStdString() },
                 { "JACK_DEFAULT_SERVER", server.name() },
                 { "XDG_DATA_HOME", dataHome.getFullPathName().toStdString() } };
    }

    // The largest magnitude the probe hears over count cycles of the server from now; none
    // when the cycles do not run.
    std::optional<float> peakOverCycles (uint64_t count)
    {
        probe->takePeak();
        const uint64_t start = probe->cycles();
        if (! eventually ([&] { return probe->cycles() >= start + count; }))
            return std::nullopt;
        return probe->takePeak();
    }

    // Whether the probe hears the key at position while it is held. The instrument loads in
    // the background once the window shows, and a key pressed before that stays silent, so
    // the key is held and let go again until it sounds, for at most a minute.
    bool soundsWhileHeld (juce::Point<int> key)
    {
        return eventually (
            [&] {
                probe->takePeak();
                screen.moveTo (key);
                screen.press();
                const bool heard = eventually ([&] { return probe->takePeak() > audible; }, std::chrono::seconds (2));
                screen.release();
                return heard;
            },
            std::chrono::seconds (60));
    }

    // The program's audio settings as saved in its settings file (JUCE's Standalone keeps
    // them in ~/.config/<name>.settings); null when it saved none.
    static std::unique_ptr<juce::XmlElement> savedAudioSetup()
    {
        return juce::PropertiesFile (settingsOptions()).getXmlValue ("audioSetup");
    }

    static void saveAudioSetup (const juce::XmlElement& setup)
    {
        juce::PropertiesFile settings (settingsOptions());
        settings.setValue ("audioSetup", &setup);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    screentest::XScreen screen;
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File dataHome = home.getChildFile ("data");
    const juce::File library = dataHome.getChildFile ("Qarsten Instrument Sounds/Demo - Velmora/Instruments");
    const juce::File alsaConfig = home.getChildFile ("alsa.conf");
    JackDummyServer server { home.getChildFile ("jackd.log").getFullPathName().toStdString() };
    std::optional<JackProbe> probe;

private:
    static juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = windowTitle;
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        return options;
    }
};

// Middle C on the default panel's keyboard (its fifteenth white key from note 36, 12 pixels
// above the panel's bottom edge), the panel filling the window below its title bar within
// an even border.
juce::Point<int> middleC (juce::Rectangle<int> window)
{
    constexpr int panelWidth = 593;
    const int border = (window.getWidth() - panelWidth) / 2;
    return { window.getX() + border + 9 + 14 * 16 + 8, window.getBottom() - border - 12 };
}
}

TEST_F (StandaloneWithJack, PlaysThroughJackWhenAServerRunsAndHearsItsOnScreenKeyboard)
{
    RunningStandalone program (environment());
    ASSERT_TRUE (program.started());
    const auto window = windowOnScreen (screen);
    ASSERT_FALSE (window.isEmpty()) << "no window titled " << windowTitle
                                    << " among: " << screen.windowTitles().joinIntoString (", ");

    std::vector<std::string> outputs;
    ASSERT_TRUE (eventually ([&] { return ! (outputs = probe->outputPortsOf (jackClient)).empty(); }))
        << "no JACK output of a client named " << jackClient;
    EXPECT_EQ (outputs.size(), 2u) << "one output for each of the server's playback ports";
    for (size_t i = 0; i < std::min<size_t> (outputs.size(), 2); ++i)
        ASSERT_TRUE (probe->listenTo (outputs[i], i)) << outputs[i];

    const auto before = peakOverCycles (50);
    ASSERT_TRUE (before.has_value()) << "the server's cycles do not run";
    EXPECT_LE (*before, audible) << "sounds before any key is pressed";
    EXPECT_TRUE (soundsWhileHeld (middleC (window))) << "middle C on the on-screen keyboard was not heard on "
                                                     << outputs.front();

    expectQuitsCleanlyWhenClosed (screen, program);
    // JACK was the program's own choice, not the user's: a later start without a server
    // finds no saved device and takes ALSA's.
    EXPECT_EQ (savedAudioSetup(), nullptr);
}

TEST_F (StandaloneWithJack, KeepsTheDeviceTheUserChoseInItsSettings)
{
    struct Case { const char* name; const char* deviceType; const char* outputDevice; bool onJack; };
    const Case cases[] {
        { "ALSA's null device", "ALSA", "Null output", false },   // JUCE names it by its description
        { "JACK's playback ports", "JACK", "system", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement chosen ("DEVICESETUP");
        chosen.setAttribute ("deviceType", c.deviceType);
        chosen.setAttribute ("audioOutputDeviceName", c.outputDevice);
        chosen.setAttribute ("audioInputDeviceName", "");
        saveAudioSetup (chosen);

        RunningStandalone program (environment());
        ASSERT_TRUE (program.started());
        const auto window = windowOnScreen (screen);
        ASSERT_FALSE (window.isEmpty());
        // The device opens before the window shows: by now its ports are there or never.
        EXPECT_EQ (! probe->outputPortsOf (jackClient).empty(), c.onJack);

        expectQuitsCleanlyWhenClosed (screen, program);
        const auto saved = savedAudioSetup();
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("deviceType"), c.deviceType);
        EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), c.outputDevice);
    }
}
