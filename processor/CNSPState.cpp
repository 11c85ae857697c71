// The processor's session state: the block the host keeps (the loaded instrument's path and
// its settings records, and why the last load failed when it did), written on request and
// restored by loading that instrument.
#include "processor/CNSP.h"

#include "instrument/NRecordAccess.h"
#include "instrument/NSessionState.h"
#include "instrument/NSettingsField.h"
#include "processor/CLoadFailureReason.h"
#include "processor/CPathText.h"

#include <utility>
#include <vector>

namespace
{
// The path as an absolute file path; relative paths are taken from the working folder, as
// the file reader takes them.
juce::String absolutePath (const juce::String& path)
{
    if (path.isEmpty())
        return path;
    if (juce::File::isAbsolutePath (path))
        return juce::File (path).getFullPathName();
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
}

// Instrument held. The records part of a session block: the engine's settings and groups.
void appendRecordsOf (NInstrument& engine, std::vector<uint8_t>& block)
{
    std::vector<NGroupSettings> groups;
    for (int i = 0; i < engine.groupCount(); ++i)
        groups.push_back (loadRecord (engine.groupAt (i)->settings));
    appendSessionRecords (block, loadRecord (engine.settings), engine.currentGroupIndex(), groups);
}
} // namespace

void CNSP::setPendingSession (const juce::String& path, const juce::MemoryBlock& state)
{
    std::vector<uint8_t> head;
    appendSessionPath (head, CPathText::toBytes (absolutePath (path)));
    const juce::ScopedLock guard (textLock);
    pendingSession.replaceAll (head.data(), head.size());
    pendingSession.append (state.getData(), state.getSize());
}

void CNSP::getStateInformation (juce::MemoryBlock& destination)
{
    std::vector<uint8_t> block;
    const bool held = withAudioPaused ([this, &block] (NInstrument& instrument) {
        appendSessionPath (block, CPathText::toBytes (absolutePath (getLoadedPath())));
        appendRecordsOf (instrument, block);
        const juce::ScopedLock guard (textLock);
        if (loadFailure)
            appendSessionLoadFailure (block, *loadFailure);
    });

    if (held)
    {
        destination.append (block.data(), block.size());
        return;
    }
    // A load or restore is replacing the instrument: its records are not to be read now.
    const juce::ScopedLock guard (textLock);
    destination.append (pendingSession.getData(), pendingSession.getSize());
}

std::optional<juce::MemoryBlock> CNSP::currentSessionRecords()
{
    std::vector<uint8_t> records;
    if (! withAudioPaused ([&records] (NInstrument& instrument) { appendRecordsOf (instrument, records); }))
        return std::nullopt;
    return juce::MemoryBlock (records.data(), records.size());
}

void CNSP::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    const auto block = splitSessionState (static_cast<const uint8_t*> (data), static_cast<size_t> (sizeInBytes));
    if (! block || block->path.empty())
        return;

    // The path's bytes as they are: a folder's name need not be UTF-8.
    const auto path = CPathText::fromBytes (block->path);
    loadInstrument (-1, path, juce::MemoryBlock (block->records.data(), block->records.size()), true);
}

void CNSP::noteLoadOutcome (const juce::String& path, bool succeeded)
{
    std::optional<NSessionLoadFailure> failure;
    if (! succeeded)
        failure = NSessionLoadFailure { CPathText::toBytes (absolutePath (path)), loadFailureReason (CPathText::toBytes (path)) };
    const juce::ScopedLock guard (textLock);
    loadFailure = std::move (failure);
}

void CNSP::applySessionState (const juce::MemoryBlock& state)
{
    const auto records = parseSessionRecords (static_cast<const uint8_t*> (state.getData()), state.getSize());
    if (! records)
        return;

    applySessionSettings (engine.settings, records->settings);
    engine.updateSettings();

    // Records saved for another set of groups fit none of these.
    if (! records->groupsComplete || static_cast<int> (records->groups.size()) != engine.groupCount())
        return;

    engine.deactivateAllGroups();
    for (int i = 0; i < engine.groupCount(); ++i)
    {
        NGroup& group = *engine.groupAt (i);
        storeRecord (group.settings, records->groups[static_cast<size_t> (i)]);
        engine.recomputeGroup (group);
        if (loadField (group.settings.active) != 0)
            engine.activateGroup (&group);
    }
    engine.setCurrentGroup (engine.groupAt (records->currentGroup));
}
