// The Standalone program: JUCE's own Standalone application, whose window asks for JACK's
// default output while a JACK server (JACK's own or PipeWire's) runs. JUCE on its own takes
// the first device type that lists a device, ALSA, which a JACK user does not want; a device
// the user chose in the audio settings is saved and still wins over this wish.
//
// JUCE's wrapper is built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1 so that it leaves the
// application to us; this file compiles JUCE's application class with the switch off, once,
// and only changes the window it makes.
#undef JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
#define JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP 0
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterApp.cpp>

#include <memory>

namespace
{
// The JACK output JUCE would open first while a JACK server runs; empty when none runs or
// no libjack is installed. JACK's client is opened without starting a server, so this never
// waits for one.
juce::String runningJackOutput()
{
    const std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return {};
    jack->scanForDevices();
    return jack->getDeviceNames (false)[jack->getDefaultDeviceIndex (false)];
}

class CStandaloneApp : public juce::StandaloneFilterApp
{
public:
    juce::StandaloneFilterWindow* createWindow() override
    {
        return new juce::StandaloneFilterWindow (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false, runningJackOutput());
    }
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (CStandaloneApp)
