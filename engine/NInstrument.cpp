/*
 * Builds and frees the engine's model and voices, applies changes to the active groups and feeds
 * the disk voices' buffers. Group changes travel through groupCommands to whichever thread holds
 * activeGroupsOwner, which alone alters activeGroups. Voices, their stream buffers and the lists
 * that point to them change together under streamMutex, the lock serviceStreams holds while it
 * fills. The busy flag makes that service return without work, so a loader sets it before
 * replacing zones or voices.
 */
#include "engine/NInstrument.h"

#include "engine/NDSVoice.h"
#include "engine/NSEDelegate.h"
#include "engine/NSecondRenderThread.h"
#include "engine/NStreamingThread.h"
#include "instrument/NDefaultLayout.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <thread>

NInstrument::NInstrument()
{
    // resetSettings leaves the sizing fields alone, so they get their first values here, before
    // createVoices reads them. Each field and its requested twin start equal.
    settings.streamBufferFrames = settings.requestedStreamBufferFrames = 44100;
    settings.sixteenBitSamples = settings.requestedSixteenBitSamples = 1;
    settings.diskStreaming = settings.requestedDiskStreaming = 1;
    settings.voiceCount = settings.requestedVoiceCount = 32;
    resetSettings();

    pendingEvents.reserve (blockEventCapacity);
    blockEvents.reserve (blockEventCapacity);
    blockStartTime.store (now());

    reverb.setWet (1.5f);
    reverb.update();
    reverb.setWidth (0.7f);
    reverb.update();
    reverb.setDamp (0.4f);
    reverb.update();
    reverb.setRoomSize (0.868f);
    reverb.update();

    std::fill (std::begin (noteVelocity), std::end (noteVelocity), uint8_t { 127 });

    createVoices();
    clearInstrument();
    activateGroup (createGroup ("Default Group"));
    resetSettings();
    updateSettings();
    // No render runs yet: the derived values hold from the start.
    takePublishedSettings();

    // Registration comes last because the streaming thread may call serviceStreams from then on,
    // and by now the voices and lists it walks are built.
    NStreamingThread::registerClient (*this);
}

NInstrument::~NInstrument()
{
    // Busy comes first, so a running service ends and a later one returns at once. The voices go
    // last: releaseZone still walks them while clearInstrument frees the zones.
    setBusy (true);
    NStreamingThread::unregisterClient (*this);
    clearInstrument();
    destroyVoices();
}

// Only the record and the texts change here. The values derived from them follow when
// updateSettings runs, which is why the constructor calls it afterwards.
void NInstrument::resetSettings()
{
    storeField (settings.interpolation, NInterpolationMode::high);
    storeField (settings.velocityCurve, NVelocityCurve::normal);
    storeField (settings.volume, 0.0f);
    storeField (settings.pan, 0.0f);
    storeField (settings.lfoShape, NLfoShape::triangle);
    storeField (settings.lfoTarget, NLfoTarget::pitch);
    storeField (settings.modSource, NModSource::modWheel);
    storeField (settings.lfoRate, 3.0f);
    storeField (settings.lfoDepth, 0.0f);
    storeField (settings.reverbAmount, 0.0f);
    storeField (settings.velocityRangeLow, -48);
    storeField (settings.velocityRangeHigh, 0);
    storeField (settings.clipOutput, 1);
    name = "Untitled";
    vendor = "Nelvarosoft";
    panelImage.clear();
    layoutXml = defaultLayoutXml;
}

void NInstrument::clearInstrument()
{
    currentGroupPointer.store (nullptr);
    // Queued changes name groups that are about to go: they are applied first.
    if (holdActiveGroups (callerHolder))
        releaseActiveGroups (callerHolder);
    // The set holds plain pointers into groups, so it is emptied before the groups are freed.
    activeGroups.clear();
    for (auto& group : groups)
        group->removeAllZones();
    groups.clear();
    panelImage.clear();
    // clear alone would keep the picture's memory allocated.
    panelImage.shrink_to_fit();
    description.clear();
}

