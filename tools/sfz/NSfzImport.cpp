#include "NSfzImport.h"

#include "NSfzEnvelope.h"
#include "NSfzParser.h"
#include "NSfzRegionMap.h"
#include "NSfzVelocity.h"

#include "instrument/NGroup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>

namespace sfz
{
namespace
{
namespace fs = std::filesystem;

// Random ranges are played by repeating each region's zone once per step of 1/n of the
// range 0 to 1 it covers, with n the smallest grid up to this that holds every bound.
constexpr int maxRandomSteps = 24;

using Regions = std::vector<MappedRegion*>;

// The instrument's velocity curve and range from the regions' amp_veltrack: the most common
// size other than 0 (0 is the zones' ignoreVelocity). The model's velocity never lowers loud
// notes more than soft ones, so a negative tracking plays as its size.
void applyVelocityTracking (NInstrumentSettings& settings, std::vector<MappedRegion>& regions, importer::LeftOutTally& changed)
{
    std::map<double, int> counts;
    for (const auto& r : regions)
        if (r.ampVeltrack != 0.0)
            ++counts[std::abs (r.ampVeltrack)];
    if (counts.empty())
        return;
    const double chosen = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first;
    const VelocityMapping mapping = velocityMapping (chosen);
    settings.velocityCurve = mapping.curve;
    settings.velocityRangeLow = mapping.rangeLow;
    settings.velocityRangeHigh = 0;
    for (const auto& r : regions)
    {
        if (r.ampVeltrack < 0.0)
            changed.add ("amp_veltrack below 0, played as above 0");
        if (r.ampVeltrack != 0.0 && std::abs (r.ampVeltrack) != chosen)
            changed.add ("amp_veltrack other than the instrument's " + std::to_string (std::lround (chosen)) + " (played with it)");
        if (r.ampVeltrack != 0.0 && mapping.errorDb > unlistedLevelDifferenceDb)
            changed.add ("amp_veltrack, as the instrument's velocity curve, within " + std::to_string (std::lround (std::ceil (mapping.errorDb)))
                         + " dB of SFZ's down to -24 dB");
    }
}

// SFZ choke is one-way (a region stops when one of the group its off_by names starts); the
// model's exclusive groups stop each other and themselves. Every SFZ group joined by an
// off_by forms one exclusive group; regions that did not stop themselves that way play
// differently and are counted.
void applyChokes (std::vector<MappedRegion>& regions, importer::LeftOutTally& changed)
{
    std::map<int, int> parent;
    const auto root = [&] (int g) {
        while (parent[g] != g)
            g = parent[g] = parent[parent[g]];
        return g;
    };
    const auto join = [&] (int a, int b) {
        parent.try_emplace (a, a);
        parent.try_emplace (b, b);
        const int ra = root (a), rb = root (b);
        parent[std::max (ra, rb)] = std::min (ra, rb);
    };
    for (auto& r : regions)
        if (r.offBy != 0)
            join (r.chokeGroup != 0 ? r.chokeGroup : r.offBy, r.offBy);
    int next = 0;
    std::map<int, int> numbers;   // class root to exclusive group number, from 1
    for (auto& r : regions)
    {
        const int own = r.chokeGroup != 0 ? r.chokeGroup : r.offBy;
        if (own == 0 || ! parent.contains (own))
            continue;
        const auto [at, added] = numbers.try_emplace (root (own), next + 1);
        next += added ? 1 : 0;
        r.zone.exclusiveGroup = at->second;
        if (r.offBy != r.chokeGroup)
            changed.add ("group/off_by, as an exclusive group whose regions stop each other and themselves (a region struck again cuts itself)");
    }
}

bool overlaps (const NZoneSettings& a, const NZoneSettings& b)
{
    return a.keyLow <= b.keyHigh && b.keyLow <= a.keyHigh && a.velocityLow <= b.velocityHigh && b.velocityLow <= a.velocityHigh;
}

// SFZ plays a release region only while the attack's sound lasts (rt_dead=off); the model's
// release groups play on every note-off. Counts the release regions of keys whose attack
// sound can end before the note-off: one that does not loop.
void noteReleasesAfterTheAttackEnds (const std::vector<MappedRegion>& regions, importer::LeftOutTally& changed)
{
    const auto endsBeforeRelease = [&] (const MappedRegion& release) {
        return std::any_of (regions.begin(), regions.end(), [&] (const MappedRegion& attack) {
            return ! attack.group.releaseTrigger && attack.zone.loopMode != NLoopMode::forwardLoop && attack.zone.keyLow <= release.zone.keyHigh
                && release.zone.keyLow <= attack.zone.keyHigh;
        });
    };
    for (const auto& r : regions)
        if (r.group.releaseTrigger && ! r.playsAfterAttackEnds && endsBeforeRelease (r))
            changed.add ("trigger=release, played also after the attack's sound has ended (SFZ's rt_dead=off plays nothing then)");
}

// Splits regions that pick one zone per note (round robin, random) into layers in which no
// two regions of the same key and velocity share a turn or a random range: each layer is a
// group, and the layers sound together as the regions did.
std::vector<Regions> layers (const Regions& regions, int32_t layerMode)
{
    const auto sameTurn = [layerMode] (const MappedRegion& a, const MappedRegion& b) {
        return layerMode == NLayerMode::roundRobin ? a.seqPosition == b.seqPosition : a.randLow < b.randHigh && b.randLow < a.randHigh;
    };
    std::vector<Regions> result;
    for (MappedRegion* r : regions)
    {
        auto fits = [&] (const Regions& layer) {
            return std::none_of (layer.begin(), layer.end(), [&] (const MappedRegion* o) { return sameTurn (*r, *o) && overlaps (r->zone, o->zone); });
        };
        auto layer = std::find_if (result.begin(), result.end(), fits);
        if (layer == result.end())
            layer = result.insert (result.end(), Regions {});
        layer->push_back (r);
    }
    return result;
}

// The steps of the smallest grid holding every random bound; 0 when none up to maxRandomSteps does.
int randomSteps (const Regions& regions)
{
    const auto onGrid = [] (double bound, int n) { return std::abs (bound * n - std::round (bound * n)) < 1e-6; };
    for (int n = 1; n <= maxRandomSteps; ++n)
        if (std::all_of (regions.begin(), regions.end(), [&] (const MappedRegion* r) { return onGrid (r->randLow, n) && onGrid (r->randHigh, n); }))
            return n;
    return 0;
}

int stepsOf (const MappedRegion& r, int steps)
{
    return static_cast<int> (std::lround ((r.randHigh - r.randLow) * steps));
}

// Leaves out, until none is left, the regions of a layer covering a key and velocity at which
// the random ranges do not fill 0 to 1: the model picks a zone on every note, so no part of
// the range can stay silent. Returns how many were left out.
int dropPartlyFilledCells (Regions& layer, int steps)
{
    int dropped = 0;
    for (bool again = true; again;)
    {
        std::vector<int> cells (128 * 128);
        const auto eachCell = [&cells] (const MappedRegion& r, auto visit) {
            for (int k = std::max (0, r.zone.keyLow); k <= std::min (127, r.zone.keyHigh); ++k)
                for (int v = std::max (0, r.zone.velocityLow); v <= std::min (127, r.zone.velocityHigh); ++v)
                    visit (cells[static_cast<size_t> (k * 128 + v)]);
        };
        for (const MappedRegion* r : layer)
            eachCell (*r, [&] (int& cell) { cell += stepsOf (*r, steps); });
        const auto partly = [&] (const MappedRegion* r) {
            bool bad = false;
            eachCell (*r, [&] (int& cell) { bad = bad || cell != steps; });
            return bad;
        };
        const auto kept = std::remove_if (layer.begin(), layer.end(), partly);
        again = kept != layer.end();
        dropped += static_cast<int> (layer.end() - kept);
        layer.erase (kept, layer.end());
    }
    return dropped;
}

std::string keyName (int key)
{
    static constexpr std::array<const char*, 12> names { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    return names[static_cast<size_t> (key % 12)] + std::to_string (key / 12 - 1);
}

std::string groupName (const GroupProperties& g, size_t layer, size_t layerCount)
{
    std::vector<std::string> parts;
    if (g.selectMode == NSelectMode::note)
        parts.push_back ("key switch " + keyName (g.selectNote));
    if (g.selectMode == NSelectMode::channel)
        parts.push_back ("channel " + std::to_string (g.selectChannel + 1));
    if (g.selectMode == NSelectMode::controller)
        parts.push_back ("cc" + std::to_string (g.selectController) + " " + std::to_string (g.selectValueLow) + "-"
                         + std::to_string (g.selectValueHigh));
    if (g.releaseTrigger)
        parts.push_back ("release");
    if (g.layerMode == NLayerMode::roundRobin)
        parts.push_back ("round robin of " + std::to_string (g.seqLength));
    if (g.layerMode == NLayerMode::totalRandom)
        parts.push_back ("random");
    if (layerCount > 1)
        parts.push_back ("layer " + std::to_string (layer + 1));
    std::string joined;
    for (const auto& part : parts)
        joined += (joined.empty() ? "" : ", ") + part;
    if (g.label.empty())
        return joined.empty() ? "Regions" : std::string (1, static_cast<char> (std::toupper (joined[0]))) + joined.substr (1);
    return joined.empty() ? g.label : g.label + " (" + joined + ")";
}

class GroupBuilder
{
public:
    GroupBuilder (const NInstrumentSettings& instrumentSettings, importer::LeftOutTally& leftOutTally, importer::LeftOutTally& changedTally)
        : settings (instrumentSettings), leftOut (leftOutTally), changed (changedTally)
    {
    }

    void add (const GroupProperties& properties, const Regions& regions, std::vector<NGroupDocument>& groups)
    {
        std::vector<Regions> parts = properties.layerMode == NLayerMode::stack ? std::vector<Regions> { regions } : layers (regions, properties.layerMode);
        const int steps = properties.layerMode == NLayerMode::totalRandom ? randomSteps (regions) : 1;
        if (steps == 0)
            return leftOut.add ("regions with random ranges off a grid of 1/" + std::to_string (maxRandomSteps),
                                static_cast<int> (regions.size()));
        for (size_t i = 0; i < parts.size(); ++i)
        {
            if (properties.layerMode == NLayerMode::totalRandom)
                if (const int dropped = dropPartlyFilledCells (parts[i], steps); dropped > 0)
                    leftOut.add ("regions whose random ranges leave part of 0 to 1 silent", dropped);
            if (! parts[i].empty())
                groups.push_back (group (properties, parts[i], steps, groupName (properties, i, parts.size())));
        }
    }

private:
    NGroupDocument group (const GroupProperties& p, Regions regions, int steps, const std::string& name)
    {
        NGroupDocument g;
        g.name = name;
        g.settings = NGroup ("").settings;
        auto& s = g.settings;
        s.selectMode = p.selectMode;
        s.selectChannel = p.selectChannel;
        s.selectNote = p.selectNote;
        s.selectController = p.selectController;
        s.selectValueLow = p.selectValueLow;
        s.selectValueHigh = p.selectValueHigh;
        s.layerMode = p.layerMode;
        s.releaseTrigger = p.releaseTrigger ? 1 : 0;
        s.active = p.activeAtStart ? 1 : 0;
        if (p.releaseTrigger && p.rtDecay > 0.0)
        {
            // SFZ lowers a release sample by rt_decay dB per second the key was held; the
            // model fades the release velocity linearly to 0 over releaseTriggerDecay. The
            // fade ends when SFZ's fall reaches the instrument's velocity range.
            const double range = std::abs (settings.velocityRangeLow);
            s.releaseTriggerDecay = static_cast<float> (1000.0 * range / p.rtDecay);
            changed.add ("rt_decay, as a release velocity falling to 0 when the fall reaches " + std::to_string (std::lround (range))
                             + " dB", static_cast<int> (regions.size()));
        }
        if (p.layerMode == NLayerMode::roundRobin)
        {
            // The model's round robin takes the zone after the last one picked, starting at
            // the second: seq_position n goes n-th in the cell, the last first.
            std::stable_sort (regions.begin(), regions.end(), [&] (const MappedRegion* a, const MappedRegion* b) {
                return a->seqPosition % p.seqLength < b->seqPosition % p.seqLength;
            });
            // Its turn is the group's, moved on by any key; SFZ's moves per key.
            changed.add ("seq_length, as a round robin whose turn is counted per group, not per key", static_cast<int> (regions.size()));
        }
        for (const MappedRegion* r : regions)
            for (int copy = 0; copy < (p.layerMode == NLayerMode::totalRandom ? stepsOf (*r, steps) : 1); ++copy)
                g.zones.push_back ({ r->reference, {}, r->zone });
        return g;
    }

    const NInstrumentSettings& settings;
    importer::LeftOutTally& leftOut;
    importer::LeftOutTally& changed;
};
} // namespace

ImportResult importSfz (const std::string& sfzPath, const std::string& outPath, const ImportOptions& options)
{
    ImportResult result;
    const Document sfz = parseSfzFile (sfzPath);
    // Before a refusal too: what the library reads from outside its folder is told either way.
    for (const auto& warning : sfz.warnings)
        result.notes.push_back ("warning: " + warning);
    if (! sfz.error.empty())
    {
        result.error = sfz.error;
        return result;
    }

    importer::LeftOutTally leftOut, changed;
    importer::StagedFiles files;
    importer::SoundImporter sounds (outPath, files);
    RegionMapper mapper (sfzPath, sounds, leftOut, changed, result.notes);
    std::vector<MappedRegion> regions;
    for (const auto& region : sfz.regions)
    {
        for (auto& mapped : mapper.map (region))
            regions.push_back (std::move (mapped));
        if (! sounds.writeFailure().empty())
        {
            result.error = sounds.writeFailure() + " (the sample of the region at " + region.origin.file + ":"
                           + std::to_string (region.origin.line) + ")";
            return result;
        }
    }

    NInstrumentDocument document = importer::emptyInstrumentDocument (options);
    const fs::path path (sfzPath);
    document.name = path.stem().string();
    document.vendor = fs::absolute (path).parent_path().filename().string();
    document.description = "Imported from " + path.filename().string();
    applyVelocityTracking (document.settings, regions, changed);
    applyChokes (regions, changed);
    noteReleasesAfterTheAttackEnds (regions, changed);

    // Groups in the order their first region comes, key-switched ones first: a key switch
    // empties the active groups before the others are activated again in the same event.
    std::vector<GroupProperties> order;
    std::map<GroupProperties, Regions> byGroup;
    for (auto& r : regions)
    {
        auto [at, added] = byGroup.try_emplace (r.group);
        if (added)
            order.push_back (r.group);
        at->second.push_back (&r);
    }
    std::stable_partition (order.begin(), order.end(), [] (const GroupProperties& g) { return g.selectMode == NSelectMode::note; });
    GroupBuilder builder (document.settings, leftOut, changed);
    for (const auto& properties : order)
        builder.add (properties, byGroup[properties], document.groups);

    leftOut.addNotes (result.notes, "region");
    changed.addNotes (result.notes, "region", "played differently");
    importer::finishImport (document, outPath, files, "region", result);
    return result;
}
} // namespace sfz
