#pragma once

#include "editor/CLookAndFeel.h"
#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"
#include "instrument/NSessionState.h"
#include "processor/CInstrumentList.h"
#include "processor/CLevelSlots.h"
#include "processor/CMessageThreadBridge.h"
#include "processor/CUserInterface.h"
#include "processor/NoteMessageFifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CNSPGUI;

// The audio processor the host drives: owns the engine, declares sixteen stereo outputs,
// turns host MIDI into engine events, keeps the meters' peak levels, lists the instruments
// of the instruments folder as the host's programs, loads them on its loader thread, keeps
// its state in the host's session and its folders in the per-user settings file.
//
// Threads: the host calls the processor from its audio thread and from its own thread for
// everything else, which is the message thread or, inside a VST3 host on Linux before an
// editor has opened, a host thread beside the plug-in's own message thread; every
// operation below that a host calls is safe from either.
class CNSP : public juce::AudioProcessor,
             public juce::VST3ClientExtensions,
             public NSEDelegate
{
public:
    static constexpr int outputBusCount = 16;

    // [message; allocates, locks, reads disk] Reads the settings file, scans the
    // instruments folder and starts loading its first instrument.
    CNSP();
    // [message; locks] Ends a running load first, waiting for it; it never waits for a
    // dialog. Saves the settings file.
    ~CNSP() override;

    // juce::AudioProcessor
    const juce::String getName() const override;   // [message]
    // [message; locks] Never during a block: JUCE's wrappers call it when the host
    // activates the plug-in (VST3 setActive); it takes the audio lock all the same. A rate
    // given while a load holds the instrument is taken over when the load ends.
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;   // [message]
    using juce::AudioProcessor::processBlock;   // the double-precision one stays the framework's
    // [audio] Hands the host's MIDI to the engine and renders the block. Offline (a bounce)
    // no one waits for the streaming thread, so it fills the disk voices' buffers itself,
    // reading the disk.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // [any] Constant answers.
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    // [message; locks] Never during a block: JUCE's VST3 wrapper calls it when the host
    // stops processing (setProcessing (false)), a call VST3 also allows on the host's
    // processing thread, between blocks. Takes the audio lock. Releases every sounding
    // voice, unless a load holds the instrument, which replaces the voices anyway.
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;   // [message; allocates]
    bool hasEditor() const override;   // [any]
    // [message; locks] The programs are the instruments of the last scan.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    // [message; allocates, locks, reads disk] Loads the program's instrument, as loadInstrument.
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;   // [message; locks]
    void changeProgramName (int index, const juce::String& newName) override;   // [message]
    // [message; allocates, locks] Never waits for a load, but waits for a running block.
    void getStateInformation (juce::MemoryBlock& destination) override;
    // [message; allocates, locks, reads disk] Loads the session's instrument, as
    // loadInstrument, or only applies its settings when it is the instrument last requested.
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;   // [any]

    // NSEDelegate
    bool progress (float fraction, const std::string& groupName, const std::string& sampleReference) override;   // [loader]
    void groupsChanged() override;   // [any]
    // [loader; allocates, locks, reads disk] Searches for the sample and, while the editor
    // is on screen, may wait for the user to choose its folder.
    std::string sampleFileMissing (const std::string& path) override;
    void valuesChanged() override;   // [any]

    // juce::VST3ClientExtensions: the VST3 host's handler, which hears of program list
    // changes; null when the host drops it.
    void setIComponentHandler (Steinberg::FUnknown* handler) override;   // [message]

    // Instruments

    // [message; allocates, locks, reads disk] Waits at most a second for a running load
    // and reads the header of the requested file. Starts loading the instrument at index
    // of the program list, or at path (which wins when given); state, when not empty, is
    // the records part of a session block, applied once the file has been read.
    // A request for the path last requested loads nothing: with applyIfSame and a state,
    // only the state is applied, on the loader thread.
    void loadInstrument (int index, const juce::String& path, const juce::MemoryBlock& state, bool applyIfSame);

    // [message; allocates, locks, reads disk] Reads the headers of the files it finds.
    // Lists the instruments below the folders of searchPath (folders separated by ";") as
    // the programs and starts loading the first one; then remembers searchPath in the
    // settings file, saving it. Finding none leaves the program list empty and the stored
    // folder as it was.
    void scanInstrumentsFolder (const juce::String& searchPath);

    // [message; allocates, locks] The panel changed the instrument's settings, groups or
    // notes' targets: the host hears the parameters' values again and that its session
    // holds a changed state.
    void panelChangedInstrument();

    // [message; allocates, locks] Tells the host the values the engine's settings fields
    // hold, through the parameters bound to them, without changing what plays. Nothing
    // while a load or restore holds the instrument: it reports when it ends.
    void reportSettingsToHost();

    // [any; locks] The programs of the last scan.
    std::shared_ptr<const CInstrumentList> instrumentList() const;

    // [any; locks]
    juce::String getLoadedPath() const;      // the instrument in the engine; set when a load succeeds
    juce::String getRequestedPath() const;   // the last load started
    juce::String getInstrumentsFolder() const;
    // [any; locks] The loaded instrument's place in the program list, -1 when it has none.
    // Taken from the list of the moment, so a rescan that keeps the instrument keeps its
    // place, and a load that ends after a rescan finds its place in the new list.
    int getLoadedIndex() const;
    // [any; locks] No load or session restore is queued or running.
    bool isLoaderIdle() const { return loaderPool.getNumJobs() == 0; }

    // [any; allocates, locks] The sample files the loaded instrument names that its last
    // read did not find: their zones are left out, so those keys are silent. Empty when all
    // were found. Files that are there but refused are not missing: the load's report
    // names them.
    juce::StringArray getMissingSamples() const;
    int missingSampleCount() const noexcept { return missingCount.load(); }   // [any]

    // [message; allocates, locks] From the open editor. Asks the user for the folder of the
    // missing samples; once one is chosen, reads the loaded instrument again with its
    // current settings, finding the samples there without asking again.
    void locateMissingSamples();

    // [message; locks] The report of the last load that failed, or that left out samples it
    // found but could not read, that no one has seen yet, taken once; empty when there is
    // none. A later load that goes well drops it.
    juce::String takeLoadFailureReport();

    // [any; allocates] The folder that holds the plug-in's bundle (or the Standalone
    // executable), where the instrument file choosers start.
    juce::File getModuleHomeFolder() const;

    // [any] The settings file "pluginsettings" (the editor keeps the folder of the last
    // instrument opened by hand there), which locks its values itself.
    juce::PropertiesFile& getSettingsFile() noexcept { return *settingsFile; }

    // The engine is reached only through the calls below, each of which says what it
    // guarantees; a load replaces the instrument under the others' feet otherwise.

    // [any; locks] Never waits for a load, but waits for a running block. Runs edit
    // (NInstrument&) with no load or session restore busy with the instrument and the audio
    // thread paused, so edit may change the groups' settings, the active groups and the
    // current group, and walk the voices. False, without running edit, while a load or
    // restore holds the instrument.
    template <class Edit>
    bool withAudioPaused (Edit&& edit)
    {
        return withInstrumentKept ([this, &edit] (NInstrument& instrument)
        {
            const juce::ScopedLock audio (getCallbackLock());
            edit (instrument);
        });
    }

    // [any; locks] Never waits: it only tries the lock a load holds. Runs use (NInstrument&) while no load
    // or session restore replaces the instrument, so use may read the groups and texts and
    // change settings fields; the audio thread keeps playing. False, without running use,
    // while one holds the instrument.
    template <class Use>
    bool withInstrumentKept (Use&& use)
    {
        assert (! engine.rendersOnThisThread() && "[message]: the engine is not reached from inside its render");
        const std::unique_lock model (modelLock, std::try_to_lock);
        if (! model.owns_lock())
            return false;
        use (engine);
        return true;
    }

    // [any] No guard needed: queues a MIDI event (status's high four bits, channel 0 to 15)
    // for the start of the next block, without a lock. Not from the audio thread, which
    // hands the host's events to the engine itself: a full queue makes the poster wait
    // until the audio thread takes events. An event posted while a load runs waits for the
    // instrument it reads.
    void postEngineEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2);

    // [message] The dialogs and the wait cursor (tests put their own in place).
    void setUserInterface (std::unique_ptr<CUserInterface> newInterface);
    CUserInterface& getUserInterface() noexcept { return *userInterface; }

    // [message] The editor says whether it is on screen; only then does the audio
    // thread feed it note messages, and only then may a load ask the user for a sample.
    void setEditorVisible (bool visible) noexcept { editorVisible.store (visible); }

    // [message] The editor takes what the audio thread left for it.
    NoteMessageFifo& noteMessages() noexcept { return noteFifo; }
    // [message] The state of the editor's on-screen keyboards, kept while the editor is
    // closed. Fed by the editor only: with its keys and note buttons, and with the host's
    // notes it takes from noteMessages.
    juce::MidiKeyboardState& keyboardState() noexcept { return onScreenKeyboardState; }
    // [message] The peak of a level slot since the meters last took it.
    float readAndResetLevel (int slot) noexcept { return levels[(size_t) slot].exchange (0.0f, std::memory_order_relaxed); }
    // [any] How much of the running load has been read, 0 to 1.
    float loadingProgress() const noexcept { return loadFraction.load (std::memory_order_relaxed); }

    // [message] Set by engine callbacks on any thread, taken by the editor's timer.
    bool takePanelRefreshRequest() noexcept { return panelRefreshRequested.exchange (false); }

    // [message] Set by the constructor, vendorName again by each scan (the vendor of the
    // last file it examined); the editor's dialogs show pluginName.
    juce::String vendorName;
    juce::String pluginName;

    // [any] Loads started and finished, and the colour (ARGB) of the instrument last
    // requested; an open editor is told of both on the message thread.
    std::atomic<bool> loadInProgress { false };
    std::atomic<bool> loadSucceeded { true };
    std::atomic<uint32_t> loadingColour { 0 };
    std::atomic<int> loadsStarted { 0 };
    std::atomic<int> loadsFinished { 0 };

