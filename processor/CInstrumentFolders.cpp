#include "processor/CInstrumentFolders.h"

#include "processor/CUserFolders.h"

namespace CInstrumentFolders
{
juce::File libraryIn (const juce::File& dataFolder, const juce::String& vendor, const juce::String& product)
{
    return dataFolder.getChildFile (juce::File::createLegalFileName (vendor))
        .getChildFile (juce::File::createLegalFileName (product))
        .getChildFile ("Instruments");
}

juce::String defaultSearchPath (const CModuleLocation& module, const juce::String& vendor, const juce::String& product)
{
    juce::Array<juce::File> folders;
    if (const auto beside = module.defaultInstrumentsFolder(); beside != juce::File())
        folders.add (beside);
    if (const auto user = CUserFolders::dataHome(); user != juce::File())
        folders.add (libraryIn (user, vendor, product));
    for (const auto& system : CUserFolders::dataDirs())
        folders.add (libraryIn (system, vendor, product));

    juce::StringArray parts;
    for (const auto& folder : folders)
    {
        const auto path = folder.getFullPathName();
        parts.add (path.containsChar (';') ? path.quoted() : path);
    }
    return parts.joinIntoString (";");
}
}
