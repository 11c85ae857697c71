#include "engine/NInstrumentFileReader.h"

#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"
#include "instrument/NInstrumentFileFormat.h"
#include "instrument/NInstrumentReadListener.h"
#include "instrument/NRecordAccess.h"
#include "instrument/NSamplePath.h"
#include "instrument/NSettingsField.h"
#include "instrument/NZone.h"

namespace
{
std::shared_ptr<NSharedInstrumentFile> shareFile (NFile file)
{
    auto shared = std::make_shared<NSharedInstrumentFile>();
    shared->file = std::move (file);
    return shared;
}
} // namespace

NInstrumentFileReader::NInstrumentFileReader (NInstrument& target, std::string path, NFile file, NSEDelegate* instrumentDelegate,
                                              NInstrumentReadListener* readListener)
    : instrument (target),
      instrumentPath (std::move (path)),
      sharedFile (shareFile (std::move (file))),
      input (sharedFile->file.get()),
      delegate (instrumentDelegate),
      listener (readListener)
{
}

NInstrumentFileReader::Result NInstrumentFileReader::read()
{
    if (const Result result = readInstrumentItems(); result != Result::read)
        return result;

    const int32_t groupCount = input.readCount (nse::smallestGroupBlock);
    if (input.damaged())
        return Result::refused;
    for (int32_t g = 0; g < groupCount; ++g)
        if (const Result result = readGroup (g, groupCount); result != Result::read)
            return result;
    return Result::read;
}

NInstrumentFileReader::Result NInstrumentFileReader::readInstrumentItems()
{
    const auto head = input.readHead();
    if (! head || head->version < nse::oldestVersion)
        return Result::refused;
    samplesEmbedded = head->samplesEmbedded;
    instrument.name = head->name;
    instrument.vendor = head->vendor;

    // Other threads may read and write single settings fields meanwhile (host parameters,
    // the panel).
    NInstrumentSettings settings;
    if (input.readRecord (settings))
        storeRecord (instrument.settings, settings);

    instrument.description = input.readString (nse::textLimit);
    instrument.panelImage = input.readByteBlock();
    instrument.layoutXml = input.readString (nse::layoutLimit);
    const int32_t stringCount = input.readCount (nse::smallestString);
    for (int32_t i = 0; i < stringCount && ! input.damaged(); ++i)
        input.readString (nse::textLimit);
    if (input.damaged())
        return Result::refused;

    // The sizing values in force follow what the instrument asks for, then the voices are
    // rebuilt to match them.
    auto& s = instrument.settings;
    storeField (s.streamBufferFrames, loadField (s.requestedStreamBufferFrames));
    storeField (s.sixteenBitSamples, loadField (s.requestedSixteenBitSamples));
    storeField (s.diskStreaming, loadField (s.requestedDiskStreaming));
    storeField (s.voiceCount, loadField (s.requestedVoiceCount));
    instrument.createVoices();

    // Stored blocks are stepped over by the width the instrument asks for, whatever their
    // own format field says; the writer stores them in that width.
    sampleWidth = loadField (s.sixteenBitSamples) != 0 ? 2 : 4;
    return Result::read;
}

NInstrumentFileReader::Result NInstrumentFileReader::readGroup (int32_t groupIndex, int32_t groupCount)
{
    std::string name = input.readString (nse::textLimit);
    if (input.damaged())
        return Result::refused;
    NGroup& group = *instrument.createGroup (std::move (name));
    input.readRecord (group.settings);
    const int32_t zoneCount = input.readCount (nse::smallestZoneBlock);
    if (input.damaged())
        return Result::refused;

    {
        // The cells are built once the group's zones are in, also when the read stops
        // among them.
        const NGroup::ZoneBatch batch (group);
        for (int32_t z = 0; z < zoneCount; ++z)
        {
            // The share of the file read so far, computed in single precision.
            const float fraction = static_cast<float> (z) / static_cast<float> (zoneCount) / static_cast<float> (groupCount)
                                 + static_cast<float> (groupIndex) / static_cast<float> (groupCount);
            if (const Result result = readZone (group, groupIndex, fraction); result != Result::read)
                return result;
        }
    }

    instrument.recomputeGroup (group);
    // Only a stored 1 activates; any other value leaves the group out of the active set,
    // and its field must then say so.
    const bool storedActive = group.settings.active == 1;
    storeField (group.settings.active, 0);
    if (storedActive)
        instrument.activateGroup (&group);
    return Result::read;
}

