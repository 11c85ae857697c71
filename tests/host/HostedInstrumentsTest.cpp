// The plug-in as a DAW meets it, through a copy of the built VST3 bundle with an
// instruments folder beside it: its parameters, programs, session state and loading.
#include "tools/host/InstrumentLoadWait.h"
#include "tools/host/PluginBundleHost.h"

#include "tests/host/InstalledBundleCopy.h"

#include "instrument/NSessionState.h"
#include "tests/core/SessionBlocks.h"
#include "tests/plugin/InstrumentFolderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

using namespace nsptest;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr float audible = 0.01f;

using Bytes = std::vector<uint8_t>;

juce::MemoryBlock toBlock (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

// The settings records of a state block, or none when they are not whole.
std::optional<NSessionRecords> recordsOf (const juce::MemoryBlock& block)
{
    const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
    return split ? parseSessionRecords (split->records.data(), split->records.size()) : std::nullopt;
}

NGroupSettings groupRecord (int outputPair, int32_t active)
{
    NGroupSettings settings = nsetest::testGroup ("", active).settings;
    settings.outputPair = outputPair;
    settings.selectMode = NSelectMode::manual;
    return settings;
}

class HostedInstruments : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (installed.make());
    }

    static void TearDownTestSuite()
    {
        installed.remove();
    }

    void SetUp() override
    {
        fs::remove_all (instruments);
        fs::create_directories (instruments);
    }

    std::string addInstrument (const std::string& relative, const TestInstrument& spec = {}, bool writeSamples = true)
    {
        return writeInstrument (instruments / relative, spec, writeSamples);
    }

    std::unique_ptr<juce::AudioPluginInstance> open()
    {
        auto loaded = nsp::loadVst3Bundle (installed.bundle, sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        if (loaded.instance != nullptr)
            loaded.instance->prepareToPlay (sampleRate, blockSize);
        return std::move (loaded.instance);
    }

    // One block that starts note 60.
    static juce::AudioBuffer<float> play (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (32, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        instance.processBlock (buffer, midi);
        return buffer;
    }

    // Plays blocks until condition holds for one; false after timeoutMs.
    static bool playUntil (juce::AudioPluginInstance& instance, const std::function<bool (const juce::AudioBuffer<float>&)>& condition,
                           int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            if (condition (play (instance)))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return false;
    }

    // Polls condition until it holds; false after timeoutMs.
    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }

    static bool waitForSound (juce::AudioPluginInstance& instance, int pair)
    {
        return playUntil (instance, [pair] (const auto& buffer) { return pairPeak (buffer, pair) > audible; });
    }

    // The peak of a pair once the level has settled.
    static float settledPeak (juce::AudioPluginInstance& instance, int pair)
    {
        for (int i = 0; i < 8; ++i)
            play (instance);
        return pairPeak (play (instance), pair);
    }

    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    static inline InstalledBundleCopy installed;

    ScopedHome home;
    fs::path instruments = installed.instrumentsFolder();
};


const TestInstrument threeGroups { .name = "Three",
                                   .groups = { { .outputPair = 0, .active = 1 },
                                               { .outputPair = 1, .active = 0 },
                                               { .outputPair = 2, .active = 0 } } };
} // namespace

TEST_F (HostedInstruments, SeesTheSevenParametersWithTheirIdsNamesLabelsAndDefaults)
{
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    struct Expected { const char* id; const char* name; const char* label; float defaultNormalised; };
    const Expected expected[] {
        { "2", "Gain", "dB", 60.0f / 66.0f },
        { "3", "Pan", "", 0.5f },
        { "6", "Reverb", "", 0.0f },
        { "1", "Glide Time", "s", 0.0f },
        { "10", "Filter Cutoff Frequency", "", 1.0f },
        { "4", "LFO Rate", "hz", 0.999f / 19.999f },
        { "5", "LFO Depth", "", 1.0f },
    };

    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultNormalised, 1e-5f);
        EXPECT_TRUE (p->isAutomatable());
        // JUCE's VST3 IDs: the hash of the text ID, kept positive. Saved automation finds
        // its parameters as long as the text IDs stay.
        const auto hash = static_cast<juce::uint32> (juce::String (e.id).hashCode()) & 0x7fffffffu;
        EXPECT_EQ (p->getParameterID(), juce::String (hash));
    }
}

