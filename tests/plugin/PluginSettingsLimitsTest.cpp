// A settings file beyond its limits is damaged: a compressed file of 1 MB that inflated to
// 1 GiB made the plug-in take 15 s and 2.1 GB to construct. Such a file is inflated only to
// the limit, never read whole, and the plug-in starts from the defaults.
#include "processor/CNSP.h"
#include "processor/CPluginSettings.h"

#include "InstrumentFolderFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>

using namespace nsptest;

namespace
{
// How the framework marks its binary settings files, plain and compressed.
const int plainMark = static_cast<int> (juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
const int compressedMark = static_cast<int> (juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));

// Writes bytes copies of 'a' to out, a piece at a time.
void writeRun (juce::OutputStream& out, juce::int64 bytes)
{
    constexpr int pieceSize = 1 << 20;
    juce::HeapBlock<char> piece (pieceSize);
    std::memset (piece, 'a', pieceSize);
    for (juce::int64 left = bytes; left > 0; left -= pieceSize)
        out.write (piece, static_cast<size_t> (std::min<juce::int64> (left, pieceSize)));
}

// A settings file as the framework writes it compressed: its mark, then the deflated
// values, the given ones and one more whose key is a text of paddingBytes letters.
juce::MemoryBlock compressedSettings (const juce::StringPairArray& values, juce::int64 paddingBytes)
{
    juce::MemoryOutputStream file;
    file.writeInt (compressedMark);
    {
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.writeInt (values.size() + 1);
        for (int i = 0; i < values.size(); ++i)
        {
            zipped.writeString (values.getAllKeys()[i]);
            zipped.writeString (values.getAllValues()[i]);
        }
        writeRun (zipped, paddingBytes);
        zipped.writeByte (0);
        zipped.writeString ({});
    }
    return file.getMemoryBlock();
}

// The file of the fault: 1 MB that inflates to 1 GiB, with values that must not be taken.
juce::MemoryBlock gibibyteSettings (const juce::String& instrumentsFolder = "/from the large file")
{
    juce::StringPairArray values;
    values.set (instrumentsKey, instrumentsFolder);
    values.set (CPluginSettings::missingFolderKey, "/from the large file");
    return compressedSettings (values, juce::int64 { 1 } << 30);
}

// Stored bytes of exactly length bytes: the mark, then letters.
juce::MemoryBlock plainSettingsOfLength (juce::int64 length)
{
    juce::MemoryOutputStream file;
    file.writeInt (plainMark);
    writeRun (file, length - 4);
    return file.getMemoryBlock();
}

// Compressed, its contents exactly length bytes once inflated.
juce::MemoryBlock compressedSettingsHolding (juce::int64 length)
{
    juce::MemoryOutputStream file;
    file.writeInt (compressedMark);
    {
        juce::GZIPCompressorOutputStream zipped (file, 9);
        writeRun (zipped, length);
    }
    return file.getMemoryBlock();
}

// Counts the bytes read from the stream it wraps.
class CountingStream final : public juce::InputStream
{
public:
    explicit CountingStream (juce::InputStream& wrapped) : source (wrapped) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }
    int read (void* destination, int bytes) override
    {
        const int got = source.read (destination, bytes);
        bytesRead += std::max (got, 0);
        return got;
    }

    juce::int64 bytesRead = 0;

private:
    juce::InputStream& source;
};

bool withinLimits (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream stored (bytes, false);
    return CPluginSettings::withinLimits (stored);
}