NInstrumentFileReader::Result NInstrumentFileReader::readZone (NGroup& group, int32_t groupIndex, float progressFraction)
{
    NZoneReadReport report;
    report.groupIndex = groupIndex;
    report.sampleReference = input.readString (nse::textLimit);
    if (input.damaged())
        return Result::refused;
    const std::string& reference = report.sampleReference;
    const std::string resolvedPath = resolveSamplePath (reference, instrumentPath);
    report.path = resolvedPath;
    report.embedded = samplesEmbedded;

    std::unique_ptr<NZone> zone;
    if (samplesEmbedded)
    {
        zone = makeEmbeddedZone (reference);
        if (zone == nullptr)
            return Result::refused;
    }
    else
    {
        const std::string found = findSampleFile (reference, instrumentPath, sampleFiles);
        zone = std::make_unique<NZone> (instrument, found, nullptr, 0);
        if (! found.empty())
            report.path = found;
        if (! zone->loaded)
            report.unreadable = unreadableReason (report.path);
    }

    if (delegate != nullptr && ! delegate->progress (progressFraction, group.name, reference))
        return Result::stopped;

    if (! zone->loaded)
    {
        zone.reset();
        // A sample that is there but refused has not moved: a search would find the same
        // file, and the user, asked for its folder, could not mend it.
        if (report.unreadable.empty())
            zone = locateSample (resolvedPath, report);
    }

    report.zone = zone.get();
    if (zone != nullptr)
        keepZone (group, std::move (zone));
    else
        input.skip (sizeof (NZoneSettings));

    if (listener != nullptr)
        listener->zoneRead (report);
    return Result::read;
}

std::unique_ptr<NZone> NInstrumentFileReader::makeEmbeddedZone (const std::string& reference)
{
    // The data of a reference is stored at its first zone only; later zones naming it
    // read the same bytes.
    const uint64_t here = input.position();
    uint64_t dataPosition = here;
    uint64_t continueAt = here;
    if (const auto stored = embeddedSamples.find (reference); stored != embeddedSamples.end())
        dataPosition = stored->second;
    else
    {
        embeddedSamples.emplace (reference, here);
        const auto blockEnd = input.skipEmbeddedBlock (sampleWidth);
        if (! blockEnd)
            return nullptr;
        continueAt = *blockEnd;
    }

    auto zone = std::make_unique<NZone> (instrument, std::string(), sharedFile, dataPosition);
    input.seek (continueAt);
    return zone;
}

std::unique_ptr<NZone> NInstrumentFileReader::locateSample (const std::string& resolvedPath, NZoneReadReport& report)
{
    if (delegate == nullptr || failedLocates >= maxFailedLocates)
        return nullptr;

    const std::string answer = delegate->sampleFileMissing (resolvedPath);
    if (! answer.empty())
    {
        auto zone = std::make_unique<NZone> (instrument, answer, nullptr, 0);
        if (zone->loaded)
        {
            report.path = answer;
            report.embedded = false;
            return zone;
        }
    }
    ++failedLocates;
    return nullptr;
}

void NInstrumentFileReader::keepZone (NGroup& group, std::unique_ptr<NZone> zone)
{
    input.readRecord (zone->settings);
    // Fitting the positions preloads a streaming zone again from its stored start, which
    // may read from this very file; the reading goes on from here.
    const uint64_t next = input.position();
    zone->clampPositions();
    input.seek (next);
    group.addZone (std::move (zone));
}

bool NInstrument::readInstrumentFile (const std::string& givenPath, NInstrumentReadListener* listener, NSampleReading reading)
{
    const std::string path = absoluteInstrumentPath (givenPath);
    NFile file = openFileUtf8 (path);
    if (file == nullptr)
        return false;

    clearInstrument();
    resetControllers();
    auto result = NInstrumentFileReader::Result::refused;
    {
        // The zones of one read that read a sound whole share its data; the next read
        // reads every file again, so a sound changed on disk meanwhile is picked up.
        const NSoundDataRegistry::Session sharing (soundDataRegistry);
        zoneSampleReading = reading;
        result = NInstrumentFileReader (*this, path, std::move (file), delegate.load(), listener).read();
        zoneSampleReading = NSampleReading::frames;
    }
    if (result == NInstrumentFileReader::Result::refused)
    {
        // Nothing of a file that is not a whole instrument file is kept.
        clearInstrument();
        return false;
    }
    if (result == NInstrumentFileReader::Result::stopped)
        return false;

    if (activeGroups.empty())
        activateGroup (groupAt (0));
    currentGroupPointer.store (groupAt (0));
    updateSettings();
    return true;
}