TEST_F (HostedInstruments, AutomationWithoutAnEditorReachesTheEngine)
{
    addInstrument ("tone.nse");
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForSound (*instance, 0));
    // After a load the plug-in tells the host the instrument's settings, on a thread of its
    // own: a parameter the host moves before that report arrives is then told the
    // instrument's value. The instrument's cutoff, 0, differs from the parameter's default.
    ASSERT_TRUE (waitUntil ([&] {
        const auto* cutoff = parameterNamed (*instance, "Filter Cutoff Frequency");
        const auto* depth = parameterNamed (*instance, "LFO Depth");
        return cutoff->getValue() == 0.0f && depth->getValue() == 0.0f;
    })) << "the load's settings reach the host";
    const float before = settledPeak (*instance, 0);
    parameterNamed (*instance, "Gain")->setValueNotifyingHost (0.0f);
    EXPECT_NEAR (settledPeak (*instance, 0) / before, 0.001f, 0.0005f) << "-60 dB";

    struct Case { const char* name; float normalised; float NInstrumentSettings::*field; float expected; };
    const Case cases[] {
        { "Filter Cutoff Frequency", 0.5f, &NInstrumentSettings::filterCutoff, 0.03125f },
        { "LFO Rate", 0.0f, &NInstrumentSettings::lfoRate, 0.001f },
        { "Glide Time", 1.0f, &NInstrumentSettings::glideTime, 1000.0f },
        { "Pan", 1.0f, &NInstrumentSettings::pan, 1.0f },
        { "Gain", 0.0f, &NInstrumentSettings::volume, -60.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* p = parameterNamed (*instance, c.name);
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (c.normalised);
        // The change travels with the next block; the state may show it a block or two
        // later, as the plug-in's own message thread is done with the load's report.
        float field = 0.0f;
        playUntil (*instance, [&] (const auto&) {
            const auto records = recordsOf (nsp::pluginStateBlock (*instance));
            field = records ? records->settings.*c.field : -1.0f;
            return std::abs (field - c.expected) < 1e-5f;
        }, 2000);
        EXPECT_NEAR (field, c.expected, 1e-5f);
    }
}

TEST_F (HostedInstruments, ListsTheInstrumentsFolderAsProgramsInNaturalOrderAndLoadsOnAProgramChange)
{
    addInstrument ("Piano 10/ten.nse", { .name = "Ten", .groups = { { .outputPair = 1 } } });
    addInstrument ("Piano 2/two.NSE", { .name = "Two", .groups = { { .outputPair = 0 } } });
    riff::writeFile (instruments / "broken.nse", { 'N', 'S', 'X', ' ' });
    auto instance = open();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getNumPrograms(), 2);
    EXPECT_EQ (instance->getProgramName (0), "Two");
    EXPECT_EQ (instance->getProgramName (1), "Ten");
    ASSERT_TRUE (waitForSound (*instance, 0)) << "the first program loads at once";

    instance->setCurrentProgram (1);
    ASSERT_TRUE (playUntil (*instance, [] (const auto& b) { return pairPeak (b, 1) > audible && pairPeak (b, 0) == 0.0f; }));

    // Quiet it through its parameter; a reload would bring the instrument's own gain back.
    parameterNamed (*instance, "Gain")->setValueNotifyingHost (0.0f);
    const float quiet = settledPeak (*instance, 1);
    instance->setCurrentProgram (1);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_NEAR (settledPeak (*instance, 1), quiet, quiet * 0.1f);
}

