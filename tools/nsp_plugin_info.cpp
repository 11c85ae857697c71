// Loads the built plug-in bundle through VST3 hosting and prints what a host sees.
#include "tools/common/NCommandLine.h"
#include "tools/host/PluginBundleHost.h"

#include <iostream>

namespace
{
constexpr const char* usage = "usage: nsp-plugin-info PATH/NSPWin.vst3\n"
                              "       nsp-plugin-info --help | -h\n";
constexpr const char* details = "Loads the VST3 bundle as a host does and prints what the host sees: its name, vendor,\n"
                                "version, MIDI ports, programs and output buses.\n";
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    // Answered before JUCE starts: help needs no display.
    if (const auto status = answerHelpOrUnknownOption ({ "nsp-plugin-info", usage, details }, {}, arguments, std::cout, std::cerr))
        return *status;
    if (arguments.size() != 1)
    {
        std::cerr << usage;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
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
