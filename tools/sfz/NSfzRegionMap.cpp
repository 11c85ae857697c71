#include "NSfzRegionMap.h"

#include "NSfzEnvelope.h"
#include "NSfzParser.h"

#include "instrument/NSamplePath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <set>

namespace sfz
{
namespace
{
namespace fs = std::filesystem;

// The opcodes the zones and groups carry; locc<N>/hicc<N> too.
const std::set<std::string> mappedOpcodes {
    "sample", "default_path", "lokey", "hikey", "key", "lovel", "hivel", "pitch_keycenter", "pitch_keytrack", "tune",
    "transpose", "volume", "pan", "offset", "end", "loop_mode", "loopmode", "loop_start", "loopstart", "loop_end",
    "loopend", "ampeg_delay", "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain", "ampeg_release", "amp_veltrack",
    "group", "off_by", "off_mode", "trigger", "rt_decay", "rt_dead", "seq_length", "seq_position", "lorand", "hirand", "sw_last",
    "sw_lokey", "sw_hikey", "sw_default", "lochan", "hichan", "group_label", "note_offset", "octave_offset",
};

// Conditions on when a region plays that no group mode of the model expresses: playing the
// region without them would sound where the library is silent, so such regions are left out.
const std::vector<std::string> unmappedConditions { "sw_down", "sw_up", "sw_previous", "sw_vel", "lobend", "hibend",
                                                    "lochanaft", "hichanaft", "lopolyaft", "hipolyaft", "loprog", "hiprog",
                                                    "lobpm", "hibpm", "lotimer", "hitimer", "on_locc", "on_hicc",
                                                    "start_locc", "start_hicc" };

// The controller number of locc<N> or hicc<N>; none for other opcodes.
std::optional<int> controllerOf (const std::string& name)
{
    if (! (name.starts_with ("locc") || name.starts_with ("hicc")) || name.size() < 5 || name.size() > 7
        || name.find_first_not_of ("0123456789", 4) != std::string::npos)
        return std::nullopt;
    const int number = std::stoi (name.substr (4));
    return number <= 127 ? std::optional (number) : std::nullopt;
}

bool isCondition (const std::string& name)
{
    return std::any_of (unmappedConditions.begin(), unmappedConditions.end(), [&] (const std::string& c) {
        return name == c || (name.starts_with (c) && name.find_first_not_of ("0123456789", c.size()) == std::string::npos);
    });
}

// The setting of the first of the names a region gives (an opcode and its older spellings).
const Setting* find (const Region& region, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const Setting* setting = region.opcodes.find (name))
            return setting;
    return nullptr;
}

std::string text (const Region& region, std::initializer_list<const char*> names, const std::string& fallback)
{
    const Setting* setting = find (region, names);
    return setting != nullptr ? setting->value : fallback;
}

// The value with the decimals, as the notes print it.
std::string fixed (double value, int decimals)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}

int toInt (double value, int low, int high)
{
    return static_cast<int> (std::clamp (std::round (value), double (low), double (high)));
}

// A frame position written as a number, held to low..high as a number first: values beyond
// what an integer holds (end=1e19) are not to be converted as they are, and NaN is low.
int64_t frameWithin (double value, int64_t low, int64_t high)
{
    if (! (value >= static_cast<double> (low)))
        return low;
    if (value >= static_cast<double> (high))
        return high;
    return std::clamp (static_cast<int64_t> (value), low, high);
}
} // namespace

RegionMapper::RegionMapper (const fs::path& sfz, importer::SoundImporter& soundImporter, importer::LeftOutTally& tally,
                            importer::LeftOutTally& changedTally, std::vector<std::string>& importNotes)
    : sfzPath (fs::absolute (sfz)), root (sfzPath.parent_path()), sounds (soundImporter), leftOut (tally),
      changed (changedTally), notes (importNotes)
{
}

std::vector<MappedRegion> RegionMapper::map (const Region& region)
{
    bool conditioned = false;
    region.opcodes.forEach ([&] (const std::string& name, const Setting&) {
        if (mappedOpcodes.contains (name) || controllerOf (name))
            return;
        if (isCondition (name))
        {
            leftOut.add ("regions played only under " + name);
            conditioned = true;
        }
        else
            leftOut.add (name);
    });
    MappedRegion mapped;
    mapped.origin = region.origin;
    std::vector<int> channels;
    if (conditioned || ! selection (region, mapped, channels))
        return {};
    const auto imported = sound (region);
    if (! imported)
        return {};
    mapped.reference = imported->reference;
    rejected = false;
    zoneSettings (region, *imported, mapped);
    if (rejected)
        return {};
    if (channels.empty())
        return { mapped };
    std::vector<MappedRegion> perChannel;
    for (const int channel : channels)
    {
        perChannel.push_back (mapped);
        perChannel.back().group.selectMode = NSelectMode::channel;
        perChannel.back().group.selectChannel = channel - 1;
    }
    return perChannel;
}

