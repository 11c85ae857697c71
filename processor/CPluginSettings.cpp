#include "processor/CPluginSettings.h"

#include "processor/CUserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace CPluginSettings
{
namespace
{
constexpr const char* folderName = "Nelvaro Sampler Player";
constexpr const char* fileName = "pluginsettings.dat";

// The framework's mark at the start of a compressed properties file.
constexpr int compressedMark = static_cast<int> (juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));

// Whether the stream ends within limit bytes; reads at most one piece past the limit.
bool endsWithin (juce::InputStream& in, juce::int64 limit)
{
    constexpr int pieceSize = 16384;
    juce::HeapBlock<char> piece (pieceSize);
    juce::int64 total = 0;
    for (int got = 0; (got = in.read (piece, pieceSize)) > 0;)
        if ((total += got) > limit)
            return false;
    return true;
}

// A file that cannot be opened is no danger: the framework cannot read it either.
bool fileWithinLimits (const juce::File& settings)
{
    juce::FileInputStream stored (settings);
    return ! stored.openedOk() || withinLimits (stored);
}
} // namespace

bool withinLimits (juce::InputStream& stored)
{
    const juce::int64 length = stored.getTotalLength();
    if (length < 0 || length > largestStoredSize)
        return false;
    if (stored.readInt() != compressedMark)
        return true;
    juce::GZIPDecompressorInputStream inflated (stored);
    return endsWithin (inflated, largestContentSize);
}

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "pluginsettings";
    o.filenameSuffix = "dat";
    o.folderName = folderName;
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = true;
    o.doNotSave = false;
    // A changed value is written about three seconds later unless saveIfNeeded is called sooner.
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsBinary;
    o.processLock = nullptr;
    return o;
}

juce::File file()
{
    const auto config = CUserFolders::configHome();
    if (config == juce::File())
        return {};
    return config.getChildFile (folderName).getChildFile (fileName);
}

juce::File formerFile()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File())
        return {};
    return home.getChildFile (folderName).getChildFile (fileName);
}

std::unique_ptr<juce::PropertiesFile> open()
{
    auto path = file();
    // Moved aside, a file beyond the limits is never read by the framework; one that cannot
    // be moved leaves the values in memory only.
    const bool tooLarge = path.existsAsFile() && ! fileWithinLimits (path);
    if (tooLarge && ! path.moveFileTo (path.getSiblingFile (path.getFileName() + ".too-large")))
        path = juce::File();
    auto settings = std::make_unique<juce::PropertiesFile> (path, options());
    const auto former = formerFile();
    if (! tooLarge && ! settings->getFile().existsAsFile() && former.existsAsFile() && fileWithinLimits (former))
    {
        const juce::PropertiesFile previous (former, options());
        settings->addAllPropertiesFrom (previous);
        settings->saveIfNeeded();
    }
    return settings;
}

juce::String instrumentsFolderKey()
{
    // The unsigned cast keeps codes above 0x7fffffff from printing as negative. A code 'Abcd'
    // would give "1096967012.instruments".
    return juce::String (static_cast<juce::uint32> (JucePlugin_PluginCode)) + ".instruments";
}
}
