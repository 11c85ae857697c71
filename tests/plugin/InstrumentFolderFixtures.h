#pragma once

// Instruments folders and settings files for the tests of the processor, whether driven
// directly or through the built bundle: instruments that sound on chosen output pairs, a
// home folder of the test's own for the settings file, and the peak of an output pair.

#include "instrument/NInstrumentWriter.h"
#include "tests/core/InstrumentDocuments.h"
#include "tests/core/TempFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nsptest
{
namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for no value) while this lives.
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const std::optional<std::string>& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        set (value);
    }

    ~ScopedVariable() { set (previous); }

    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    void set (const std::optional<std::string>& value)
    {
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// HOME and the XDG base folders point into a fresh folder while this lives, so the settings
// file the processor opens and the instruments it finds there are the test's own, never
// the user's.
class ScopedHome
{
public:
    ScopedHome() = default;

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    fs::path path (const std::string& name = {}) const { return folder.file (name); }

    // XDG_DATA_HOME and the one folder of XDG_DATA_DIRS.
    fs::path dataHome() const { return folder.file ("home/.local/share"); }
    fs::path systemData() const { return folder.file ("system"); }

    // Where the plug-in keeps its settings file: below XDG_CONFIG_HOME.
    juce::File settingsFile() const
    {
        return juce::File (folder.file ("home/.config/Nelvaro Sampler Player/pluginsettings.dat").string());
    }

    // Where earlier versions kept it: below HOME itself.
    juce::File formerSettingsFile() const
    {
        return juce::File (folder.file ("home/Nelvaro Sampler Player/pluginsettings.dat").string());
    }

    // The file's values as a fresh reader sees them on disk.
    juce::String storedValue (const juce::String& key) const { return storedValue (settingsFile(), key); }

    static juce::String storedValue (const juce::File& settings, const juce::String& key)
    {
        juce::PropertiesFile::Options options;
        options.ignoreCaseOfKeyNames = true;
        juce::PropertiesFile file (settings, options);
        return file.getValue (key);
    }

    void storeValue (const juce::String& key, const juce::String& value) const { storeValue (settingsFile(), key, value); }

    static void storeValue (const juce::File& settings, const juce::String& key, const juce::String& value)
    {
        juce::PropertiesFile::Options options;
        options.ignoreCaseOfKeyNames = true;
        options.storageFormat = juce::PropertiesFile::storeAsBinary;
        settings.getParentDirectory().createDirectory();
        juce::PropertiesFile file (settings, options);
        file.setValue (key, value);
        file.saveIfNeeded();
    }

private:
    TempFolder folder;
    ScopedVariable homeVariable { "HOME", folder.file ("home").string() };
    ScopedVariable configVariable { "XDG_CONFIG_HOME", folder.file ("home/.config").string() };
    ScopedVariable dataVariable { "XDG_DATA_HOME", folder.file ("home/.local/share").string() };
    ScopedVariable dataDirsVariable { "XDG_DATA_DIRS", folder.file ("system").string() };
};

inline const juce::String instrumentsKey = "1363694146.instruments";

// One group of a test instrument, switched by hand only: a looping zone over keys
// keyLow..keyHigh that plays sample, a WAV file found relative to the instrument file.
struct TestGroup
{
    std::string name;   // "Group n" when empty
    int outputPair = 0;
    int32_t active = 1;
    std::string sample = "tone.wav";
    int keyLow = 0;
    int keyHigh = 127;
};

struct TestInstrument
{
    std::string name = "Test Piano";
    std::string vendor = "Test Vendor";
    uint32_t colour = 0xff336699;
    std::vector<TestGroup> groups { TestGroup {} };
    std::string layout;   // the test documents' own when empty
};

inline constexpr int toneFrames = 2000;

// "s<n>.wav", the sample of the n-th group of a large test instrument. (Built by appending:
// GCC 12 reports a false overlap for a literal added to a temporary string.)
inline std::string sampleName (int n)
{
    return std::string ("s").append (std::to_string (n)).append (".wav");
}

// A 16-bit mono tone of toneFrames frames with a loop, at path.
inline bool writeTone (const fs::path& path, int seed = 1)
{
    fs::create_directories (path.parent_path());
    return riff::writeFile (path, nsetest::testWave (1, toneFrames, seed));
}

// Writes the instrument file and, unless writeSamples is false, each group's sample next
// to it. Returns the file's path.
inline std::string writeInstrument (const fs::path& file, const TestInstrument& spec, bool writeSamples = true)
{
    fs::create_directories (file.parent_path());
    NInstrumentDocument document = nsetest::testDocument();
    document.name = spec.name;
    document.vendor = spec.vendor;
    document.settings.instrumentColour = spec.colour;
    if (! spec.layout.empty())
        document.layoutXml = spec.layout;
    for (size_t g = 0; g < spec.groups.size(); ++g)
    {
        const TestGroup& group = spec.groups[g];
        NGroupDocument groupDocument
            = nsetest::testGroup (group.name.empty() ? "Group " + std::to_string (g + 1) : group.name, group.active);
        groupDocument.settings.outputPair = group.outputPair;
        groupDocument.settings.selectMode = NSelectMode::manual;   // the active groups stay as a test sets them
        NZoneDocument zone = nsetest::testZone (group.sample, group.keyLow, group.keyHigh, {}, toneFrames);
        zone.settings.rootKey = 60;
        groupDocument.zones.push_back (zone);
        document.groups.push_back (groupDocument);
        if (writeSamples)
            writeTone (file.parent_path() / group.sample, static_cast<int> (g + 1));
    }
    EXPECT_TRUE (writeInstrumentFile (file.string(), document)) << file;
    return file.string();
}

// The larger peak of the two channels of an output pair.
inline float pairPeak (const juce::AudioBuffer<float>& buffer, int pair)
{
    if (2 * pair + 1 >= buffer.getNumChannels())
        return 0.0f;
    return std::max (buffer.getMagnitude (2 * pair, 0, buffer.getNumSamples()),
                     buffer.getMagnitude (2 * pair + 1, 0, buffer.getNumSamples()));
}
} // namespace nsptest
