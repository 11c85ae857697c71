#include "NSoundFontPreset.h"

#include "NSoundFontModulators.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace sf2
{
namespace
{
using Values = std::array<int32_t, generatorCount>;

// The format's default value of every generator; envelope and delay times default to
// -12000 timecents (about a millisecond), the filter to 13500 cents, key number and
// velocity overrides and the root key to "none".
constexpr Values defaultValues()
{
    Values v {};
    for (int g : { 21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38 })
        v[static_cast<size_t> (g)] = -12000;
    v[8] = 13500;
    v[46] = v[47] = v[overridingRootKey] = -1;
    v[scaleTuning] = 100;
    return v;
}

// Generators that only an instrument zone may set: the preset level's are ignored.
bool instrumentOnly (uint16_t g)
{
    switch (g)
    {
        case startAddrsOffset: case endAddrsOffset: case startloopAddrsOffset: case endloopAddrsOffset:
        case startAddrsCoarseOffset: case endAddrsCoarseOffset: case startloopAddrsCoarseOffset:
        case endloopAddrsCoarseOffset: case 46: case 47: case sampleModes: case exclusiveClass: case overridingRootKey:
            return true;
        default:
            return false;
    }
}

// Numbers the format leaves unused or reserved, and the terminal generators.
bool ignored (uint16_t g)
{
    switch (g)
    {
        case 14: case 18: case 19: case 20: case 42: case 49: case 55: case 59: case 60: case instrument: case sampleID:
            return true;
        default:
            return g >= generatorCount;
    }
}

// The settings of one level: values replace each other zone over zone (global first).
struct Level
{
    Values values {};
    std::bitset<generatorCount> given;
    int keyLow = 0, keyHigh = 127;
    int velocityLow = 0, velocityHigh = 127;

    void apply (const Zone& zone, bool presetLevel)
    {
        for (const auto& g : zone.generators)
        {
            if (g.oper == keyRange)
                std::tie (keyLow, keyHigh) = std::pair (g.rangeLow(), g.rangeHigh());
            else if (g.oper == velRange)
                std::tie (velocityLow, velocityHigh) = std::pair (g.rangeLow(), g.rangeHigh());
            else if (! ignored (g.oper) && ! (presetLevel && instrumentOnly (g.oper)))
            {
                values[g.oper] = g.value();
                given.set (g.oper);
            }
        }
    }
};

Level levelOf (const std::optional<Zone>& global, const Zone& zone, bool presetLevel, const Values& start)
{
    Level level;
    level.values = start;
    if (global)
        level.apply (*global, presetLevel);
    level.apply (zone, presetLevel);
    return level;
}
} // namespace

const Values& defaultGeneratorValues()
{
    static constexpr Values defaults = defaultValues();
    return defaults;
}

std::string generatorName (size_t generator)
{
    static constexpr const char* names[generatorCount] = {
        "startAddrsOffset", "endAddrsOffset", "startloopAddrsOffset", "endloopAddrsOffset", "startAddrsCoarseOffset",
        "modLfoToPitch", "vibLfoToPitch", "modEnvToPitch", "initialFilterFc", "initialFilterQ", "modLfoToFilterFc",
        "modEnvToFilterFc", "endAddrsCoarseOffset", "modLfoToVolume", "unused1", "chorusEffectsSend",
        "reverbEffectsSend", "pan", "unused2", "unused3", "unused4", "delayModLFO", "freqModLFO", "delayVibLFO",
        "freqVibLFO", "delayModEnv", "attackModEnv", "holdModEnv", "decayModEnv", "sustainModEnv", "releaseModEnv",
        "keynumToModEnvHold", "keynumToModEnvDecay", "delayVolEnv", "attackVolEnv", "holdVolEnv", "decayVolEnv",
        "sustainVolEnv", "releaseVolEnv", "keynumToVolEnvHold", "keynumToVolEnvDecay", "instrument", "reserved1",
        "keyRange", "velRange", "startloopAddrsCoarseOffset", "keynum", "velocity", "initialAttenuation", "reserved2",
        "endloopAddrsCoarseOffset", "coarseTune", "fineTune", "sampleID", "sampleModes", "reserved3", "scaleTuning",
        "exclusiveClass", "overridingRootKey", "unused5", "endOper"
    };
    return generator < generatorCount ? names[generator] : "generator " + std::to_string (generator);
}

int findPreset (const SoundFont& font, int bank, int program)
{
    for (size_t i = 0; i < font.presets.size(); ++i)
        if (font.presets[i].bank == bank && font.presets[i].program == program)
            return static_cast<int> (i);
    return -1;
}

int defaultPreset (const SoundFont& font)
{
    const auto lowest = std::min_element (font.presets.begin(), font.presets.end(), [] (const Preset& a, const Preset& b) {
        return std::pair (a.bank, a.program) < std::pair (b.bank, b.program);
    });
    return static_cast<int> (lowest - font.presets.begin());
}

std::vector<Layer> resolvePreset (const SoundFont& font, size_t presetIndex)
{
    const Values& defaults = defaultGeneratorValues();
    const Preset& preset = font.presets[presetIndex];
    std::vector<Layer> layers;
    for (const Zone& presetZone : preset.zones)
    {
        const Level added = levelOf (preset.global, presetZone, true, {});
        const auto presetModulators = zoneModulators (preset.global, presetZone);
        const Instrument& instrument = font.instruments[presetZone.generators.back().amount];
        Layer layer { instrument.name, {} };
        for (const Zone& zone : instrument.zones)
        {
            const Level own = levelOf (instrument.global, zone, false, defaults);
            Region region;
            for (size_t g = 0; g < region.values.size(); ++g)
                region.values[g] = own.values[g] + added.values[g];
            region.given = own.given | added.given;
            region.keyLow = std::max (own.keyLow, added.keyLow);
            region.keyHigh = std::min (own.keyHigh, added.keyHigh);
            region.velocityLow = std::max (own.velocityLow, added.velocityLow);
            region.velocityHigh = std::min (own.velocityHigh, added.velocityHigh);
            region.sample = zone.generators.back().amount;
            auto modulators = zoneModulators (instrument.global, zone);
            modulators.insert (modulators.end(), presetModulators.begin(), presetModulators.end());
            for (const auto& m : modulators)
            {
                if (followsKey (m))
                    region.keyModulators.push_back (m);
                else
                    region.modulated = true;
            }
            if (region.keyLow <= region.keyHigh && region.velocityLow <= region.velocityHigh)
                layer.regions.push_back (region);
        }
        layers.push_back (std::move (layer));
    }
    return layers;
}

Region atKey (const Region& r, int key)
{
    Region keyed = r;
    const int velocity = (r.velocityLow + r.velocityHigh) / 2;
    for (const auto& m : r.keyModulators)
        keyed.values[m.destination] += keyAmount (m, key, velocity);
    return keyed;
}
} // namespace sf2
