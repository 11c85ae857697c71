#pragma once

// The built VST3 bundle copied into a temporary "Plug-Ins" folder, as a DAW installs it,
// so the plug-in's instruments folder beside it belongs to the tests alone.
#include "tests/core/TempFolder.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

namespace nsptest
{
class InstalledBundleCopy
{
public:
    // Test thread, once per suite. Copies NSP_VST3_BUNDLE; false when the copy fails.
    bool make()
    {
        folder = std::make_unique<TempFolder>();
        bundle = juce::File (folder->file ("Plug-Ins/NSPWin.vst3").string());
        return juce::File (NSP_VST3_BUNDLE).copyDirectoryTo (bundle);
    }

    // Test thread: removes the copy and everything beside it.
    void remove() { folder.reset(); }

    // The instruments folder the copied plug-in lists.
    std::filesystem::path instrumentsFolder() const
    {
        return std::filesystem::path (bundle.getSiblingFile ("NSPWin.instruments").getFullPathName().toStdString());
    }

    juce::File bundle;

private:
    std::unique_ptr<TempFolder> folder;
};
} // namespace nsptest