// The set's capacity is raised before anyone can activate the new group. Where reserve gives
// exactly what is asked, it goes 1, 2, 4 for the first three groups, stays 4 for the fourth and
// becomes 8 with the fifth. Raising it can move the set, so no other thread may be using it.
NGroup* NInstrument::createGroup (std::string groupName)
{
    groups.push_back (std::make_unique<NGroup> (std::move (groupName)));
    // Room for every group to be active, so activating one never allocates. Grown by
    // doubling: reserving one more for each new group moved the whole set every time.
    if (activeGroups.capacity() < groups.size())
        activeGroups.reserve (std::max (groups.size(), 2 * activeGroups.capacity()));
    NGroup* group = groups.back().get();
    currentGroupPointer.store (group);
    return group;
}

int NInstrument::groupCount() const
{
    return static_cast<int> (groups.size());
}

NGroup* NInstrument::groupAt (int index) const
{
    return index >= 0 && index < groupCount() ? groups[index].get() : nullptr;
}

int NInstrument::currentGroupIndex() const
{
    const NGroup* current = currentGroupPointer.load();
    for (int i = 0; i < groupCount(); ++i)
        if (groups[i].get() == current)
            return i;
    return -1;
}

NGroup* NInstrument::currentGroup() const
{
    return currentGroupPointer.load();
}

// The pointer is only compared, not followed, so one to a group already freed does no harm here.
// Null matches no entry and leaves no current group.
void NInstrument::setCurrentGroup (NGroup* group)
{
    const bool listed = std::any_of (groups.begin(), groups.end(), [group] (const auto& g) { return g.get() == group; });
    currentGroupPointer.store (listed ? group : nullptr);
}

void NInstrument::activateGroup (NGroup* group)
{
    submitGroupCommand ({ NGroupCommand::Kind::activate, group });
}

void NInstrument::deactivateGroup (NGroup* group)
{
    submitGroupCommand ({ NGroupCommand::Kind::deactivate, group });
}

void NInstrument::deactivateAllGroups()
{
    submitGroupCommand ({ NGroupCommand::Kind::deactivateAll, nullptr });
}

void NInstrument::submitGroupCommand (const NGroupCommand& command)
{
    // A full queue empties once the audio thread's render ends; only the caller waits.
    while (! groupCommands.push (command))
    {
        // Taking the set over drains the queue, so giving it straight back is enough to make room
        // for the next try.
        if (holdActiveGroups (callerHolder))
            releaseActiveGroups (callerHolder);
        else
            std::this_thread::yield();
    }
    // Failing to take the set here loses nothing: the command is already queued, and the holder
    // looks at the queue again after it lets go.
    if (holdActiveGroups (callerHolder))
        releaseActiveGroups (callerHolder);
}

// Callers try once and do not repeat on failure, hence the strong exchange: a weak one could fail
// with the set free and leave a command waiting. The exchange expects noHolder, so two threads
// that both pass callerHolder still exclude each other, and a holder cannot take the set a second
// time.
bool NInstrument::holdActiveGroups (int owner)
{
    int expected = noHolder;
    if (! activeGroupsOwner.compare_exchange_strong (expected, owner))
        return false;
    applyQueuedGroupCommands();
    return true;
}

void NInstrument::releaseActiveGroups (int owner)
{
    // The set is given back before the queue is checked. A pusher queues first and tries the set
    // second, so in the sequentially consistent order either it finds the set free or this thread
    // finds its command. Checking before the store would leave a gap in which a command could be
    // stranded. A push still under way also counts as a command, so the loop may go round without
    // applying anything.
    activeGroupsOwner.store (noHolder);
    // A change pushed while the set was held found it taken: apply it unless another
    // thread has taken the set over, which then applies it itself.
    while (groupCommands.holdsCommands() && holdActiveGroups (owner))
        activeGroupsOwner.store (noHolder);
}

// The caller must hold the set. Commands are applied one by one in queue order, so activating and
// then deactivating a group leaves it inactive.
void NInstrument::applyQueuedGroupCommands()
{
    NGroupCommand command;
    while (groupCommands.pop (command))
    {
        switch (command.kind)
        {
            case NGroupCommand::Kind::activate:
                applyActivate (command.group);
                break;
            case NGroupCommand::Kind::deactivate:
                applyDeactivate (command.group);
                break;
            case NGroupCommand::Kind::deactivateAll:
                applyDeactivateAll();
                break;
        }
    }
}