TEST_F (HostedInstruments, KeepsPlayingBlocksWhileAnInstrumentLoadsAndSoundsItAfterwards)
{
    addInstrument ("a.nse", { .groups = { { .outputPair = 0 } } });
    TestInstrument large { .name = "Large" };
    large.groups.clear();
    for (int g = 0; g < 48; ++g)
        large.groups.push_back ({ .outputPair = 5, .active = g == 0 ? 1 : 0, .sample = sampleName (g) });
    addInstrument ("b.nse", large);
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForSound (*instance, 0));

    enum Heard { first, silence, second, other };
    std::vector<Heard> heard;   // the audio thread's until it has been joined
    std::atomic<bool> secondHeard { false };
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop)
        {
            const auto buffer = play (*instance);
            const float a = pairPeak (buffer, 0), b = pairPeak (buffer, 5);
            if (a > audible && b == 0.0f)
                heard.push_back (first);
            else if (b > audible && a == 0.0f)
                heard.push_back (second);
            else
                heard.push_back (buffer.getMagnitude (0, blockSize) == 0.0f ? silence : other);
            secondHeard = secondHeard || heard.back() == second;
        }
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    instance->setCurrentProgram (1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! secondHeard && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    stop = true;
    audio.join();

    // The old instrument, silence while the file is read, then the new one only.
    auto it = heard.begin();
    while (it != heard.end() && *it == first)
        ++it;
    while (it != heard.end() && *it == silence)
        ++it;
    EXPECT_NE (it, heard.end()) << "the new instrument sounds";
    EXPECT_TRUE (std::all_of (it, heard.end(), [] (Heard h) { return h == second; }));
}

TEST_F (HostedInstruments, ASessionRoundTripsTheCurrentGroupAndTheActiveGroups)
{
    addInstrument ("a first.nse");
    const auto three = addInstrument ("three.nse", threeGroups);
    auto first = open();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (waitForSound (*first, 0));

    NInstrumentSettings settings = recordsOf (nsp::pluginStateBlock (*first))->settings;
    settings.volume = -6.0f;
    nsp::restorePluginStateBlock (*first, toBlock (nsetest::sessionBlock (three, settings, 2,
                                                                          { groupRecord (0, 0), groupRecord (1, 1), groupRecord (2, 1) })));
    ASSERT_TRUE (playUntil (*first, [] (const auto& b) {
        return pairPeak (b, 1) > audible && pairPeak (b, 2) > audible && pairPeak (b, 0) == 0.0f;
    }));

    const juce::MemoryBlock saved = nsp::pluginStateBlock (*first);
    const auto records = recordsOf (saved);
    ASSERT_TRUE (records.has_value());
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (saved.getData())), juce::String (three));
    EXPECT_EQ (records->currentGroup, 2);
    ASSERT_EQ (records->groups.size(), 3u);
    EXPECT_EQ (records->groups[0].active, 0);
    EXPECT_EQ (records->groups[1].active, 1);
    EXPECT_EQ (records->groups[2].active, 1);
    EXPECT_FLOAT_EQ (records->settings.volume, -6.0f);
    first.reset();

    auto second = open();
    ASSERT_NE (second, nullptr);
    nsp::restorePluginStateBlock (*second, saved);
    ASSERT_TRUE (waitForSound (*second, 1));
    EXPECT_EQ (nsp::pluginStateBlock (*second), saved);
}

