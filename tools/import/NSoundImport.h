#pragma once

#include "tools/import/NStagedFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace importer
{
// What an import needs to know of a sound to map it.
struct SoundInfo
{
    int64_t frames = 0;
    int channels = 0;
    int sampleRate = 0;
    std::optional<std::pair<uint64_t, uint64_t>> loop;   // the file's own first loop: first frame and the frame after its last
    bool loopRunsForward = true;                         // false: that loop runs backward or back and forth; it plays forward
    std::optional<int> rootKey;                          // the file's own root key
};

struct ImportedSound
{
    std::string reference;      // the sample reference of the instrument file
    SoundInfo info;
    float gainDecibels = 0.0f;  // to add to the zone's volume: a float source louder than full scale was scaled down by it
    bool converted = false;     // the reference names a copy written by the import
};

// Hands out the sounds of an import as the instrument file at outPath references them: a file
// the player reads is referenced where it lies; any other file libsndfile reads (FLAC, Ogg
// Vorbis, AIFF, float or extensible WAV...) is converted into a PCM WAV file in the sample
// folder beside outPath: 16-bit from sources of 16 bits or fewer, else 24-bit, float sources
// scaled down to full scale when louder, never clipped, keeping the source's root key and
// first loop in its "smpl" chunk. Each source is looked at once. The copies are staged in
// files, to be put in place when the whole import is.
class SoundImporter
{
public:
    SoundImporter (const std::filesystem::path& outPath, StagedFiles& files);

    // None, with why, when the file cannot be read, has more than two channels or no frames,
    // or the copy cannot be written.
    std::optional<ImportedSound> import (const std::filesystem::path& source, std::string& why);

    // Why the first copy that could not be written failed, naming it and the system's
    // reason; empty while every one could. A sound lost that way fails the import.
    const std::string& writeFailure() const { return failure; }

private:
    std::optional<ImportedSound> convert (const std::filesystem::path& source, std::string& why);
    std::filesystem::path freshName (const std::filesystem::path& source);

    StagedFiles& staged;
    std::filesystem::path outFolder;
    std::string folderName;
    std::string failure;
    std::map<std::filesystem::path, std::pair<std::optional<ImportedSound>, std::string>> done;
    std::set<std::string> usedNames;
};

struct DecodedSound
{
    std::vector<int16_t> frames;
    float gainDecibels = 0.0f;   // a source louder than full scale was scaled down by this
};

// Decodes a whole sound held in memory (such as an Ogg Vorbis stream of a sound font) into
// 16-bit frames of one channel, scaled down to full scale when louder, never clipped; none
// when libsndfile cannot read it or it has more than one channel.
std::optional<DecodedSound> decodeMono16 (const uint8_t* data, size_t size);
} // namespace importer
