#include "NSoundFontImport.h"

#include "NSoundFontEnvelope.h"
#include "NSoundFontLevels.h"
#include "NSoundFontModulators.h"
#include "NSoundFontPreset.h"

#include "instrument/NGroup.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NSoundFile.h"
#include "tools/common/NWavFile16.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace sf2
{
namespace
{
namespace fs = std::filesystem;

// Generators the zone record carries (scaleTuning and the key-number scalings through zones
// per key); sampleModes only as no loop or continuous loop.
bool imported (size_t g, int32_t value)
{
    switch (g)
    {
        case startAddrsOffset: case endAddrsOffset: case startloopAddrsOffset: case endloopAddrsOffset:
        case startAddrsCoarseOffset: case endAddrsCoarseOffset: case startloopAddrsCoarseOffset:
        case endloopAddrsCoarseOffset: case pan: case delayVolEnv: case attackVolEnv: case holdVolEnv:
        case decayVolEnv: case sustainVolEnv: case releaseVolEnv: case keynumToVolEnvHold: case keynumToVolEnvDecay:
        case initialAttenuation: case coarseTune: case fineTune: case scaleTuning: case exclusiveClass:
        case overridingRootKey:
            return true;
        case sampleModes:
            return (value & 3) != 3;
        default:
            return false;
    }
}

// Zones whose pitch, envelope or level changes key by key other than the engine's way
// (scaleTuning, the key-number scalings, modulators of the key number) become one zone per key.
bool playsPerKey (const Region& r)
{
    return (r.values[scaleTuning] != 100 && r.values[scaleTuning] != 0) || r.values[keynumToVolEnvHold] != 0
           || r.values[keynumToVolEnvDecay] != 0 || ! r.keyModulators.empty();
}

int64_t coarse (const Region& r, size_t fine, size_t coarseOffset)
{
    // One coarse step is 32768 data points: a fine value of 100 with a coarse value of 2 gives
    // 65636. The sum is 64-bit so that it cannot overflow.
    return int64_t { r.values[fine] } + int64_t { r.values[coarseOffset] } * 32768;
}

// The zone record of a region playing sample s (the left one of a stereo pair whose right
// one pans rightPan; a mono region passes its own pan), its envelope left for later.
NZoneSettings zoneSettings (const Region& r, const Sample& s, int32_t rightPan)
{
    NZoneSettings z {};
    const int64_t frames = s.frames();
    const int64_t start = std::clamp<int64_t> (coarse (r, startAddrsOffset, startAddrsCoarseOffset), 0, frames - 1);
    const int64_t end = std::clamp<int64_t> (frames + coarse (r, endAddrsOffset, endAddrsCoarseOffset), start + 1, frames);
    const int64_t loopStart = std::clamp<int64_t> (int64_t { s.loopStart } - s.start + coarse (r, startloopAddrsOffset, startloopAddrsCoarseOffset), start, end);
    const int64_t loopEnd = std::clamp<int64_t> (int64_t { s.loopEnd } - s.start + coarse (r, endloopAddrsOffset, endloopAddrsCoarseOffset), start, end);
    const int mode = r.values[sampleModes] & 3;
    const bool looping = (mode == 1 || mode == 3) && loopStart < loopEnd;

    const int32_t root = r.values[overridingRootKey];
    z.rootKey = root >= 0 && root <= 127 ? root : (s.originalPitch <= 127 ? s.originalPitch : 60);
    z.keyLow = std::clamp (r.keyLow, 0, 127);
    z.keyHigh = std::clamp (r.keyHigh, 0, 127);
    z.velocityLow = std::clamp (r.velocityLow, 0, 127);
    z.velocityHigh = std::clamp (r.velocityHigh, 0, 127);
    z.loopMode = looping ? NLoopMode::forwardLoop : NLoopMode::noLoop;
    z.sampleStart = static_cast<uint64_t> (start);
    z.sampleEnd = static_cast<uint64_t> (std::min (end, frames - 1));
    z.loopStart = static_cast<uint64_t> (looping ? loopStart : 0);
    z.loopEnd = static_cast<uint64_t> (looping ? loopEnd : z.sampleEnd);
    const EngineSides sides = engineSides (r.values[pan], rightPan);
    const float resonance = filterAboveTheSound (r.values[initialFilterFc]) ? resonanceDecibels (r.values[initialFilterQ]) : 0.0f;
    z.zoneVolume = attenuationDecibels (r.values[initialAttenuation]) + resonance + s.gainDecibels + sides.volume;
    z.zonePan = sides.pan;
    z.fineTune = static_cast<float> (r.values[coarseTune] * 100 + r.values[fineTune] + s.pitchCorrection);
    z.fixedPitch = r.values[scaleTuning] == 0 ? 1 : 0;
    z.exclusiveGroup = r.values[exclusiveClass];
    return z;
}

// Zone z alone on key, playing it as the region's scaleTuning has it (cents per key from the root).
NZoneSettings onKey (NZoneSettings z, const Region& r, int key)
{
    if (z.fixedPitch == 0)
        z.fineTune += static_cast<float> ((key - z.rootKey) * r.values[scaleTuning]);
    z.fixedPitch = 1;
    z.keyLow = z.keyHigh = key;
    return z;
}

// How long zone z plays to its sample's end at key, in milliseconds; -1 when it loops.
double playsMilliseconds (const NZoneSettings& z, uint32_t sampleRate, int key)
{
    if (z.loopMode == NLoopMode::forwardLoop)
        return -1.0;
    const double semitones = z.fineTune / 100.0 + (z.fixedPitch != 0 ? 0 : key - z.rootKey);
    return 1000.0 * static_cast<double> (z.sampleEnd - z.sampleStart) / sampleRate / std::exp2 (semitones / 12.0);
}

// Writes every sample file once, staged in files, and hands out the zones' references to them.
class SampleFolder
{
public:
    SampleFolder (const SoundFont& soundFont, const fs::path& outPath, importer::StagedFiles& stagedFiles)
        : font (soundFont), files (stagedFiles), folderName (importer::sampleFolderName (outPath)),
          folder (outPath.parent_path() / folderName)
    {
    }

    // The reference of the file of sample left (with sample right as its second channel
    // unless right is empty); empty, with why, when the file cannot be written or the player
    // would refuse it.
    std::string reference (uint16_t left, std::optional<uint16_t> right, std::string& why)
    {
        const auto key = std::pair (int { left }, right ? int { *right } : -1);
        if (const auto found = references.find (key); found != references.end())
            return found->second;
        const Sample& s = font.samples[left];
        if (s.sampleRate > static_cast<uint32_t> (NSoundFile::highestSampleRate))
        {
            why = "the sample \"" + s.name + "\" has a rate of " + std::to_string (s.sampleRate) + " Hz; the player plays up to "
                  + std::to_string (NSoundFile::highestSampleRate) + " Hz";
            return {};
        }
        // Named by sample index (both for a pair): a sample may be played alone and in a pair.
        std::string fileName = std::to_string (left);
        if (right)
            fileName.append ("+").append (std::to_string (*right));
        fileName.append (" ").append (importer::fileNamePart (s.name)).append (".wav");
        if (! files.makeFolder (folder, why))
            return {};
        const fs::path written = files.stage (folder / fileName);
        if (! writeWave16 (written.string(), right ? 2 : 1, s.sampleRate, frames (left, right), why))
        {
            why = files.placesIn (why);
            return {};
        }
        return references[key] = folderName + "\\" + fileName;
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
    importer::StagedFiles& files;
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
// filled in need, a sample of the other side; for a region of an exclusive class, which
// would choke a second zone of its note, also any other region of its class (FluidR3's
// cuica plays one mono sample twice, panned apart); -1 when there is none.
int partnerOf (const SoundFont& font, const Layer& layer, size_t i, const std::vector<bool>& used)
{
    const Region& region = layer.regions[i];
    const Sample& s = font.samples[region.sample];
    const auto find = [&] (auto matches) {
        for (size_t j = i + 1; j < layer.regions.size(); ++j)
            if (! used[j] && sameRanges (region, layer.regions[j]) && matches (layer.regions[j]))
                return static_cast<int> (j);
        return -1;
    };
    const uint16_t side = s.sampleType & (leftSample | rightSample);
    if (side != 0 && side != (leftSample | rightSample))
    {
        const int linked = find ([&] (const Region& other) { return other.sample == s.sampleLink; });
        if (linked >= 0)
            return linked;
        const int otherSide = find ([&] (const Region& other) {
            return (font.samples[other.sample].sampleType & (leftSample | rightSample)) == (side ^ (leftSample | rightSample));
        });
        if (otherSide >= 0)
            return otherSide;
    }
    if (region.values[exclusiveClass] == 0)
        return -1;
    return find ([&] (const Region& other) {
        return other.values[exclusiveClass] == region.values[exclusiveClass] && font.samples[other.sample].sampleRate == s.sampleRate;
    });
}

// Zones that a note starts together with an earlier zone of the same exclusive class, which
// the engine then stops: those the pairing into stereo zones could not join.
int zonesChokingTheirNote (const std::vector<NGroupDocument>& groups)
{
    std::vector<const NZoneSettings*> classed;
    for (const auto& g : groups)
        for (const auto& z : g.zones)
            if (z.settings.exclusiveGroup != 0)
                classed.push_back (&z.settings);
    const auto meet = [] (const NZoneSettings& a, const NZoneSettings& b) {
        return a.exclusiveGroup == b.exclusiveGroup && a.keyLow <= b.keyHigh && b.keyLow <= a.keyHigh
               && a.velocityLow <= b.velocityHigh && b.velocityLow <= a.velocityHigh;
    };
    int choking = 0;
    for (size_t j = 0; j < classed.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (meet (*classed[i], *classed[j]))
            {
                ++choking;
                break;
            }
    return choking;
}

class Importer
{
public:
    Importer (const SoundFont& soundFont, const fs::path& outPath, importer::StagedFiles& files, ImportResult& importResult)
        : font (soundFont), samples (soundFont, outPath, files), result (importResult)
    {
    }

    NGroupDocument group (const Layer& layer, size_t index)
    {
        NGroupDocument g;
        g.name = layer.name.empty() ? "Layer " + std::to_string (index + 1) : layer.name;
        g.settings = NGroup ("").settings;
        g.settings.active = 1;   // every layer sounds together
        std::vector<bool> used (layer.regions.size());
        for (size_t i = 0; i < layer.regions.size() && result.error.empty(); ++i)
        {
            if (used[i])
                continue;
            used[i] = true;
            const int partner = partnerOf (font, layer, i, used);
            if (partner >= 0)
                used[static_cast<size_t> (partner)] = true;
            addZones (layer.regions[i], partner < 0 ? nullptr : &layer.regions[static_cast<size_t> (partner)], g.zones);
            modulated = modulated || layer.regions[i].modulated;
        }
        return g;
    }

    // Tells what the instrument of groups leaves out and what it plays differently, one line per kind.
    void addNotes (const std::vector<NGroupDocument>& groups)
    {
        if (const int choking = zonesChokingTheirNote (groups); choking > 0)
            playedDifferently.add ("zones of a note in the exclusive class of another of its zones, which they stop", choking);
        leftOut.addNotes (result.notes, "zone");
        if (modulated)
            result.notes.push_back ("not imported: the preset's modulators");
        playedDifferently.addNotes (result.notes, "zone", "played differently");
        result.notes.push_back ("played differently: soft notes are as bright as loud ones (the players' velocity-to-filter modulator)");
    }

private:
    // Whether region a plays as the left channel of its pair with b: the left sample of a
    // stereo pair, or the one panned further left.
    bool playsLeft (const Region& a, const Region& b) const
    {
        const auto side = [&] (const Region& r) {
            const uint16_t type = font.samples[r.sample].sampleType & (leftSample | rightSample);
            return type == leftSample ? -1 : type == rightSample ? 1 : 0;
        };
        return side (a) != side (b) ? side (a) < side (b) : a.values[pan] <= b.values[pan];
    }

    void addZones (const Region& region, const Region* partner, std::vector<NZoneDocument>& zones)
    {
        const bool partnerIsLeft = partner != nullptr && playsLeft (*partner, region);
        const Region& main = partnerIsLeft ? *partner : region;
        const Region* second = partnerIsLeft ? &region : partner;
        const Sample& s = font.samples[main.sample];
        noteLeftOut (main);
        if (main.velocityLow != main.velocityHigh && std::any_of (main.keyModulators.begin(), main.keyModulators.end(), scaledByVelocity))
            playedDifferently.add ("modulators of the key number scaled by velocity, taken at the zone's middle velocity");
        if ((s.sampleType & romSample) != 0 || s.frames() == 0)
        {
            leftOut.add ((s.sampleType & romSample) != 0 ? "zones of samples in ROM" : "zones of empty samples");
            return;
        }
        NZoneDocument z;
        z.sampleReference = samples.reference (main.sample, second ? std::optional (second->sample) : std::nullopt, result.error);
        if (z.sampleReference.empty())
            return;
        if (main.values[initialFilterQ] > 0 && filterAboveTheSound (main.values[initialFilterFc]))
            playedDifferently.add ("initialFilterQ, its resonance left out, the level it takes off (half its height) kept");
        if (second && (main.values[pan] > -500 || second->values[pan] < 500))
            playedDifferently.add ("stereo pairs panned inwards, each side kept to its own channel");
        // The region's approximations are counted once, however many zones per key it makes.
        std::set<std::string> approximations;
        if (! playsPerKey (main))
        {
            z.settings = zoneSettings (main, s, second ? second->values[pan] : main.values[pan]);
            const int middleKey = (z.settings.keyLow + z.settings.keyHigh) / 2;
            zones.push_back (withEnvelope (std::move (z), main, s, middleKey, approximations));
        }
        else
            for (int key = std::clamp (main.keyLow, 0, 127); key <= std::clamp (main.keyHigh, 0, 127); ++key)
            {
                const Region keyed = atKey (main, key);
                NZoneDocument perKey = z;
                const int32_t rightPan = second ? atKey (*second, key).values[pan] : keyed.values[pan];
                perKey.settings = onKey (zoneSettings (keyed, s, rightPan), keyed, key);
                zones.push_back (withEnvelope (std::move (perKey), keyed, s, key, approximations));
            }
        for (const auto& approximation : approximations)
            playedDifferently.add (approximation);
    }

    // Zone z with region r's volume envelope as it plays at key; what it plays differently
    // goes into approximations.
    static NZoneDocument withEnvelope (NZoneDocument z, const Region& r, const Sample& s, int key,
                                       std::set<std::string>& approximations)
    {
        const EngineEnvelope envelope = engineEnvelope (r, key, playsMilliseconds (z.settings, s.sampleRate, key));
        z.settings.attackTime = envelope.attackTime;
        z.settings.decayTime = envelope.decayTime;
        z.settings.sustainLevel = envelope.sustainLevel;
        z.settings.releaseTime = envelope.releaseTime;
        approximations.insert (envelope.approximations.begin(), envelope.approximations.end());
        return z;
    }

    void noteLeftOut (const Region& region)
    {
        const auto& defaults = defaultGeneratorValues();
        for (size_t g = 0; g < generatorCount; ++g)
            if (region.given[g] && region.values[g] != defaults[g] && ! imported (g, region.values[g])
                && ! (g == initialFilterQ && filterAboveTheSound (region.values[initialFilterFc])))
                leftOut.add (g == sampleModes ? "sampleModes 3, played as a loop that goes on in the release" : generatorName (g));
    }

    const SoundFont& font;
    SampleFolder samples;
    ImportResult& result;
    importer::LeftOutTally leftOut, playedDifferently;
    bool modulated = false;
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
    // FluidSynth's default fourth-order kernel is this cubic; the engine's default kernel,
    // made for twice oversampled sound, dulls bright samples played below their root key.
    document.settings.interpolation = NInterpolationMode::mid;
    document.name = chosen.name;
    document.vendor = font->name.empty() ? fs::path (fontPath).stem().string() : font->name;
    document.description = "Bank " + std::to_string (chosen.bank) + ", program " + std::to_string (chosen.program) + " of "
                           + fs::path (fontPath).filename().string();

    const auto layers = resolvePreset (*font, static_cast<size_t> (preset));
    std::vector<uint16_t> used;
    for (const auto& layer : layers)
        for (const auto& region : layer.regions)
            used.push_back (region.sample);
    if (! decodeSamples (*font, used, result.error))
        return result;
    importer::StagedFiles files;
    Importer importer (*font, outPath, files, result);
    for (size_t i = 0; i < layers.size() && result.error.empty(); ++i)
        document.groups.push_back (importer.group (layers[i], i));
    if (! result.error.empty())
        return result;
    importer.addNotes (document.groups);
    importer::finishImport (document, outPath, files, "zone", result);
    return result;
}
} // namespace sf2