TEST_F (HostedInstruments, ASessionSavedWithoutAnInstrumentBeginsWithAZeroByteAndRestoresNothing)
{
    auto empty = open();
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getNumPrograms(), 0);
    const juce::MemoryBlock block = nsp::pluginStateBlock (*empty);
    ASSERT_EQ (block.getSize(), 1u + 592 + 8 + 580);
    EXPECT_EQ (block[0], 0);
    empty.reset();

    addInstrument ("tone.nse");
    auto loaded = open();
    ASSERT_NE (loaded, nullptr);
    ASSERT_TRUE (waitForSound (*loaded, 0));
    const juce::MemoryBlock before = nsp::pluginStateBlock (*loaded);
    nsp::restorePluginStateBlock (*loaded, block);
    EXPECT_GT (settledPeak (*loaded, 0), audible);
    EXPECT_EQ (nsp::pluginStateBlock (*loaded), before);
}

TEST_F (HostedInstruments, RestoringTheSameSessionTwiceLoadsOnceAndAppliesTwice)
{
    addInstrument ("a first.nse");
    const auto b = addInstrument ("b.nse", { .groups = { { .outputPair = 1 } } });
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForSound (*instance, 0));
    NInstrumentSettings settings = recordsOf (nsp::pluginStateBlock (*instance))->settings;

    auto session = [&] (float volume) {
        settings.volume = volume;
        return toBlock (nsetest::sessionBlock (b, settings, 0, { groupRecord (1, 1) }));
    };
    nsp::restorePluginStateBlock (*instance, session (0.0f));
    ASSERT_TRUE (waitForSound (*instance, 1));
    const float loud = settledPeak (*instance, 1);

    // Were the file read again, the read would fail now and the session stay unapplied.
    fs::remove (b);
    nsp::restorePluginStateBlock (*instance, session (-20.0f));
    EXPECT_TRUE (playUntil (*instance, [loud] (const auto& buffer) {
        return std::abs (pairPeak (buffer, 1) / loud - 0.1f) < 0.01f;
    }));
}

TEST_F (HostedInstruments, SurvivesHostileStateBlocks)
{
    const auto path = addInstrument ("tone.nse");
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForSound (*instance, 0));
    const juce::MemoryBlock good = nsp::pluginStateBlock (*instance);
    const size_t settingsEnd = path.size() + 1 + 592;

    auto patched = [&] (size_t offset, int32_t value) {
        juce::MemoryBlock block (good);
        block.copyFrom (&value, static_cast<int> (offset), 4);
        return block;
    };
    juce::MemoryBlock noZero (700);
    noZero.fillWith ('x');
    juce::Random random (42);
    juce::MemoryBlock garbage (5000);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = static_cast<char> (random.nextInt (256));

    struct Case { const char* label; juce::MemoryBlock block; };
    const Case cases[] {
        { "empty", {} },
        { "no zero byte", noZero },
        { "cut inside the settings", juce::MemoryBlock (good.getData(), settingsEnd - 10) },
        { "negative group count", patched (settingsEnd, -5) },
        { "huge group count", patched (settingsEnd, std::numeric_limits<int32_t>::max()) },
        { "current group far outside", patched (settingsEnd + 4, 1 << 30) },
        { "random bytes", garbage },
        { "a path that names nothing", juce::MemoryBlock ("nowhere\0\1\2\3", 11) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        nsp::restorePluginStateBlock (*instance, c.block);
        for (int i = 0; i < 4; ++i)
            play (*instance);
        const auto records = recordsOf (nsp::pluginStateBlock (*instance));
        ASSERT_TRUE (records.has_value());
        EXPECT_TRUE (records->groupsComplete);
    }

    nsp::restorePluginStateBlock (*instance, good);
    EXPECT_TRUE (waitForSound (*instance, 0)) << "the instrument still plays";
}

