#pragma once

#include <juce_core/juce_core.h>

// Where the plug-in sits on disk. The module file is the shared object inside a VST3 or LV2
// bundle, or the Standalone executable. What the user sees, copies and keeps instruments
// beside is the bundle (or the executable), so its folder is the plug-in's home: the
// default instruments folder lies there, named after the bundle, and the file choosers
// start there.
struct CModuleLocation
{
    juce::File homeFolder;   // the folder that holds the bundle or executable; none when unknown
    juce::String baseName;   // the bundle's or executable's name without its extension

    // [any; allocates] From the module file's path: the innermost of the path's parts that
    // ends in ".vst3" or ".lv2" (letter case ignored; the module file itself included) is
    // the bundle; without one the module file stands for itself.
    static CModuleLocation fromModulePath (const juce::String& modulePath);

    // [any; allocates] The module of the running plug-in.
    static CModuleLocation ofThisModule();

    // [any; allocates] homeFolder/baseName.instruments; none when the home folder is
    // unknown.
    juce::File defaultInstrumentsFolder() const;
};
