// Feeds arbitrary bytes to the instrument file reader as an instrument file next to a few
// WAV files: lists it, reads it into an engine whose delegate locates some missing samples
// and stops some reads, then checks the model it left and reads every zone's data,
// embedded zones through the instrument file the reader left open. Any broken invariant
// aborts. The instrument file is in memory, behind a link in the folder of the WAV files.

#include "FuzzMemoryFile.h"
#include "InstrumentFuzzSounds.h"

#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"
#include "instrument/NGroup.h"
#include "instrument/NInstrumentInfo.h"
#include "instrument/NZone.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void require (bool condition, const char* text, int line)
{
    if (condition)
        return;
    std::fprintf (stderr, "instrument_reader_fuzzer.cpp:%d: broken: %s\n", line, text);
    std::abort();
}

#define REQUIRE(condition) require ((condition), #condition, __LINE__)

std::filesystem::path scratchFolder()
{
    const char* folder = std::getenv ("TMPDIR");
    return std::filesystem::path (folder != nullptr ? folder : "/tmp") / ("instrument_reader_fuzzer_" + std::to_string (getpid()));
}

void removeScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (scratchFolder(), ignored);
}

// Answers from the input's first byte: which progress call stops the read (none for most
// values) and whether missing samples are located (as located.wav) or not.
class FuzzDelegate final : public NSEDelegate
{
public:
    void start (uint8_t control, std::string locatedPath)
    {
        stopAt = control < 32 ? control : -1;
        locate = (control & 0x40) != 0;
        located = std::move (locatedPath);
        progressCalls = 0;
    }

    bool progress (float fraction, const std::string&, const std::string&) override
    {
        REQUIRE (fraction >= 0.0f && fraction < 1.0f);
        return progressCalls++ != stopAt;
    }
    void groupsChanged() override {}
    std::string sampleFileMissing (const std::string&) override { return locate ? located : std::string(); }
    void valuesChanged() override {}

private:
    int stopAt = -1;
    bool locate = false;
    std::string located;
    int progressCalls = 0;
};

// Voice buffers are sized by the engine from what the file asks (up to 256 voices of
// 441000 frames); keep them small so that each run checks the reader, not the allocator.
std::vector<uint8_t> withSmallVoices (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes (data, data + size);
    size_t at = 9;
    for (int text = 0; text < 2 && at < bytes.size(); ++text)
    {
        const auto* end = static_cast<const uint8_t*> (std::memchr (bytes.data() + at, 0, std::min<size_t> (bytes.size() - at, 1024)));
        if (end == nullptr)
            return bytes;
        at = static_cast<size_t> (end - bytes.data()) + 1;
    }
    const auto limit = [&] (size_t offset, int32_t highest) {
        if (offset + 4 > bytes.size())
            return;
        int32_t value = 0;
        std::memcpy (&value, bytes.data() + offset, 4);
        value = std::min (value, highest);
        std::memcpy (bytes.data() + offset, &value, 4);
    };
    limit (at + 4, 4096);   // requestedStreamBufferFrames
    limit (at + 28, 8);     // requestedVoiceCount
    return bytes;
}

template <class Sample>
void checkFill (NZone& zone, size_t channels)
{
    std::vector<Sample> buffer (static_cast<size_t> (zone.preloadFrames) * channels);
    zone.fillStreamBuffer (zone.settings.sampleStart, std::span<Sample> (buffer));
}

void checkZone (NZone& zone, const NGroup& group)
{
    REQUIRE (zone.loaded && zone.group == &group && zone.soundFile() != nullptr);
    const uint64_t frames = zone.soundFile()->frameCount();
    const auto channels = static_cast<size_t> (zone.soundFile()->channelCount());
    const NZoneSettings& s = zone.settings;
    REQUIRE (frames > 0 && (channels == 1 || channels == 2));
    REQUIRE (s.sampleStart < s.sampleEnd && s.loopStart < s.loopEnd && s.loopEnd <= s.sampleEnd);
    REQUIRE (s.sampleEnd < std::max<uint64_t> (frames, 2));   // a one-frame sound ends at 1

    const uint64_t held = zone.heldFrameCount();
    REQUIRE (held == (zone.streaming ? static_cast<uint64_t> (zone.preloadFrames) : frames));
    REQUIRE ((zone.sixteenBit ? zone.int16Data().size() : zone.floatData().size()) == held * channels);
    float left = 0.0f;
    float right = 0.0f;
    for (uint64_t index : { uint64_t { 0 }, held / 2, held, UINT64_MAX })
    {
        zone.readZoneFrame (index, left, right);
        // Stored floats may hold any value; 16-bit data is scaled into -1..1.
        REQUIRE (! zone.sixteenBit || (left >= -1.0f && left < 1.0f && right >= -1.0f && right < 1.0f));
    }
    if (zone.streaming)
    {
        if (zone.sixteenBit)
            checkFill<int16_t> (zone, channels);
        else
            checkFill<float> (zone, channels);
    }
}
const fuzzfile::MemoryFile& instrumentFile()
{
    static const fuzzfile::MemoryFile file ("instrument.nse");
    return file;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    removeScratchFolder();
    REQUIRE (instrumentfuzz::writeSounds (scratchFolder()));
    // Sample paths are found from the instrument file's folder, so its path is a link there.
    std::error_code error;
    std::filesystem::create_symlink (instrumentFile().path(), scratchFolder() / "instrument.nse", error);
    REQUIRE (! error);
    std::atexit (removeScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static NInstrument engine;
    static FuzzDelegate delegate;
    static const std::string path = (scratchFolder() / "instrument.nse").string();
    static const std::string located = (scratchFolder() / "located.wav").string();

    const std::vector<uint8_t> bytes = withSmallVoices (data, size);
    REQUIRE (instrumentFile().replace (bytes.data(), bytes.size()));

    // A file too short for the magic gives no header.
    REQUIRE (size >= 4 || ! readInstrumentInfo (path).has_value());

    delegate.start (size > 9 ? data[9] : 0, located);
    engine.setDelegate (&delegate);
    const bool read = engine.readInstrumentFile (path);

    if (read)
    {
        REQUIRE (engine.groupCount() == 0 ? engine.currentGroup() == nullptr : engine.currentGroupIndex() == 0);
        REQUIRE (engine.groupCount() == 0 || ! engine.activeGroupList().empty());
    }
    for (const NGroup* group : engine.activeGroupList())
        REQUIRE (engine.isGroupActive (group) && group->settings.active == 1);
    for (int g = 0; g < engine.groupCount(); ++g)
    {
        NGroup& group = *engine.groupAt (g);
        for (int z = 0; z < group.zoneCount(); ++z)
            checkZone (*group.zoneAt (z), group);
    }
    return 0;
}
