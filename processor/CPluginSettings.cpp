/*
 * Decides where the plug-in's settings file lives and opens it. open uses the current location
 * and, if nothing is there yet, copies in the values from the former one. Both locations end in
 * the same folder and file name and differ only in the base folder.
 */
#include "processor/CPluginSettings.h"

#include "processor/CUserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace CPluginSettings
{
namespace
{
constexpr const char* folderName = "Nelvaro Sampler Player";
constexpr const char* fileName = "pluginsettings.dat";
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
    auto settings = std::make_unique<juce::PropertiesFile> (file(), options());
    const auto former = formerFile();
    // An existing current file wins, so old values cannot overwrite newer ones on a later start.
    if (! settings->getFile().existsAsFile() && former.existsAsFile())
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
