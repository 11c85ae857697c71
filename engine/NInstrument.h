#pragma once

#include "engine/NBiquad.h"
#include "engine/NEngineRun.h"
#include "engine/NEventQueue.h"
#include "engine/NGroupCommandQueue.h"
#include "engine/NLFO.h"
#include "engine/NMidiEvent.h"
#include "engine/NRenderingThread.h"
#include "engine/NReverb.h"
#include "engine/NSEThreadClient.h"
#include "engine/NSettingsMailbox.h"
#include "instrument/NGroup.h"
#include "instrument/NInstrumentFileFormat.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NZoneOwner.h"
#include "platform/NClock.h"
#include "platform/NRandom.h"
#include "platform/NZeroedPages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class NDSVoice;
class NSecondRenderThread;
class NInstrumentReadListener;
class NSEDelegate;
class NVoice;
class NZone;

// The engine: one loaded instrument (settings, groups, zones), the voices that play it,
// the queue of incoming MIDI events and the controller state.
//
// Threads: the audio thread adds the host's events of a block, renders and executes
// events; other threads post events through a lock-free queue; the message thread and
// the host write settings and group fields (through storeField) and then call
// updateSettings, whose results the render takes whole, or recomputeGroup, and change the
// active groups through a queue that the render applies; the loader thread replaces
// groups, zones and voices while busy is set and the host's processing is suspended; the
// process-wide streaming thread calls serviceStreams, which refills the disk voices' halves
// (ahead of an offline render too, which makes a fill itself when it reaches a half before
// the thread has filled it).
class NInstrument final : public NSEThreadClient, public NZoneOwner
{
public:
    // [any; allocates, locks] Made by its owner (the processor, on the message thread, or a
    // tool). One empty active group "Default Group", default settings, the default voices;
    // the first engine of the process starts the streaming thread.
    NInstrument();

    // [any; allocates, locks] Audio stopped. Frees the instrument and the voices, waiting
    // for a running stream service; the last engine of the process stops the streaming
    // thread and waits for its end.
    ~NInstrument() override;

    NInstrument (const NInstrument&) = delete;
    NInstrument& operator= (const NInstrument&) = delete;

    // Model

    // [any; allocates] Audio stopped and no other thread reading the texts (the engine's
    // constructor calls it). Default values of the settings a new instrument starts from,
    // default texts and the default layout; the sizing values, voice mode, glide, filter
    // and colour are left alone.
    void resetSettings();

    // [any; allocates, locks] Audio stopped, no other thread using the groups: the loader
    // during a read, or the engine's constructor and destructor. Waits for a running
    // stream service as each zone goes. Removes (frees) every group and zone, the panel
    // image and the description; name, vendor, layout and settings stay.
    void clearInstrument();

    // [loader; allocates, locks, reads disk] Engine busy and audio suspended; blocks on
    // I/O, calls the delegate (progress, sampleFileMissing). Replaces the instrument by the
    // instrument file at path (UTF-8). False when the file cannot be opened (nothing
    // changes), is not an instrument file or is damaged (no groups are left), or when the
    // delegate stopped the read (what was read stays). The listener, when given, hears of
    // every zone block. A relative path is taken from the current folder. With
    // headersOnly the zones hold no sample data: for a look at an instrument, not to play it.
    bool readInstrumentFile (const std::string& path, NInstrumentReadListener* listener = nullptr,
                             NSampleReading reading = NSampleReading::frames);

    // [any; allocates] Audio stopped, no other thread using the groups: the loader during a
    // read, or the engine's constructor. Appends a group with the default settings and
    // makes it the current group; it is not activated.
    NGroup* createGroup (std::string groupName);

    // [any] While no load runs.
    int groupCount() const;
    NGroup* groupAt (int index) const;     // none outside 0..count - 1
    int currentGroupIndex() const;        // -1 when there is no current group
    NGroup* currentGroup() const;
    // [any] While no load runs. Makes group the current group; a group that is not one of
    // this instrument's leaves no current group.
    void setCurrentGroup (NGroup* group);