private:
    // Tests reach the engine through a helper of their own (tests/plugin/ProcessorTestSupport.h).
    friend struct CNSPTestAccess;

    static BusesProperties makeBusesProperties();
    void updateLevels (const juce::AudioBuffer<float>& buffer) noexcept;   // [audio]

    // [message]
    void showWaitCursor (bool shown);
    // [any; allocates, locks] Runs call on the message thread with the editor open then,
    // if any; at once when already there.
    void callEditor (std::function<void (CNSPGUI&)> call);
    // Whether a load may ask the user for a sample that no search finds.
    enum class SampleQuestions { whileEditorShows, never };

    // Whether a load changes what the host's session holds (the user chose an instrument or
    // located samples), or brings back what it holds (a restore, the constructor's first load).
    enum class SessionChange { changed, unchanged };

    // [message; allocates, locks, reads disk] Request lock held. Reads the header of path
    // and waits at most a second for a running job, then queues the read of path, then
    // state applied.
    void startLoad (const juce::String& path, const juce::MemoryBlock& state, SampleQuestions questions, SessionChange change);
    // [loader; allocates, locks, reads disk]
    void runLoadJob (const juce::String& path, const juce::MemoryBlock& state, SampleQuestions questions, SessionChange change);
    // [loader; allocates, locks]
    void runStateJob (const juce::MemoryBlock& state);
    // [loader; locks] Instrument and audio not held: gives the engine the rate of the host's
    // last prepareToPlay, which a running job kept from it.
    void takeOverSampleRate();
    // [loader; allocates] Instrument and audio held. Applies the records part of a session
    // block.
    void applySessionState (const juce::MemoryBlock& state);
    // [loader; allocates, locks, reads disk] Blocks on I/O and, while the editor is on
    // screen, may wait for the user. The located file, or empty.
    juce::String locateMissingSample (const juce::String& path);
    // [message; allocates, locks, reads disk] Reads the loaded instrument again, keeping its
    // current settings.
    void reloadInstrument();
    // [message; allocates, locks] After every load: reports the parameters' values to the
    // host, and the load to an open editor; keeps report (why it failed, or which samples
    // could not be read; empty when all went well) for the editor to show.
    void onLoadFinished (bool succeeded, const juce::String& report, SessionChange change);
    // [message; allocates] The program list of a new scan, to a VST3 host.
    void tellHostProgramsChanged();

    void setLoadedPath (const juce::String& path);
    // [any; allocates, locks] Waits for a running block. The records part of the session
    // block for the instrument in the engine; none while a load or restore holds it.
    std::optional<juce::MemoryBlock> currentSessionRecords();
    // What getStateInformation writes while a load or restore holds the instrument: the
    // session as it will be once that job has ended.
    void setPendingSession (const juce::String& path, const juce::MemoryBlock& state);
    // [loader; allocates, locks, reads disk] After each load: when it failed, the session
    // block says so and why, for a host to see, until another load starts or succeeds (a
    // load may fail while the next is already queued).
    void noteLoadOutcome (const juce::String& path, bool succeeded);

    // Behind the guards above: a load replaces its instrument on the loader thread.
    NInstrument engine;

    std::array<std::atomic<float>, CLevelSlots::count> levels {};
    std::atomic<bool> editorVisible { false };
    std::atomic<bool> panelRefreshRequested { false };
    std::atomic<float> loadFraction { 0.0f };
    std::atomic<float> hostSampleRate { engine.getSampleRate() };
    std::atomic<bool> shuttingDown { false };
    std::atomic<int> missingCount { 0 };
    bool askForSamples = false;      // [loader] the running job may ask the user
    bool waitCursorShown = false;   // [message]
    bool constructed = false;       // [message] the constructor's own scan and load are done
    std::atomic<Steinberg::FUnknown*> vst3ComponentHandler { nullptr };
    NoteMessageFifo noteFifo;
    juce::MidiKeyboardState onScreenKeyboardState;

    // Held by the loader while it replaces or restores the instrument; others only try it.
    std::mutex modelLock;
    // Orders the requests of loads from the host's threads.
    juce::CriticalSection requestLock;
    // Guards the texts and the list pointer below, held only to copy them.
    mutable juce::CriticalSection textLock;
    juce::String loadedPath;
    juce::String requestedPath;
    juce::String instrumentsFolder;
    juce::MemoryBlock pendingSession;
    juce::StringArray missingSamples;
    juce::String loadFailureReport;
    std::optional<NSessionLoadFailure> loadFailure;
    std::shared_ptr<const CInstrumentList> instruments;

    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<CUserInterface> userInterface;
    CLookAndFeel lookAndFeel;
    CMessageThreadBridge messageThread;
    juce::ThreadPool loaderPool { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CNSP)
};