std::optional<importer::ImportedSound> RegionMapper::sound (const Region& region)
{
    const Setting* sample = find (region, { "sample" });
    if (sample == nullptr || sample->value.empty())
    {
        leftOut.add ("regions without a sample");
        return std::nullopt;
    }
    if (sample->value.starts_with ("*"))
    {
        leftOut.add ("regions of the generated sound " + sample->value);
        return std::nullopt;
    }
    std::string path = text (region, { "default_path" }, "") + sample->value;
    std::replace (path.begin(), path.end(), '\\', '/');
    const std::string where = region.origin.file + ":" + std::to_string (region.origin.line) + ": ";
    if (leavesRoot (path, root) && outsideRoot.insert (path).second)
        notes.push_back (where + "the sample " + path + " lies outside the library's folder");
    const std::string found = findSampleFile (path, sfzPath.string());
    if (found.empty())
    {
        notes.push_back (where + "missing sample " + path);
        return std::nullopt;
    }
    std::string why;
    auto imported = sounds.import (found, why);
    // A copy that could not be written fails the import instead.
    if (! imported && sounds.writeFailure().empty())
        notes.push_back (where + why);
    return imported;
}

double RegionMapper::number (const Region& region, const std::string& opcode, double fallback)
{
    const Setting* setting = find (region, { opcode.c_str() });
    if (setting == nullptr)
        return fallback;
    double value = 0.0;
    const std::string& v = setting->value;
    const auto [end, error] = std::from_chars (v.data(), v.data() + v.size(), value);
    if (error != std::errc() || end != v.data() + v.size() || ! std::isfinite (value))
    {
        leftOut.add (opcode + " with a value that is not a number");
        return fallback;
    }
    return value;
}

int RegionMapper::key (const Region& region, const std::string& opcode, int fallback)
{
    const Setting* setting = find (region, { opcode.c_str() });
    if (setting == nullptr)
        return fallback;
    // <control>'s note_offset and octave_offset move every key the library names.
    const int offset = toInt (number (region, "note_offset", 0.0) + 12.0 * number (region, "octave_offset", 0.0), -256, 256);
    auto parsed = parseKey (setting->value);
    if (parsed)
        parsed = *parsed + offset >= 0 && *parsed + offset <= 127 ? std::optional (*parsed + offset) : std::nullopt;
    if (! parsed)
    {
        // Such as lokey=-1, which keeps a region from playing on any key.
        leftOut.add ("regions whose " + opcode + " is no key from 0 to 127");
        rejected = true;
    }
    return parsed.value_or (fallback);
}

bool RegionMapper::selection (const Region& region, MappedRegion& mapped, std::vector<int>& channels)
{
    GroupProperties& g = mapped.group;
    const std::string trigger = text (region, { "trigger" }, "attack");
    if (trigger == "release")
    {
        g.releaseTrigger = true;
        g.rtDecay = std::max (0.0, number (region, "rt_decay", 0.0));
    }
    else if (trigger != "attack")
    {
        leftOut.add ("regions played only under trigger=" + trigger);
        return false;
    }

    int conditions = 0;
    if (find (region, { "sw_last" }) != nullptr)
    {
        const int note = key (region, "sw_last", -1);
        if (note < 0)
            return false;
        ++conditions;
        g.selectMode = NSelectMode::note;
        g.selectNote = note;
        g.activeAtStart = key (region, "sw_default", -1) == note;
    }
    const int lowChannel = toInt (number (region, "lochan", 1), 1, 16);
    const int highChannel = toInt (number (region, "hichan", 16), 1, 16);
    if (lowChannel > 1 || highChannel < 16)
    {
        ++conditions;
        for (int c = lowChannel; c <= highChannel; ++c)
            channels.push_back (c);
        if (channels.empty())
        {
            leftOut.add ("regions with no channel in lochan to hichan");
            return false;
        }
        g.activeAtStart = false;
    }
    std::set<int> controllers;
    region.opcodes.forEach ([&] (const std::string& name, const Setting&) {
        if (const auto cc = controllerOf (name))
            controllers.insert (*cc);
    });
    int ranges = 0;
    for (const int cc : controllers)
    {
        const int low = toInt (number (region, "locc" + std::to_string (cc), 0), 0, 127);
        const int high = toInt (number (region, "hicc" + std::to_string (cc), 127), 0, 127);
        if (low == 0 && high == 127)
            continue;
        ++ranges;
        g.selectMode = NSelectMode::controller;
        g.selectController = cc;
        g.selectValueLow = low;
        g.selectValueHigh = high;
        g.activeAtStart = false;
    }
    if (ranges > 1)
    {
        leftOut.add ("regions selected by more than one controller");
        return false;
    }
    conditions += ranges;
    if (conditions > 1)
    {
        leftOut.add ("regions selected by more than one of key switch, channel and controller");
        return false;
    }

    g.seqLength = toInt (number (region, "seq_length", 1), 1, 128);
    mapped.seqPosition = toInt (number (region, "seq_position", 1), 1, 128);
    mapped.randLow = std::clamp (number (region, "lorand", 0.0), 0.0, 1.0);
    mapped.randHigh = std::clamp (number (region, "hirand", 1.0), 0.0, 1.0);
    const bool random = mapped.randLow > 0.0 || mapped.randHigh < 1.0;
    if (g.seqLength > 1 && mapped.seqPosition > g.seqLength)
    {
        leftOut.add ("regions whose seq_position lies beyond seq_length");
        return false;
    }
    if (random && (g.seqLength > 1 || mapped.randLow >= mapped.randHigh))
    {
        leftOut.add (g.seqLength > 1 ? "regions in a round robin and a random range at once" : "regions with an empty random range");
        return false;
    }
    g.layerMode = g.seqLength > 1 ? NLayerMode::roundRobin : random ? NLayerMode::totalRandom : NLayerMode::stack;
    g.label = text (region, { "group_label" }, "");
    return true;
}

