#include "processor/CModuleLocation.h"

#include "platform/ModulePath.h"

CModuleLocation CModuleLocation::fromModulePath (const juce::String& modulePath)
{
    if (! juce::File::isAbsolutePath (modulePath))
        return {};

    const juce::File module (modulePath);
    juce::File representative = module;
    for (auto part = module; ! part.isRoot(); part = part.getParentDirectory())
    {
        if (part.hasFileExtension (".vst3;.lv2"))   // letter case is ignored
        {
            representative = part;
            break;
        }
    }
    return { representative.getParentDirectory(), representative.getFileNameWithoutExtension() };
}

CModuleLocation CModuleLocation::ofThisModule()
{
    juce::String path = juce::String::fromUTF8 (nsp::modulePath().c_str());
    // Code linked into the program itself (the Standalone) is reported by the name the
    // program was started with, which may be relative.
    if (! juce::File::isAbsolutePath (path))
        path = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    return fromModulePath (path);
}

juce::File CModuleLocation::defaultInstrumentsFolder() const
{
    if (homeFolder == juce::File())
        return {};
    return homeFolder.getChildFile (baseName + ".instruments");
}