// Regression: a host restoring a session whose instrument the plug-in refused saw nothing of
// the refusal, and nsp-render waited out its whole load timeout.
TEST_F (HostedInstruments, ARefusedInstrumentIsToldInTheSessionStateWithWhyUntilTheNextLoad)
{
    const auto good = addInstrument ("good.nse");
    const fs::path elsewhere = fs::absolute (home.path ("Elsewhere")).lexically_normal();
    const auto cut = writeInstrument (elsewhere / "cut.nse", {});
    fs::resize_file (cut, fs::file_size (cut) - 16);
    writeInstrument (elsewhere / "text.nse", {});
    juce::File (juce::String ((elsewhere / "text.nse").string())).replaceWithText ("no instrument");
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForSound (*instance, 0));

    struct Case { const char* label; std::string path; std::string reason; };
    const Case cases[] {
        { "missing", (elsewhere / "gone.nse").string(), "no such file" },
        { "not an instrument file", (elsewhere / "text.nse").string(), "not an instrument file" },
        { "cut off in its last zone", cut, "damaged" },
        { "a folder", elsewhere.string(), "cannot be read: is a directory" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Bytes block;
        appendSessionPath (block, c.path);
        nsp::restorePluginStateBlock (*instance, toBlock (block));
        const auto outcome = nsp::waitForInstrumentLoad (*instance, c.path, 120000);
        EXPECT_EQ (outcome.result, nsp::InstrumentLoadOutcome::Result::refused);
        EXPECT_EQ (outcome.reason, c.reason);

        const juce::MemoryBlock saved = nsp::pluginStateBlock (*instance);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (saved.getData())), juce::String (good))
            << "the session keeps the instrument last loaded";
    }

    Bytes block;
    appendSessionPath (block, good);
    nsp::restorePluginStateBlock (*instance, toBlock (block));
    EXPECT_EQ (nsp::waitForInstrumentLoad (*instance, good, 120000).result, nsp::InstrumentLoadOutcome::Result::loaded);
    const auto records = recordsOf (nsp::pluginStateBlock (*instance));
    ASSERT_TRUE (records.has_value());
    EXPECT_FALSE (records->loadFailure.has_value()) << "a load that went well leaves no report";
}

TEST_F (HostedInstruments, FindsMovedSamplesBesideTheInstrumentAndInTheStoredFolder)
{
    const fs::path library = home.path ("Library");
    writeTone (instruments / "Old/deep/C4.WAV");
    writeTone (library / "Strings/d4.wav");
    home.storeValue ("missing folder", juce::String (library.string()));
    addInstrument ("kit.nse", { .groups = { { .outputPair = 0, .sample = "Old/c4.wav" }, { .outputPair = 1, .sample = "Gone/d4.wav" } } },
                   false);

    auto instance = open();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (playUntil (*instance, [] (const auto& b) { return pairPeak (b, 0) > audible && pairPeak (b, 1) > audible; }));
}

TEST_F (HostedInstruments, AScanOfTheDefaultSearchPathStoresItInTheSettingsFile)
{
    home.storeValue (instrumentsKey, juce::String (home.path ("deleted").string()));
    addInstrument ("tone.nse");
    auto instance = open();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForSound (*instance, 0));
    // The folder beside the bundle, then the user's and the system's libraries.
    const fs::path library = "Qarsten Instrument Sounds/Demo - Velmora/Instruments";
    const juce::StringArray searchPath { instruments.string(), (home.dataHome() / library).string(),
                                         (home.systemData() / library).string() };
    EXPECT_EQ (home.storedValue (instrumentsKey), searchPath.joinIntoString (";"));
}

TEST_F (HostedInstruments, RemovingThePlugInWhileItLoadsEndsTheLoad)
{
    addInstrument ("a.nse");
    TestInstrument large { .name = "Large" };
    large.groups.clear();
    for (int g = 0; g < 64; ++g)
        large.groups.push_back ({ .sample = sampleName (g) });
    const auto path = addInstrument ("b.nse", large);

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        auto instance = open();
        ASSERT_NE (instance, nullptr);
        Bytes block;
        appendSessionPath (block, path);
        nsp::restorePluginStateBlock (*instance, toBlock (block));
        std::this_thread::sleep_for (std::chrono::milliseconds (attempt * 3));
        const auto before = std::chrono::steady_clock::now();
        instance.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (5));
    }
}