    // [any] Not from the render; no lock. The change is applied at once when no render
    // holds the active set, else by the audio thread at the start or the end of its
    // render; queued changes keep their order. Both call the delegate's groupsChanged,
    // on the thread that applies them, when the set changes. A full queue (256 changes)
    // makes the caller yield until the render that holds the set ends, which from the
    // render itself would never come.
    void activateGroup (NGroup* group);
    void deactivateGroup (NGroup* group);
    // [any] As activateGroup. Empties the set without calling the delegate.
    void deactivateAllGroups();
    // [any] Answers from the group's active field, which is 1 exactly while the group is
    // in the active set.
    bool isGroupActive (const NGroup* group) const;
    // [any] From the render, or while no render runs: the active groups in order of
    // activation, with every change asked for so far applied unless a render holds them.
    const std::vector<NGroup*>& activeGroupList() const { return activeGroups; }

    // [any; allocates, locks] Audio stopped: the loader during a read, or the engine's
    // constructor. Waits for a running stream service. Rebuilds the voices from the
    // settings: usableVoiceCount voices, disk voices with halves of
    // usableStreamBufferFrames frames when diskStreaming is set.
    void createVoices();
    // [any; allocates, locks] Audio stopped (the engine's destructor); waits for a running
    // stream service. Stops and deletes every voice.
    void destroyVoices();
    // [any; locks] Audio stopped, on the thread that destroys a zone: the loader during a
    // read, or the engine's destructor on its owner's thread. Waits for a running stream
    // service. Stops every voice and makes the disk voices forget zone, which is about to
    // be destroyed.
    void releaseZone (const NZone& zone) override;
    // [loader] Engine busy. The whole-sound data that memory zones share, open during one
    // instrument read.
    NSoundDataRegistry* sharedSoundData() override { return &soundDataRegistry; }
    // [loader] Engine busy. What the read under way reads of the sounds; frames otherwise.
    NSampleReading sampleReading() const override { return zoneSampleReading; }
    // [any] From the render, or while no render runs: the voices actually built, in order.
    int builtVoiceCount() const { return static_cast<int> (voices.size()); }
    NVoice* voiceAt (int index) const;

    static constexpr int32_t engineVersionNumber = nse::currentVersion;
    int32_t engineVersion() const { return engineVersionNumber; }   // [any]

    // Events

    // Events posted by other threads wait in a queue of postedEventCapacity events until
    // the audio thread takes them; the events waiting for a block (the host's and those
    // taken from the queue) fit in a list of blockEventCapacity, made at construction.
    static constexpr size_t postedEventCapacity = 8192;
    static constexpr size_t blockEventCapacity = 16384;

