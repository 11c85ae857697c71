// What idle instances of the built VST3 cost in one host process: N instances, each with
// the instrument loaded (its Reverb parameter set to REVERB, 0 to 1, when given), one note
// played at the start and then nothing, their blocks of
// 512 frames processed one instance after the other as a host's audio thread does. After
// the warm-up (long enough for the note and any reverb tail to end) the processing thread's
// CPU time over the seconds of audio is printed, as a share of one core:
//   nsp_idle_instances BUNDLE.vst3 INSTRUMENT.nse INSTANCES [SECONDS] [WARM-UP SECONDS] [REVERB]
// Unpaced: the same work as paced, without waiting for the wall clock.

#include "instrument/NSessionState.h"
#include "tools/host/InstrumentLoadWait.h"
#include "tools/host/PluginBundleHost.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockFrames = 512;

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

std::unique_ptr<juce::AudioPluginInstance> loadedInstance (const juce::File& bundle, const std::string& instrument)
{
    auto loaded = nsp::loadVst3Bundle (bundle, sampleRate, blockFrames);
    if (loaded.instance == nullptr)
    {
        std::cerr << "cannot load the plug-in: " << loaded.error << "\n";
        return nullptr;
    }
    loaded.instance->prepareToPlay (sampleRate, blockFrames);
    std::vector<uint8_t> state;
    appendSessionPath (state, instrument);
    nsp::restorePluginStateBlock (*loaded.instance, juce::MemoryBlock (state.data(), state.size()));
    if (nsp::waitForInstrumentLoad (*loaded.instance, instrument, 120000).result != nsp::InstrumentLoadOutcome::Result::loaded)
    {
        std::cerr << "the plug-in did not load " << instrument << "\n";
        return nullptr;
    }
    return std::move (loaded.instance);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: nsp_idle_instances BUNDLE.vst3 INSTRUMENT.nse INSTANCES [SECONDS] [WARM-UP SECONDS] [REVERB]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (std::filesystem::absolute (argv[1]).string());
    const std::string instrument = std::filesystem::absolute (argv[2]).lexically_normal().string();
    const int count = std::stoi (argv[3]);
    const double seconds = argc > 4 ? std::stod (argv[4]) : 60.0;
    const double warmUp = argc > 5 ? std::stod (argv[5]) : 30.0;
    const float reverb = argc > 6 ? std::stof (argv[6]) : -1.0f;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < count; ++i)
        if (auto instance = loadedInstance (bundle, instrument))
            instances.push_back (std::move (instance));
        else
            return 1;
    for (auto& instance : instances)
        for (auto* parameter : instance->getParameters())
            if (reverb >= 0.0f && parameter->getName (32) == "Reverb")
                parameter->setValueNotifyingHost (reverb);

    const int channels = instances.empty() ? 2 : instances.front()->getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (channels, blockFrames);
    juce::MidiBuffer note, nothing;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0);
    note.addEvent (juce::MidiMessage::noteOff (1, 60), blockFrames / 2);
    const auto blocksOf = [] (double s) { return static_cast<long> (s * sampleRate / blockFrames); };
    const auto process = [&] (long blocks, bool first) {
        for (long block = 0; block < blocks; ++block)
            for (auto& instance : instances)
            {
                juce::MidiBuffer& midi = first && block == 0 ? note : nothing;
                instance->processBlock (buffer, midi);
                nothing.clear();
            }
    };
    process (blocksOf (warmUp), true);
    const double before = threadSeconds();
    process (blocksOf (seconds), false);
    const double used = threadSeconds() - before;
    const double audio = static_cast<double> (blocksOf (seconds) * blockFrames) / sampleRate;
    std::cout << count << " instances: " << used << " s of processor for " << audio << " s of audio, "
              << 100.0 * used / audio << " % of a core\n";
    for (auto& instance : instances)
        instance->releaseResources();
    return 0;
}