// A second activation of the same group changes nothing and keeps its place. The append stays
// within the room createGroup reserved, so the audio thread can do it without allocating.
void NInstrument::applyActivate (NGroup* group)
{
    if (group == nullptr || std::find (activeGroups.begin(), activeGroups.end(), group) != activeGroups.end())
        return;
    activeGroups.push_back (group);
    storeField (group->settings.active, 1);
    // The delegate is loaded once, so the pointer tested is the one called even if setDelegate
    // replaces it in between.
    if (auto* d = delegate.load())
        d->groupsChanged();
}

void NInstrument::applyDeactivate (NGroup* group)
{
    const auto found = std::find (activeGroups.begin(), activeGroups.end(), group);
    if (found == activeGroups.end())
        return;
    // erase closes the gap and keeps the others in order of activation. The group is followed only
    // after it was found in the set.
    activeGroups.erase (found);
    storeField (group->settings.active, 0);
    if (auto* d = delegate.load())
        d->groupsChanged();
}

void NInstrument::applyDeactivateAll()
{
    // The fields are cleared while the set still names its groups, since isGroupActive answers
    // from the field alone.
    for (auto* group : activeGroups)
        storeField (group->settings.active, 0);
    activeGroups.clear();
}

bool NInstrument::isGroupActive (const NGroup* group) const
{
    return group != nullptr && loadField (group->settings.active) != 0;
}

void NInstrument::createVoices()
{
    std::lock_guard lock (streamMutex);
    // destroyVoices would lock streamMutex again, which a std::mutex does not allow on the thread
    // that holds it.
    dropVoices();
    const int32_t count = usableVoiceCount (settings);
    const int32_t halfFrames = usableStreamBufferFrames (settings);
    const bool sixteenBit = loadField (settings.sixteenBitSamples) != 0;
    const bool diskStreaming = loadField (settings.diskStreaming) != 0;
    voices.reserve (static_cast<size_t> (count));
    // One bit per voice, rounded up to whole 64-bit words: 32 voices take one word, 65 take two.
    soundingVoices.assign ((static_cast<size_t> (count) + 63) / 64, 0);
    runOrder.assign (static_cast<size_t> (count), 0);
    runSounding.assign (static_cast<size_t> (count), 0);
    if (secondRenderThread != nullptr)
        sharedVoiceRuns.resize (static_cast<size_t> (count));
    const size_t voiceBufferBytes = NDSVoice::halvesBytes (halfFrames, sixteenBit);
    if (diskStreaming)
        streamBufferPages = nsp::NZeroedPages (voiceBufferBytes * static_cast<size_t> (count), nsp::NZeroedPages::PageSize::large);
    for (int32_t i = 0; i < count; ++i)
    {
        if (diskStreaming)
        {
            // The disk voices share one block, cut into equal slices: voice 3 starts 3 *
            // voiceBufferBytes in.
            auto* halves = static_cast<std::byte*> (streamBufferPages.data()) + voiceBufferBytes * static_cast<size_t> (i);
            auto voice = std::make_unique<NDSVoice> (*this, halfFrames, sixteenBit, halves);
            streamVoices.push_back (voice.get());
            // Room for every disk voice is made now, so serviceStreams can list them all without
            // growing the vector.
            fillOrder.reserve (streamVoices.size());
            voices.push_back (std::move (voice));
        }
        else
        {
            voices.push_back (std::make_unique<NVoice> (*this));
        }
        // Voice 70 gets word 1 and bit 6. The voice keeps a pointer into soundingVoices, so that
        // vector must not be resized while voices exist.
        voices.back()->setSoundingFlag (&soundingVoices[static_cast<size_t> (i) / 64], uint64_t { 1 } << (i % 64));
    }
}

void NInstrument::destroyVoices()
{
    std::lock_guard lock (streamMutex);
    dropVoices();
}