    // [any] No lock. Queues an event for the audio thread, which takes it at the start of
    // its next block (or before the next host event it is given), behind the events
    // posted before it. The status's high four bits and the channel's low four bits are
    // kept, data bytes are limited to 0..127. A negative offset means "now": the first
    // sample of the next block, unless a whole sample rate of milliseconds has passed
    // since the last block began.
    // A full queue makes the poster wait on its own thread while the audio thread takes
    // events; when it has taken none for 50 ms (audio stopped, engine busy, or the poster
    // is the thread that renders) the event is dropped and counted, and later posts are
    // dropped at once until the audio thread takes events again.
    void postEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2, int32_t offset = -1);

    // [audio] Before the render of the block the event belongs to. One event of the host's
    // block at its sample offset, placed behind the events already posted. Events beyond
    // blockEventCapacity waiting for a block are dropped and counted.
    void addHostEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2, uint32_t offset);

    // [any] Whether the calling thread is inside render: the processor's [message] entry
    // points assert it is not (in the Debug build).
    bool rendersOnThisThread() const { return renderingThread.isThisThread(); }

    // [any] The events dropped since construction because the posting queue, or the list
    // of a block, was full.
    uint64_t droppedPostedEvents() const { return postedDrops.load (std::memory_order_relaxed); }
    uint64_t droppedHostEvents() const { return hostDrops.load (std::memory_order_relaxed); }

    // [audio] No wait. Takes what updateSettings published. Clears the outputs (null
    // channel pointers are skipped) and, unless busy or the block is empty, renders it in
    // runs that end where the next events are due (NEngineRun::maxLength samples at most):
    // the events, then for the run the pitch-bend and gain smoothing and the LFO, every
    // voice into its group's output pair (pair 0 when the host does not give that pair),
    // the filter and reverb on pair 0 and clipping on every pair. With fewer than two
    // channels the voices play on but nothing is mixed.
    void render (float* const* outputs, int channelCount, int sampleCount);

    // [audio] Render's step before the sample sampleIndex. Index 0 takes over the events
    // added and posted so far; the block's last sample (flush) executes all that remain.
    void processEvents (uint32_t sampleIndex, bool flush);

    // [any] Not from a render (controller 121 queues its resets itself); the loader calls
    // it before each read. Posts value 0 for every controller a reset concerns; they take
    // effect in the next block.
    void resetControllers();

    // [any] While no render runs: the processor's reset calls it on the message thread,
    // holding the audio callback lock. Unless busy, starts the release of every sounding
    // voice.
    void releaseActiveVoices();

    // [any] While no render runs (audio stopped): the engine's voice rebuilds and zone
    // releases, on the loader or the engine's owner's thread. Ends every voice at once and
    // drops the notes stolen voices were to start.
    void stopAllVoicesNow();

    // Settings

    // [any] The audio thread included; no wait. Applies the settings record: the output
    // gain at once; the balance, the LFO's rate and shape and the filters' design are
    // derived now and taken whole by the audio thread at the start of its next render
    // (controllers executed by a render apply them at once). Then the delegate's
    // valuesChanged.
    void updateSettings();

    // [any] While no load runs. Recomputes every zone of the group.
    void recomputeGroup (NGroup& group);

    // [any] While no load replaces the groups: the processor's prepareToPlay (message
    // thread, audio paused) and its loader once a job ends (instrument and audio held).
    // Unless busy, recomputes every group's zones.
    void setSampleRate (float rate);

    // [any] Atomic values; the editor's pitch-bend slider calls it. Bend position -1..+1,
    // applied over the current bend range.
    void setPitchBend (float position);

    // [any; locks] The loader around a read, and the engine's destructor. While busy the
    // engine renders silence, executes no events and its streams are not served; setting
    // it waits for a running stream service to end.
    void setBusy (bool isBusy);

    // [any] The delegate must outlive the engine or be replaced first.
    void setDelegate (NSEDelegate* newDelegate);

    // [any; allocates] Not while the audio thread renders or events are posted; the
    // function replaced is freed. The millisecond tick for event times (restarts the
    // block time from it) and the random numbers of zone picks: the engine's own
    // generator, seeded from the calendar time at construction, unless a source is set
    // (an empty source goes back to the generator).
    void setClock (nsp::MillisecondClock newClock);
    void setRandomSource (nsp::RandomSource newSource);
    void setRandomSeed (unsigned seed);   // [any] not while the audio thread renders
    // [audio] The next number, 0..RAND_MAX.
    int nextRandom();

    // [any; allocates, locks, reads disk] The streaming thread, or a test's thread in its
    // place. Blocks on file I/O under the engine's stream lock; a WAV sound is opened again
    // for each fill (the C library allocates). Makes up to two fills per disk voice in two
    // rounds, each round's voices in the order they reach their next fill.
    void serviceStreams() override;

    // [audio] Before a render; false (real time) until set. Offline (a bounce, a tool) the
    // render may wait for the disk: a disk voice that reaches a half whose fill is not done
    // has it made at once, so the output never depends on the streaming thread's pace. In
    // real time the render never waits and such a half plays silence.
    void setOfflineRender (bool offline) { offlineRender = offline; }
    bool rendersOffline() const { return offlineRender; }   // [audio]

    // [any; allocates] Not while a render runs. With 2, offline renders share each run's
    // voices with a second thread (another core); every voice is still summed in voice
    // order, so the output is the same bit for bit. 1, the default, renders on the calling
    // thread alone, as real-time renders always do. Other counts mean the nearer of these.
    void setRenderThreads (int count);
    int renderThreads() const { return secondRenderThread != nullptr ? 2 : 1; }   // [any]
    // [any] Not while a render runs. The fewest voices of a run that are shared with the
    // second thread (at least 2); fewer are rendered on the calling thread alone.
    void setVoicesWorthSharing (int count) { voicesWorthSharing = std::max (count, 2); }
    // [any] The runs of a voice the second render thread has rendered since construction.
    uint64_t voiceRunsOnSecondThread() const { return secondThreadVoiceRuns.load (std::memory_order_relaxed); }

    // [audio; allocates, locks, reads disk] Offline renders only (the disk voices call it).
    // Waits for a running stream service, then makes the voice's fills it asked for, in
    // order, until fill is done or none is left to make.
    void makeFillNow (NDSVoice& voice, int64_t fill);

    // [audio] A disk voice reached a half whose fill was not done.
    void countStreamUnderrun() { underruns.fetch_add (1, std::memory_order_relaxed); }
    // [any] The halves reached before their fill was done since construction.
    uint64_t streamUnderruns() const { return underruns.load (std::memory_order_relaxed); }
    // [any] Sounding voices taken for a new note, for want of a free one, since construction.
    uint64_t voicesStolen() const { return stolenVoices.load (std::memory_order_relaxed); }
    // [any] Runs of the render that were silence and skipped (NSilentRuns.h) since
    // construction (tests, benchmarks).
    uint64_t silentRunsSkipped() const { return skippedSilentRuns.load (std::memory_order_relaxed); }

    // [any] Atomic values, and the LFO and filters, whose values other threads may look at
    // (the LFO's output and phase are the render's).
    float getSampleRate() const override { return sampleRate.load (std::memory_order_relaxed); }
    bool isBusy() const { return busy.load (std::memory_order_relaxed); }
    float getPitchBend() const { return pitchBend.load (std::memory_order_relaxed); }
    float getPitchBendRatio() const { return pitchBendRatio.load (std::memory_order_relaxed); }
    int32_t getPitchBendRange() const { return pitchBendRange.load (std::memory_order_relaxed); }
    float getGainTarget() const { return gainTarget.load (std::memory_order_relaxed); }
    float getPanLeftGain() const { return panLeftGain.load (std::memory_order_relaxed); }
    float getPanRightGain() const { return panRightGain.load (std::memory_order_relaxed); }
    const NLFO& getLfo() const { return lfo; }
    const NBiquad& getLeftFilter() const { return leftFilter; }
    const NBiquad& getRightFilter() const { return rightFilter; }

    // [any] From the render, or while no render runs.
    uint8_t controllerValue (int controller) const { return controllerValues[controller & 0x7F]; }
    uint8_t getProgram() const { return program; }
    bool isSustainPedalDown() const { return sustainPedal; }
    // [audio] The render state the voices follow.
    int32_t getLastNote() const { return lastNote; }
    float getSmoothedPitchRatio() const { return smoothedPitchRatio; }
    bool isPitchChanging() const { return pitchChanging != 0; }

    // The instrument, written by the loader while busy and, settings fields through
    // storeField, by the message thread, the host's parameters and the render's
    // controllers; read by every thread.
    NInstrumentSettings settings {};
    const NInstrumentSettings& ownerSettings() const override { return settings; }   // [any]
    std::string name;
    std::string vendor;
    std::string description;
    std::vector<uint8_t> panelImage;   // a whole picture file; empty for none
    std::string layoutXml;

