#include "processor/CPluginSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace CPluginSettings
{
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "pluginsettings";
    o.filenameSuffix = "dat";
    o.folderName = "Nelvaro Sampler Player";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = true;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsBinary;
    o.processLock = nullptr;
    return o;
}

std::unique_ptr<juce::PropertiesFile> open()
{
    return std::make_unique<juce::PropertiesFile> (options());
}

juce::String instrumentsFolderKey()
{
    return juce::String (static_cast<juce::uint32> (JucePlugin_PluginCode)) + ".instruments";
}
}