// The order follows who points at whom: the plain pointers in streamVoices and fillOrder go before
// the voices, and the voices before the pages and flag words they were given.
void NInstrument::dropVoices()
{
    stopAllVoicesNow();
    streamVoices.clear();
    streamVoices.shrink_to_fit();
    fillOrder = {};
    voices.clear();
    voices.shrink_to_fit();
    streamBufferPages = {};
    soundingVoices.clear();
}

// Every voice is stopped, not only those playing this zone, and the lock keeps a fill from reading
// the zone meanwhile.
void NInstrument::releaseZone (const NZone& zone)
{
    std::lock_guard lock (streamMutex);
    stopAllVoicesNow();
    for (auto* voice : streamVoices)
        voice->forgetZone (zone);
}

NVoice* NInstrument::voiceAt (int index) const
{
    return index >= 0 && index < builtVoiceCount() ? voices[index].get() : nullptr;
}

void NInstrument::stopAllVoicesNow()
{
    for (auto& voice : voices)
    {
        voice->cancelPending();
        voice->finish();
    }
    // No voice sounds now: the next render must not visit one, whose zone may be gone by then.
    std::fill (soundingVoices.begin(), soundingVoices.end(), uint64_t { 0 });
}

void NInstrument::setBusy (bool isBusy)
{
    // The service tests busy under this same lock, so one that gets the lock after this call sees
    // the new value. The caller must not hold streamMutex already.
    busy.store (isBusy);
    // A service that began before busy was set ends before the loader goes on.
    std::lock_guard lock (streamMutex);
}

void NInstrument::setDelegate (NSEDelegate* newDelegate)
{
    delegate.store (newDelegate);
}

void NInstrument::setClock (nsp::MillisecondClock newClock)
{
    clock = std::move (newClock);
    // The new clock may count from another origin, so a block time taken from the old one could
    // not be compared with its ticks.
    blockStartTime.store (now());
}

void NInstrument::setRandomSource (nsp::RandomSource newSource)
{
    randomSource = std::move (newSource);
}

void NInstrument::setRandomSeed (unsigned seed)
{
    randomGenerator.setSeed (seed);
}

int NInstrument::nextRandom()
{
    return randomSource ? randomSource() : randomGenerator.next();
}

double NInstrument::now() const
{
    return clock();
}

void NInstrument::serviceStreams()
{
    // The lock comes before the tests, because createVoices and setBusy rely on it to keep a
    // service from starting halfway through their change.
    std::lock_guard lock (streamMutex);
    if (loadField (settings.diskStreaming) == 0 || isBusy())
        return;
    // Two rounds serve the two fills a voice can have asked for; a round takes one fill
    // of each voice, so no voice waits for another's second fill, and serves first the
    // voice that reaches its fill soonest (a new note's before a held one's). Later
    // requests have woken the thread again.
    for (int round = 0; round < 2; ++round)
    {
        // Each round asks the voices afresh, so the second sees what the first left to do. With
        // fills due at 900 and 200, the voice at 200 is served first.
        fillOrder.clear();
        for (auto* voice : streamVoices)
            if (const int64_t due = voice->nextFillDue(); due != NDSVoice::noFillDue)
                fillOrder.emplace_back (due, voice);
        std::sort (fillOrder.begin(), fillOrder.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [due, voice] : fillOrder)
            voice->serviceNextFill();
    }
}

// A count of 5 acts as 2 and a count of 0 as 1. Asking for 2 again keeps the thread already
// running. sharedVoiceRuns needs one place per voice, so createVoices resizes it too while the
// second thread exists.
void NInstrument::setRenderThreads (int count)
{
    if (count >= 2 && secondRenderThread == nullptr)
    {
        secondRenderThread = std::make_unique<NSecondRenderThread>();
        sharedVoiceRuns.resize (voices.size());
    }
    else if (count < 2)
    {
        secondRenderThread.reset();
        sharedVoiceRuns = {};
    }
}

void NInstrument::makeFillNow (NDSVoice& voice, int64_t fill)
{
    // A running service may be making this very fill: the lock waits for it to end.
    std::lock_guard lock (streamMutex);
    voice.serviceUntilMade (fill);
}