private:
    void executeEvent (const MidiEvent& event);
    void executeController (uint8_t controller, uint8_t value);
    // [audio] Controller 121: the events of resetControllers, added to the next block's
    // list as posting them would, without a lock or an allocation.
    void postResetFromRender();
    // [audio] Adds the event to the next block's list while it has room, else counts it
    // as a host drop.
    void addPendingEvent (const MidiEvent& event);
    // [audio] Moves the posted events into the list of the next block while it has room.
    void takePostedEvents();

    // [any] The values the render takes from the settings record.
    NDerivedSettings deriveSettings() const;
    // [any] From the render, or while no render can run (the constructor).
    void applyDerivedSettings (const NDerivedSettings& derived);
    void takePublishedSettings();
    // [audio] updateSettings at once, for the controllers a render executes.
    void applySettingsNow();
    // [any] The gain target from the volume field (updateSettings, applySettingsNow).
    void applyGainTarget();
    // [audio] Controllers 72, 73, 75 and 76: one scale of every group, then the settings.
    void scaleEveryGroup (float NGroupSettings::*scale, float value);
    // Unless busy, applies the action to every sounding voice.
    template <class Action>
    void forEachSoundingVoice (Action action);
    double now() const;
    // Stops and deletes every voice; the caller holds streamMutex.
    void dropVoices();

    // Holders of the active set.
    static constexpr int noHolder = 0;
    static constexpr int audioHolder = 1;
    static constexpr int callerHolder = 2;

    // The active set's changes, applied by the thread that holds the set. Audio thread
    // during its render, else the caller of a change; no allocation.
    void applyActivate (NGroup* group);
    void applyDeactivate (NGroup* group);
    void applyDeactivateAll();
    void submitGroupCommand (const NGroupCommand& command);
    // Takes the set over for owner and applies the queued changes; false when another
    // thread holds it.
    bool holdActiveGroups (int owner);
    // Gives the set back, then applies changes queued meanwhile when no one holds it.
    void releaseActiveGroups (int owner);
    void applyQueuedGroupCommands();

    // [audio] Render steps. The block is rendered in runs of samples between two events,
    // each step over the whole run. Pairs whose channels are missing are neither mixed
    // into nor processed.
    // The sample before which the run starting at first ends: the next event's, the
    // block's last (which takes every event left) or the longest run's.
    uint32_t runEnd (uint32_t first, uint32_t lastSample, bool eventsRun) const;
    // Fills run with the engine's values for its first length samples.
    void prepareRun (int length);
    void advanceSmoothingAndLfo();
    void mixVoices (float* const* outputs, int pairCount, uint32_t first, int length);
    // Renders the run of one voice (of voicesRun) into samples, with the pairs they go
    // to; false once the voice is idle.
    bool renderVoiceRun (NVoice& voice, NVoiceRunSamples& samples) const;
    // Steps the envelopes of the voices at places from..to-1 of runOrder ahead, side by side.
    void stepEnvelopesAhead (int from, int to);
    // Renders the voice at place i of runOrder and mixes it at once.
    void renderAndMixVoice (int i);
    // The same for the voices at places from..to-1, their envelopes stepped ahead together.
    void renderAndMixVoices (int from, int to);
    // The voices of voicesRun one after the other, from the front on thread 0 (mixed at
    // once), from the back on thread 1 (kept for the mix), until the two meet.
    void renderSharedVoices (int thread);
    // The pair a voice is mixed into: its group's, else pair 0.
    int mixPairOf (const NVoice& voice, float* const* outputs, int pairCount) const;
    // Adds a voice's samples from..to-1 of voicesRun, with the run's gains, to the outputs.
    void mixVoiceRun (const NVoiceRunSamples& samples, int from, int to);
    // The voices the second thread rendered, mixed half of the run by each thread.
    void mixSharedVoices();
    // Records the pairs a mixed voice went to in voicesRun.
    void noteMixedPairs (const NVoiceRunSamples& samples);
    void runMasterSection (float* const* outputs, int pairCount, uint32_t first, int length);

    // [audio] Note dispatch: the first step of every executed event (group selection,
    // then notes to the active groups, then the note-off release).
    void dispatchEvent (const MidiEvent& event);
    void updateGroupSelection (const MidiEvent& event);
    void noteOnGroup (NGroup& group, uint8_t key, uint8_t velocity);
    NZone* pickZone (NGroup& group, int key, int velocity);
    NZone* nextStackedZone (NGroup& group, int key, int velocity);
    void startZone (NZone& zone, uint8_t key, uint8_t velocity, uint8_t channelTag);
    void chokeExclusiveGroup (int32_t exclusiveGroup);
    NVoice* allocateVoice();
    // The index of the first voice from fromIndex on that a note-off releases, or -1;
    // with the pedal down it marks them sustained instead. Cancels matching pending notes.
    int findVoiceForNoteOff (uint8_t key, uint8_t channelTag, int fromIndex);

    NSoundDataRegistry soundDataRegistry;   // the loader's; holds no data
    NSampleReading zoneSampleReading = NSampleReading::frames;   // the loader's
    std::vector<std::unique_ptr<NGroup>> groups;
    // The disk voices' stream buffers, one voice after another in voice order: the voices
    // taken first for notes (the lowest free ones) share the first large pages. Declared
    // before voices so that it outlives them.
    nsp::NZeroedPages streamBufferPages;
    std::vector<std::unique_ptr<NVoice>> voices;
    std::vector<NDSVoice*> streamVoices;    // the disk voices among voices
    // The stream service's: the voices with a fill to make, by when they reach it.
    std::vector<std::pair<int64_t, NDSVoice*>> fillOrder;
    // One bit per voice, in voice order, set by the voice's start and cleared by the
    // render once the voice is idle: a superset of the sounding voices, so that the
    // render skips the idle ones. Audio thread, or while it is not rendering.
    std::vector<uint64_t> soundingVoices;
    // Taken by the stream service and by the loader or the engine's owner while voices or
    // zones change; by the audio thread only when it renders offline and makes a late fill
    // itself, never in a real-time block.
    std::mutex streamMutex;
    std::atomic<uint64_t> underruns { 0 };
    std::atomic<uint64_t> stolenVoices { 0 };
    // This engine's own: a count every instance shares would put one cache line between the
    // audio threads of all of them, in the very runs that are to cost nothing.
    std::atomic<uint64_t> skippedSilentRuns { 0 };
    bool offlineRender = false;   // [audio]
    NEventQueue<MidiEvent> postedEvents { postedEventCapacity };
    // [audio] Both made with room for blockEventCapacity events: the host's events
    // and the posted ones taken, in order, waiting for the next block; the block's events.
    std::vector<MidiEvent> pendingEvents;
    std::vector<MidiEvent> blockEvents;
    // Blocks that have taken the posted events, and the count at which a poster last
    // gave up waiting for room.
    std::atomic<uint64_t> postedTakes { 0 };
    std::atomic<uint64_t> stalledAtTakes { UINT64_MAX };
    // The thread inside render, none between blocks: a poster waits for room while a block
    // is being rendered, however long it takes, but not for a render of its own.
    NRenderingThread renderingThread;
    std::atomic<uint64_t> postedDrops { 0 };
    std::atomic<uint64_t> hostDrops { 0 };
    // Changed only by the thread that holds it (activeGroupsOwner): the audio thread
    // while it renders, else a thread applying a change. Capacity is kept at the group
    // count, so changes never allocate; other threads ask isGroupActive instead.
    std::vector<NGroup*> activeGroups;
    NGroupCommandQueue groupCommands;
    std::atomic<int> activeGroupsOwner { 0 };
    uint8_t noteVelocity[128];
    double noteOnTime[128] = {};
    uint8_t controllerValues[128] = {};
    uint8_t program = 0;
    size_t blockEventIndex = 0;
    std::atomic<NGroup*> currentGroupPointer { nullptr };
    std::atomic<bool> busy { false };
    bool sustainPedal = false;
    std::atomic<double> blockStartTime { 0.0 };
    int32_t lastNote = 60;
    std::atomic<NSEDelegate*> delegate { nullptr };
    NSettingsMailbox settingsMailbox;
    uint32_t takenSettings = 0;         // [audio] the sequence number applied
    int32_t appliedLfoShape = NLfoShape::triangle;   // [audio] the shape the LFO's table was built for
    NLFO lfo;
    NReverb reverb;
    NBiquad leftFilter;
    NBiquad rightFilter;
    float smoothedPitchRatio = 1.0f;
    std::atomic<float> pitchBendRatio { 1.0f };
    int32_t pitchChanging = 0;
    std::atomic<float> pitchBend { 0.0f };
    std::atomic<int32_t> pitchBendRange { 2 };
    std::atomic<float> panLeftGain { 1.0f };
    std::atomic<float> panRightGain { 1.0f };
    float smoothedGain = 1.0f;
    std::atomic<float> gainTarget { 1.0f };
    NEngineRun run;
    // [audio] The run the voices render: the outputs, their pairs, where the run starts
    // in the block and its length, how many voices it visits and the pairs they were mixed
    // into; those voices in voice order, and whether each still sounds after the run.
    struct VoicesRun
    {
        float* const* outputs = nullptr;
        int pairCount = 0;
        uint32_t first = 0;
        int length = 0;
        int count = 0;
        uint64_t mixedPairs = 0;   // one bit per pair below 64 a voice was mixed into
    } voicesRun;
    std::vector<uint16_t> runOrder;
    std::vector<uint8_t> runSounding;

    // A run's voices are shared with the second render thread, when there is one, from
    // this many on. Fewer are not worth handing over: with the 16 to 31 voices of the
    // benchmark's pedalled piece, two threads rendered it no faster than one (slower on
    // two cores that share one processor core), while 128 or 256 voices take 0.55 to 0.85
    // of one thread's time.
    int voicesWorthSharing = 32;
    std::unique_ptr<NSecondRenderThread> secondRenderThread;
    // [audio] While both threads render: the voices each has taken, and the samples of
    // those the second one rendered, at their places in runOrder.
    // On a cache line of its own: both threads write it, and nothing else should move with it.
    alignas (64) std::atomic<uint32_t> voiceClaims { 0 };
    // The first of the voices the second thread took, and the halves of the run whose mix
    // of them a thread has taken.
    alignas (64) int firstSharedVoice = 0;
    std::atomic<int> mixHalvesTaken { 0 };
    std::atomic<uint64_t> secondThreadVoiceRuns { 0 };
    std::vector<NVoiceRunSamples> sharedVoiceRuns;
    std::atomic<float> sampleRate { 44100.0f };
    nsp::MillisecondClock clock { nsp::monotonicMilliseconds };
    nsp::RandomSource randomSource;
    nsp::RandomGenerator randomGenerator { nsp::calendarSeed() };
};