void RegionMapper::zoneSettings (const Region& region, const importer::ImportedSound& sound, MappedRegion& mapped)
{
    NZoneSettings& z = mapped.zone;
    const importer::SoundInfo& info = sound.info;
    const int single = key (region, "key", -1);
    int center = single >= 0 ? single : 60;
    if (text (region, { "pitch_keycenter" }, "") == "sample")
        center = info.rootKey.value_or (60);
    else
        center = key (region, "pitch_keycenter", center);
    z.rootKey = center;
    z.keyLow = key (region, "lokey", single >= 0 ? single : 0);
    z.keyHigh = key (region, "hikey", single >= 0 ? single : 127);
    z.velocityLow = toInt (number (region, "lovel", 1), 0, 127);
    z.velocityHigh = toInt (number (region, "hivel", 127), 0, 127);
    // A release trigger's velocity fades towards 0 while the key is held; the bottom layer
    // takes it down there.
    if (mapped.group.releaseTrigger && z.velocityLow == 1)
        z.velocityLow = 0;

    const double keytrack = number (region, "pitch_keytrack", 100.0);
    z.fixedPitch = keytrack == 0.0 ? 1 : 0;
    if (keytrack != 0.0 && keytrack != 100.0)
        leftOut.add ("pitch_keytrack other than 0 and 100 (played as 100)");
    z.fineTune = static_cast<float> (std::clamp (number (region, "tune", 0.0), -9600.0, 9600.0)
                                     + 100.0 * std::clamp (number (region, "transpose", 0.0), -127.0, 127.0));
    z.zoneVolume = static_cast<float> (std::clamp (number (region, "volume", 0.0), -144.0, 48.0)) + sound.gainDecibels;
    const double pan = std::clamp (number (region, "pan", 0.0), -100.0, 100.0) / 100.0;
    z.zonePan = static_cast<float> (pan);
    if (info.channels == 1)
    {
        // SFZ places a mono sound with equal power: cos a and sin a, a = (pan + 1) pi / 4. The
        // model keeps one side at full gain and lowers the other, so the louder side's gain
        // goes into the volume and the sides' ratio into the pan: with t = tan (pan pi / 4),
        // the quieter side over the louder is (1 - |t|) / (1 + |t|).
        const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        const double t = std::tan (pan * std::numbers::pi / 4.0);
        z.zonePan = static_cast<float> (2.0 * t / (1.0 + std::abs (t)));
        z.zoneVolume += static_cast<float> (20.0 * std::log10 (std::max (std::cos (angle), std::sin (angle))));
    }
    else if (pan != 0.0)
        changed.add ("pan of a stereo sound, as the model's balance: one side at full gain, the other lowered in proportion");

    const int64_t last = info.frames - 1;
    const int64_t start = frameWithin (number (region, "offset", 0.0), 0, last);
    const int64_t end = frameWithin (number (region, "end", double (last)), std::min (start + 1, last), last);
    z.sampleStart = static_cast<uint64_t> (start);
    z.sampleEnd = static_cast<uint64_t> (end);

    const std::string loopMode = text (region, { "loop_mode", "loopmode" }, info.loop ? "loop_continuous" : "no_loop");
    z.loopMode = loopMode == "one_shot"                                          ? NLoopMode::oneShot
               : loopMode == "loop_continuous" || loopMode == "loop_sustain" ? NLoopMode::forwardLoop
                                                                             : NLoopMode::noLoop;
    if (loopMode == "loop_sustain")
        changed.add ("loop_mode=loop_sustain, played as a loop that goes on in the release");
    else if (z.loopMode == NLoopMode::noLoop && loopMode != "no_loop")
        leftOut.add ("loop_mode=" + loopMode + " (played without a loop)");
    // loop_end names the loop's last frame; the zone wants the frame after it.
    const double ownStart = info.loop ? double (info.loop->first) : 0.0;
    const double ownEnd = info.loop ? double (info.loop->second) - 1.0 : double (end);
    const int64_t loopStart = frameWithin (number (region, "loop_start", number (region, "loopstart", ownStart)), start, end);
    const int64_t loopEnd = frameWithin (number (region, "loop_end", number (region, "loopend", ownEnd)) + 1.0, loopStart + 1, end);
    if (z.loopMode == NLoopMode::forwardLoop && info.loop && ! info.loopRunsForward)
        changed.add ("a sample's own loop that runs backward or back and forth, played forward");
    z.loopStart = static_cast<uint64_t> (z.loopMode == NLoopMode::forwardLoop ? loopStart : 0);
    z.loopEnd = static_cast<uint64_t> (z.loopMode == NLoopMode::forwardLoop ? loopEnd : end);

    envelope (region, info, mapped);

    mapped.ampVeltrack = std::clamp (number (region, "amp_veltrack", 100.0), -100.0, 100.0);
    z.ignoreVelocity = mapped.ampVeltrack == 0.0 ? 1 : 0;
    mapped.chokeGroup = toInt (number (region, "group", 0), -1000000, 1000000);
    mapped.offBy = toInt (number (region, "off_by", 0), -1000000, 1000000);
    // A choked voice fades with the engine's fast release, about 44 samples.
    const std::string offMode = text (region, { "off_mode" }, "fast");
    if (mapped.offBy != 0 && offMode == "fast")
        changed.add ("off_mode=fast, as the engine's fade of about 1 ms where SFZ players take 6 ms");
    else if (mapped.offBy != 0)
        changed.add ("off_mode=" + offMode + ", as the engine's fade of about 1 ms instead of the region's release");
    const std::string rtDead = text (region, { "rt_dead" }, "off");
    mapped.playsAfterAttackEnds = rtDead == "on" || rtDead == "1";
}

