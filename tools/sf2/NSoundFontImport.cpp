/*
 * Converts one preset of a sound font into an instrument file with a folder of WAV files beside
 * it. The preset is resolved into layers of regions, and the samples these play are decoded before
 * anything is written. Each layer then becomes a group and each region a zone, except that two
 * regions forming a stereo pair share one zone and one two-channel file. SampleFolder writes the
 * files on demand and remembers them, while settings that cannot be carried over are tallied and
 * end up as notes. The instrument file is written last, and only if no error was recorded.
 */
#include "NSoundFontImport.h"

#include "NSoundFontPreset.h"

#include "instrument/NGroup.h"
#include "instrument/NInstrumentWriter.h"
#include "tools/common/NWavFile16.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace sf2
{
namespace
{
namespace fs = std::filesystem;

// Generators the zone record carries; scaleTuning only as 100 (normal) or 0 (fixed pitch),
// sampleModes only as no loop or continuous loop.
bool imported (size_t g, int32_t value)
{
    // Decides only whether a setting is reported as left out; zoneSettings does the conversion
    // itself, so the two have to be changed together.
    switch (g)
    {
        case startAddrsOffset: case endAddrsOffset: case startloopAddrsOffset: case endloopAddrsOffset:
        case startAddrsCoarseOffset: case endAddrsCoarseOffset: case startloopAddrsCoarseOffset:
        case endloopAddrsCoarseOffset: case pan: case attackVolEnv: case decayVolEnv: case sustainVolEnv:
        case releaseVolEnv: case initialAttenuation: case coarseTune: case fineTune: case exclusiveClass:
        case overridingRootKey:
            return true;
        case scaleTuning:
            return value == 0 || value == 100;
        case sampleModes:
            return (value & 3) != 3;
        default:
            return false;
    }
}

// Milliseconds of a time in timecents, the format's lowest time (-12000) and below as 0.
float milliseconds (int32_t timecents)
{
    if (timecents <= -12000)
        return 0.0f;
    // Every 1200 timecents double the time: 0 gives 1000 ms, 1200 gives 2000 and -1200 gives 500.
    // The cap of 8000 limits it to about 101.6 seconds.
    return static_cast<float> (1000.0 * std::exp2 (std::min (timecents, 8000) / 1200.0));
}

float decibelsOfCentibels (int32_t centibels)
{
    // Ten centibels are one decibel, and attenuation becomes a negative level: 60 gives -6 dB.
    // Negative input counts as no attenuation, and the lowest level is -144 dB.
    return -static_cast<float> (std::clamp (centibels, 0, 1440)) / 10.0f;
}

int64_t coarse (const Region& r, size_t fine, size_t coarseOffset)
{
    // One coarse step is 32768 data points: a fine value of 100 with a coarse value of 2 gives
    // 65636. The sum is 64-bit so that it cannot overflow.
    return int64_t { r.values[fine] } + int64_t { r.values[coarseOffset] } * 32768;
}

// The zone record of a region playing sample s (the left one of a stereo pair, whose pan
// is then the mean of the pair's).
NZoneSettings zoneSettings (const Region& r, const Sample& s, int32_t panValue)
{
    NZoneSettings z {};
    const int64_t frames = s.frames();
    // All positions are made relative to the sample's own start. The sample must have at least one
    // frame, or the upper limit here would fall below the lower one. Start is limited first and
    // end then lies at least one frame after it, so the zone is never empty however large the
    // offsets are.
    const int64_t start = std::clamp<int64_t> (coarse (r, startAddrsOffset, startAddrsCoarseOffset), 0, frames - 1);
    const int64_t end = std::clamp<int64_t> (frames + coarse (r, endAddrsOffset, endAddrsCoarseOffset), start + 1, frames);
    // s.loopStart counts from the start of the font's data, as s.start does, so subtracting the
    // latter gives a frame within the sample. Both loop points are kept between the zone's start
    // and end.
    const int64_t loopStart = std::clamp<int64_t> (int64_t { s.loopStart } - s.start + coarse (r, startloopAddrsOffset, startloopAddrsCoarseOffset), start, end);
    const int64_t loopEnd = std::clamp<int64_t> (int64_t { s.loopEnd } - s.start + coarse (r, endloopAddrsOffset, endloopAddrsCoarseOffset), start, end);
    const int mode = r.values[sampleModes] & 3;
    // Mode 3 is played as a continuous loop like mode 1, and the difference is noted by
    // noteLeftOut. A loop that is empty or reversed after limiting is not played as a loop.
    const bool looping = (mode == 1 || mode == 3) && loopStart < loopEnd;

    const int32_t root = r.values[overridingRootKey];
    // The region's own root key comes first if it is a MIDI key, then the sample's pitch, and 60
    // when that is beyond 127 as well.
    z.rootKey = root >= 0 && root <= 127 ? root : (s.originalPitch <= 127 ? s.originalPitch : 60);
    z.keyLow = std::clamp (r.keyLow, 0, 127);
    z.keyHigh = std::clamp (r.keyHigh, 0, 127);
    z.velocityLow = std::clamp (r.velocityLow, 0, 127);
    z.velocityHigh = std::clamp (r.velocityHigh, 0, 127);
    z.loopMode = looping ? 2 : 0;
    z.sampleStart = static_cast<uint64_t> (start);
    z.sampleEnd = static_cast<uint64_t> (std::min (end, frames - 1));
    z.loopStart = static_cast<uint64_t> (looping ? loopStart : 0);
    z.loopEnd = static_cast<uint64_t> (looping ? loopEnd : z.sampleEnd);
    // The gain is not 0 only for a decoded sample that was scaled down, and is added here so that
    // the zone regains its level.
    z.zoneVolume = decibelsOfCentibels (r.values[initialAttenuation]) + s.gainDecibels;
    // The font's pan runs from -500 to 500 and the zone's from -1 to 1, so 250 gives 0.5.
    z.zonePan = static_cast<float> (std::clamp (panValue, -500, 500)) / 500.0f;
    z.attackTime = milliseconds (r.values[attackVolEnv]);
    z.decayTime = importer::decayTimeConstant (milliseconds (r.values[decayVolEnv]));
    z.sustainLevel = decibelsOfCentibels (r.values[sustainVolEnv]);
    z.releaseTime = milliseconds (r.values[releaseVolEnv]);
    // In cents: a coarse tune of 1 semitone, a fine tune of -20 and a correction of 5 give 85.
    z.fineTune = static_cast<float> (r.values[coarseTune] * 100 + r.values[fineTune] + s.pitchCorrection);
    z.fixedPitch = r.values[scaleTuning] == 0 ? 1 : 0;
    z.exclusiveGroup = r.values[exclusiveClass];
    return z;
}

// Writes every sample file once and hands out the zones' references to them.
class SampleFolder
{
public:
    SampleFolder (const SoundFont& soundFont, const fs::path& outPath)
        : font (soundFont), folderName (importer::sampleFolderName (outPath)), folder (outPath.parent_path() / folderName)
    {
    }

    // The reference of the file of sample left (with sample right as its second channel
    // unless right is empty); empty when the file cannot be written.
    std::string reference (uint16_t left, std::optional<uint16_t> right)
    {
        // The key is the pair of sample indices, with -1 for no second sample, which no real index
        // can equal. A failed write is remembered too, as an empty reference, and is not tried
        // again.
        const auto key = std::pair (int { left }, right ? int { *right } : -1);
        if (const auto found = references.find (key); found != references.end())
            return found->second;
        // Named by sample index (both for a pair): a sample may be played alone and in a pair.
        std::string fileName = std::to_string (left);
        // A pair of samples 3 and 4 whose left one yields the name part "Piano" is written as "3+4
        // Piano.wav".
        if (right)
            fileName.append ("+").append (std::to_string (*right));
        fileName.append (" ").append (importer::fileNamePart (font.samples[left].name)).append (".wav");
        std::error_code error;
        // The error is not looked at, since without the folder the write below fails and is
        // reported there.
        fs::create_directories (folder, error);
        const bool written = writeWave16 ((folder / fileName).string(), right ? 2 : 1, font.samples[left].sampleRate,
                                          frames (left, right));
        // The reference holds the folder's name and not its full path, joined with a backslash
        // whatever the platform.
        return references[key] = written ? folderName + "\\" + fileName : std::string();
    }

private:
    // The frames of sample left, interleaved with sample right's (cut or padded with
    // silence to left's length).
    std::vector<int16_t> frames (uint16_t left, std::optional<uint16_t> right) const
    {
        const Sample& l = font.samples[left];
        // Reads 16-bit data, so a compressed sample must have gone through decodeSamples first.
        const auto leftData = font.sampleData.begin() + l.start;
        if (! right)
            return { leftData, leftData + l.frames() };
        const Sample& r = font.samples[*right];
        std::vector<int16_t> interleaved (size_t { l.frames() } * 2);
        for (uint32_t i = 0; i < l.frames(); ++i)
        {
            interleaved[2 * i] = leftData[i];
            // The left sample sets the length: a longer right one is cut, and a shorter one is
            // followed by zeros.
            interleaved[2 * i + 1] = i < r.frames() ? font.sampleData[r.start + i] : int16_t { 0 };
        }
        return interleaved;
    }

    const SoundFont& font;
    // Declared before folder, whose initializer uses it: members are initialized in the order of
    // their declaration.
    std::string folderName;
    fs::path folder;
    std::map<std::pair<int, int>, std::string> references;
};

// Two regions can share one zone only if they sound for exactly the same keys and velocities, as a
// zone has one set of ranges.
bool sameRanges (const Region& a, const Region& b)
{
    return a.keyLow == b.keyLow && a.keyHigh == b.keyHigh && a.velocityLow == b.velocityLow && a.velocityHigh == b.velocityHigh;
}

// The other half of region i's stereo pair in the layer: the next unused region over the
// same ranges that plays the sample it is linked to or, as fonts whose links were never
// filled in need, a sample of the other side; -1 when there is none.
int partnerOf (const SoundFont& font, const Layer& layer, size_t i, const std::vector<bool>& used)
{
    const Sample& s = font.samples[layer.regions[i].sample];
    // Only the two side bits are kept. A sample with neither side, or marked as both, is never
    // paired.
    const uint16_t side = s.sampleType & (leftSample | rightSample);
    if (side == 0 || side == (leftSample | rightSample))
        return -1;
    const auto find = [&] (auto matches) {
        // Looking only forward is enough, because the caller goes through the regions in order and
        // has already dealt with the earlier ones.
        for (size_t j = i + 1; j < layer.regions.size(); ++j)
            if (! used[j] && sameRanges (layer.regions[i], layer.regions[j]) && matches (layer.regions[j].sample))
                return static_cast<int> (j);
        return -1;
    };
    // The link is tried over all remaining regions before the sides are compared, so an unlinked
    // region standing earlier cannot take the place of the linked one.
    const int linked = find ([&] (uint16_t other) { return other == s.sampleLink; });
    if (linked >= 0)
        return linked;
    // The exclusive or swaps the sides: left is 4, and 4 ^ 6 = 2 is right.
    return find ([&] (uint16_t other) { return (font.samples[other].sampleType & (leftSample | rightSample)) == (side ^ (leftSample | rightSample)); });
}

class Importer
{
public:
    // Keeps references to the font and the result, which must both outlive it; errors and notes go
    // straight into that result.
    Importer (const SoundFont& soundFont, const fs::path& outPath, ImportResult& importResult)
        : font (soundFont), samples (soundFont, outPath), result (importResult)
    {
    }

    NGroupDocument group (const Layer& layer, size_t index)
    {
        NGroupDocument g;
        g.name = layer.name.empty() ? "Layer " + std::to_string (index + 1) : layer.name;
        g.settings = NGroup ("").settings;
        g.settings.active = 1;   // every layer sounds together
        std::vector<bool> used (layer.regions.size());
        for (size_t i = 0; i < layer.regions.size(); ++i)
        {
            if (used[i])
                continue;
            // Marked before the search for a partner, and the partner marked after it, so that
            // each region ends up in at most one zone.
            used[i] = true;
            const int partner = partnerOf (font, layer, i, used);
            if (partner >= 0)
                used[static_cast<size_t> (partner)] = true;
            // A region without a usable sample yields no zone, and its partner goes with it.
            if (auto zone = this->zone (layer.regions[i], partner < 0 ? nullptr : &layer.regions[static_cast<size_t> (partner)]))
                g.zones.push_back (std::move (*zone));
        }
        return g;
    }

    // Tells what the instrument leaves out, one line per kind.
    void addNotes()
    {
        leftOut.addNotes (result.notes, "zone");
        if (font.hasModulators)
            result.notes.push_back ("not imported: the font's modulators");
    }

private:
    // Gives no zone in two cases that differ for the caller: a sample in ROM or without frames is
    // tallied and the import goes on, while a failed write sets result.error, which ends it.
    std::optional<NZoneDocument> zone (const Region& region, const Region* partner)
    {
        // A stereo pair plays from the left sample's zone, whatever order the pair has.
        const bool partnerIsLeft = partner != nullptr && (font.samples[partner->sample].sampleType & leftSample) != 0;
        // The main region supplies the settings and the name and rate of the file. From the second
        // one only the sample and the pan are used.
        const Region& main = partnerIsLeft ? *partner : region;
        const Region* second = partnerIsLeft ? &region : partner;
        const Sample& s = font.samples[main.sample];
        noteLeftOut (main);
        // Tested before zoneSettings is called, as its limits need at least one frame.
        if ((s.sampleType & romSample) != 0 || s.frames() == 0)
        {
            leftOut.add ((s.sampleType & romSample) != 0 ? "zones of samples in ROM" : "zones of empty samples");
            return std::nullopt;
        }
        NZoneDocument z;
        z.sampleReference = samples.reference (main.sample, second ? std::optional (second->sample) : std::nullopt);
        if (z.sampleReference.empty())
        {
            result.error = "cannot write the sample files";
            return std::nullopt;
        }
        // The channels of the file already hold the two sides, so a pair panned to -500 and 500
        // gets 0 and keeps its full width.
        const int32_t panValue = second ? (main.values[pan] + second->values[pan]) / 2 : main.values[pan];
        z.settings = zoneSettings (main, s, panValue);
        return z;
    }

    void noteLeftOut (const Region& region)
    {
        const auto& defaults = defaultGeneratorValues();
        // A setting is tallied only if the font gave it, it differs from the default and the zone
        // cannot hold it; one merely restating the default changes nothing and is passed over.
        for (size_t g = 0; g < generatorCount; ++g)
            if (region.given[g] && region.values[g] != defaults[g] && ! imported (g, region.values[g]))
                leftOut.add (g == sampleModes ? "sampleModes 3, played as a loop that goes on in the release" : generatorName (g));
    }

    const SoundFont& font;
    SampleFolder samples;
    ImportResult& result;
    importer::LeftOutTally leftOut;
};

} // namespace

ImportResult importSoundFont (const std::string& fontPath, const std::string& outPath, const ImportOptions& options)
{
    ImportResult result;
    auto font = readSoundFontFile (fontPath, result.error);
    if (! font)
        return result;
    const int preset = options.preset ? findPreset (*font, options.preset->first, options.preset->second) : defaultPreset (*font);
    if (preset < 0)
    {
        result.error = "the font has no preset " + std::to_string (options.preset->first) + ":"
                       + std::to_string (options.preset->second);
        return result;
    }
    const Preset& chosen = font->presets[static_cast<size_t> (preset)];

    NInstrumentDocument document = importer::emptyInstrumentDocument (options);
    document.name = chosen.name;
    // A font without a name of its own is represented by its file name without the extension.
    document.vendor = font->name.empty() ? fs::path (fontPath).stem().string() : font->name;
    document.description = "Bank " + std::to_string (chosen.bank) + ", program " + std::to_string (chosen.program) + " of "
                           + fs::path (fontPath).filename().string();

    const auto layers = resolvePreset (*font, static_cast<size_t> (preset));
    // Collects just the samples this preset plays, so that the rest of a large font is not
    // decoded. Repeated indices do no harm, since decodeSamples skips what it has already decoded.
    std::vector<uint16_t> used;
    for (const auto& layer : layers)
        for (const auto& region : layer.regions)
            used.push_back (region.sample);
    // Has to come before the groups are built: it moves the samples' positions and sets the gain,
    // and both zoneSettings and SampleFolder read these.
    if (! decodeSamples (*font, used, result.error))
        return result;
    Importer importer (*font, outPath, result);
    // The error is tested before each group, so a failed sample file stops the import after the
    // group in which it happened.
    for (size_t i = 0; i < layers.size() && result.error.empty(); ++i)
        document.groups.push_back (importer.group (layers[i], i));
    if (! result.error.empty())
        return result;
    // The tally is complete only after the last group, so the notes are added here.
    importer.addNotes();
    result.written = writeInstrumentFile (outPath, document);
    if (! result.written)
        result.error = "cannot write " + outPath;
    return result;
}
} // namespace sf2
