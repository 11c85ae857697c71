#pragma once

#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"
#include "processor/NoteMessageFifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The audio processor the host drives: owns the engine, declares sixteen stereo
// outputs, turns host MIDI into engine events and keeps the meters' peak levels.
class CNSP : public juce::AudioProcessor,
             public NSEDelegate
{
public:
    static constexpr int outputBusCount = 16;
    static constexpr int levelSlotCount = 34;   // 32 channels, then all left, all right

    CNSP();
    ~CNSP() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;   // audio or message thread
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;   // audio thread
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;   // audio thread
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // NSEDelegate
    bool progress (float fraction, const std::string& groupName, const std::string& sampleReference) override;
    void groupsChanged() override;
    std::string sampleFileMissing (const std::string& path) override;
    void valuesChanged() override;

    // Message thread: the editor says whether it is on screen; only then does the
    // audio thread feed it note messages.
    void setEditorVisible (bool visible) noexcept { editorVisible.store (visible); }

    // Message thread: the editor takes what the audio thread left for it.
    NoteMessageFifo& noteMessages() noexcept { return noteFifo; }
    juce::MidiKeyboardState& keyboardState() noexcept { return onScreenKeyboardState; }
    float readAndResetLevel (int slot) noexcept { return levels[(size_t) slot].exchange (0.0f, std::memory_order_relaxed); }
    float loadingProgress() const noexcept { return loadFraction.load (std::memory_order_relaxed); }

    // Set by engine callbacks on any thread, taken by the editor's timer.
    bool takePanelRefreshRequest() noexcept { return panelRefreshRequested.exchange (false); }

    NInstrument engine;

    juce::String vendorName;
    juce::String pluginName;
    juce::StringArray instrumentFiles;
    juce::HashMap<juce::String, juce::String> instrumentNames;
    int loadedIndex = -1;
    std::atomic<bool> loadInProgress { false };
    std::atomic<bool> loadSucceeded { true };

private:
    static BusesProperties makeBusesProperties();
    void updateLevels (const juce::AudioBuffer<float>& buffer) noexcept;

    juce::String loadedPath;
    std::array<std::atomic<float>, levelSlotCount> levels {};
    std::atomic<bool> editorVisible { false };
    std::atomic<bool> panelRefreshRequested { false };
    std::atomic<float> loadFraction { 0.0f };
    NoteMessageFifo noteFifo;
    juce::MidiKeyboardState onScreenKeyboardState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CNSP)
};
