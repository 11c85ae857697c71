#include "tools/render/NPluginRender.h"

#include "instrument/NSessionState.h"
#include "tools/host/InstrumentLoadWait.h"
#include "tools/host/PluginBundleHost.h"

#include <filesystem>

namespace
{
// Long enough for an instrument with many samples read from a slow disk.
constexpr int loadTimeoutMs = 120000;

class PluginTarget final : public NRenderTarget
{
public:
    bool open (const NRenderCommand& command, std::string& error)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const juce::File bundle = cwd.getChildFile (juce::String::fromUTF8 (command.pluginBundle.c_str()));
        if (! bundle.exists())
        {
            error = "the plug-in " + bundle.getFullPathName().toStdString() + " does not exist";
            return false;
        }
        auto loaded = nsp::loadVst3Bundle (bundle, command.sampleRate, static_cast<int> (command.blockFrames));
        instance = std::move (loaded.instance);
        if (instance == nullptr)
        {
            error = "cannot load the plug-in: " + loaded.error.toStdString();
            return false;
        }

        // The rate reaches the engine before the instrument is read.
        instance->setNonRealtime (true);
        instance->prepareToPlay (command.sampleRate, static_cast<int> (command.blockFrames));
        channels = instance->getTotalNumOutputChannels();

        // Bytes, not text: a folder's name need not be UTF-8, and the plug-in takes it as it is.
        const std::string path = std::filesystem::absolute (command.instrumentPath).lexically_normal().string();
        std::vector<uint8_t> state;
        appendSessionPath (state, path);
        nsp::restorePluginStateBlock (*instance, juce::MemoryBlock (state.data(), state.size()));
        const auto outcome = nsp::waitForInstrumentLoad (*instance, path, loadTimeoutMs);
        if (outcome.result == nsp::InstrumentLoadOutcome::Result::refused)
            error = "the plug-in cannot load the instrument " + path + ": " + outcome.reason;
        else if (outcome.result == nsp::InstrumentLoadOutcome::Result::timedOut)
            error = "the plug-in did not load " + path + " within " + std::to_string (loadTimeoutMs / 1000) + " s";
        return outcome.result == nsp::InstrumentLoadOutcome::Result::loaded;
    }

    ~PluginTarget() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    int channelCount() const override { return channels; }

    void renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames) override
    {
        midi.clear();
        for (const auto& e : events)
        {
            const uint8_t bytes[3] { e.status, e.data1, e.data2 };
            midi.addEvent (bytes, 1 + channelMessageDataBytes (e.status), static_cast<int> (e.offset));
        }
        juce::AudioBuffer<float> buffer (outputs, channels, frames);
        instance->processBlock (buffer, midi);
    }

private:
    juce::ScopedJuceInitialiser_GUI juce;   // first made, last gone
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
    int channels = 0;
};
} // namespace

std::unique_ptr<NRenderTarget> openPluginTarget (const NRenderCommand& command, std::string& error)
{
    auto target = std::make_unique<PluginTarget>();
    if (! target->open (command, error))
        return nullptr;
    return target;
}