void writeTo (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

long peakKilobytesSoFar()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

TEST (PluginSettingsLimits, AFileOf1MbThatInflatesTo1GibIsInflatedNoFurtherThanTheLimit)
{
    const juce::MemoryBlock bytes = gibibyteSettings();
    ASSERT_LE (static_cast<juce::int64> (bytes.getSize()), CPluginSettings::largestStoredSize) << "small enough on disk";

    juce::MemoryInputStream source (bytes, false);
    CountingStream counted (source);
    EXPECT_FALSE (CPluginSettings::withinLimits (counted));
    // A megabyte of letters deflates to about a kilobyte; the inflater reads ahead a little.
    EXPECT_LT (counted.bytesRead, static_cast<juce::int64> (bytes.getSize() / 8)) << "of " << bytes.getSize() << " bytes";
}

TEST (PluginSettingsLimits, TheLimitsHoldToTheByte)
{
    const juce::int64 stored = CPluginSettings::largestStoredSize, content = CPluginSettings::largestContentSize;
    EXPECT_TRUE (withinLimits (plainSettingsOfLength (stored)));
    EXPECT_FALSE (withinLimits (plainSettingsOfLength (stored + 1)));
    EXPECT_TRUE (withinLimits (compressedSettingsHolding (content)));
    EXPECT_FALSE (withinLimits (compressedSettingsHolding (content + 1)));
    EXPECT_TRUE (withinLimits (compressedSettings ({}, 0)));
    EXPECT_TRUE (withinLimits (juce::MemoryBlock())) << "an empty file is damaged in another way";
}

TEST (PluginSettingsLimits, AFileBeyondThemIsSetAsideAndTheNextSaveReplacesIt)
{
    ScopedHome home;
    juce::StringPairArray values;
    values.set (CPluginSettings::missingFolderKey, "/from the large file");
    const juce::MemoryBlock large = compressedSettings (values, CPluginSettings::largestContentSize * 8);
    writeTo (home.settingsFile(), large);

    {
        auto settings = CPluginSettings::open();
        EXPECT_EQ (settings->getFile(), home.settingsFile());
        EXPECT_EQ (settings->getValue (CPluginSettings::missingFolderKey), "") << "the defaults";
        settings->setValue (CPluginSettings::loadInstrumentKey, "/picked");
        EXPECT_TRUE (settings->saveIfNeeded());
    }
    EXPECT_EQ (home.storedValue (CPluginSettings::loadInstrumentKey), "/picked");
    EXPECT_EQ (home.storedValue (CPluginSettings::missingFolderKey), "");
    juce::MemoryBlock setAside;
    ASSERT_TRUE (home.settingsFile().getSiblingFile ("pluginsettings.dat.too-large").loadFileAsData (setAside));
    EXPECT_EQ (setAside, large) << "kept as it was";
}

TEST (PluginSettingsLimits, AFormerFileBeyondThemIsNotTakenOver)
{
    ScopedHome home;
    juce::StringPairArray values;
    values.set (CPluginSettings::missingFolderKey, "/from the large file");
    writeTo (home.formerSettingsFile(), compressedSettings (values, CPluginSettings::largestContentSize * 8));

    EXPECT_EQ (CPluginSettings::open()->getValue (CPluginSettings::missingFolderKey), "");
    EXPECT_FALSE (home.settingsFile().exists());
    EXPECT_TRUE (home.formerSettingsFile().existsAsFile());
}

TEST (PluginSettingsLimits, ThePluginConstructsWithTheDefaultsInLittleMemory)
{
    ScopedHome home;
    const auto stored = home.path ("stored");
    writeInstrument (stored / "s.nse", { .name = "Stored" });
    writeInstrument (home.dataHome() / "Qarsten Instrument Sounds" / "Demo - Velmora" / "Instruments" / "m.nse", { .name = "Mine" });
    writeTo (home.settingsFile(), gibibyteSettings (juce::String (stored.string())));

    const long peakBefore = peakKilobytesSoFar();
    CNSP processor;
    ASSERT_TRUE (waitForLoader (processor));
    EXPECT_LT (peakKilobytesSoFar() - peakBefore, 256 * 1024) << "kilobytes more at the peak";
    ASSERT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Mine") << "the default folders, not the stored one";
    EXPECT_EQ (processor.getSettingsFile().getValue (CPluginSettings::missingFolderKey), "");
}