void RegionMapper::envelope (const Region& region, const importer::SoundInfo& info, MappedRegion& mapped)
{
    NZoneSettings& z = mapped.zone;
    const auto seconds = [&] (const char* opcode, double fallback) { return std::clamp (number (region, opcode, fallback), 0.0, 100.0); };
    AmpEnvelope sfz;
    sfz.delay = seconds ("ampeg_delay", 0.0);
    sfz.attack = seconds ("ampeg_attack", 0.0);
    sfz.hold = seconds ("ampeg_hold", 0.0);
    sfz.decay = seconds ("ampeg_decay", 0.0);
    sfz.sustain = std::clamp (number (region, "ampeg_sustain", 100.0), 0.0, 100.0);
    sfz.release = seconds ("ampeg_release", 0.001);
    // A sound that does not loop ends, and with it any hold or decay still to come.
    std::optional<double> soundSeconds;
    if (z.loopMode != NLoopMode::forwardLoop && info.sampleRate > 0)
        soundSeconds = static_cast<double> (z.sampleEnd - z.sampleStart) / info.sampleRate;
    auto [known, added] = mappedEnvelopes.try_emplace ({ sfz, soundSeconds });
    if (added)
        known->second = engineEnvelope (sfz, soundSeconds);
    const EngineEnvelope& engine = known->second;
    z.attackTime = engine.attackMs;
    z.decayTime = engine.decayMs;
    z.sustainLevel = engine.sustainDb;
    z.releaseTime = engine.releaseMs;

    if (sfz.delay > 0.0)
        changed.add ("ampeg_delay, as none: the note starts at once");
    // The attack keeps within 1.6 dB of SFZ's, which the report does not list.
    if (engine.decayErrorDb > unlistedLevelDifferenceDb)
        changed.add ("ampeg_hold and ampeg_decay, as the engine's decay, within " + fixed (std::ceil (engine.decayErrorDb), 0) + " dB of SFZ's level");
    if (find (region, { "ampeg_release" }) == nullptr || z.loopMode == NLoopMode::oneShot)
        return;
    if (engine.releaseFromDecay)
        return changed.add ("ampeg_release after a decay towards silence, as the engine's release: 20 and 40 dB down within "
                            + fixed (decayingReleaseTimeFactor(), 2) + " times SFZ's time after note-offs down to 10 dB below full");
    const std::string factor = fixed (releaseTimeFactor(), 2);
    changed.add ("ampeg_release, as the engine's release: 20 dB down up to " + factor + " times later, 40 dB down up to " + factor
                 + " times sooner than SFZ's");
}
} // namespace sfz
