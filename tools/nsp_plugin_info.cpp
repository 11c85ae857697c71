// Loads the built plug-in bundle through VST3 hosting and prints what a host sees.
#include "tools/host/PluginBundleHost.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: nsp-plugin-info PATH/NSPWin.vst3\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! bundle.exists())
    {
        std::cerr << "nsp-plugin-info: " << bundle.getFullPathName() << " does not exist\n";
        return 1;
    }

    const auto plugin = nsp::loadVst3Bundle (bundle, 44100.0, 512);
    if (plugin.instance == nullptr)
    {
        std::cerr << "nsp-plugin-info: cannot load the plug-in: " << plugin.error << "\n";
        return 1;
    }

    std::cout << nsp::describeForHost (plugin);
    return 0;
}
