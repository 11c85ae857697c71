#pragma once

#include "NSfzDocument.h"
#include "NSfzEnvelope.h"

#include "instrument/NGroupSettings.h"
#include "instrument/NZoneSettings.h"
#include "tools/import/NImportCommon.h"
#include "tools/import/NSoundImport.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sfz
{
// What decides the group of the instrument a region goes to: when the group sounds, whether
// it starts on note-off, and how it picks among the zones of a key.
struct GroupProperties
{
    int32_t selectMode = NSelectMode::always;   // always, channel, note or controller
    int selectChannel = 0;       // 0 to 15
    int selectNote = 0;
    int selectController = 1;
    int selectValueLow = 0;
    int selectValueHigh = 0;
    bool activeAtStart = true;   // sounds before any key switch (always, or the sw_default of a key switch)
    bool releaseTrigger = false;
    double rtDecay = 0.0;        // dB per second
    int32_t layerMode = NLayerMode::stack;      // stack, round robin or total random
    int seqLength = 1;
    std::string label;           // group_label

    auto operator<=> (const GroupProperties&) const = default;
};

// One region as a zone, with what its group needs.
struct MappedRegion
{
    Origin origin;
    NZoneSettings zone {};
    std::string reference;
    GroupProperties group;
    int seqPosition = 1;
    double randLow = 0.0, randHigh = 1.0;
    int chokeGroup = 0;          // SFZ group
    int offBy = 0;
    bool playsAfterAttackEnds = false;   // rt_dead: a release region sounds though the attack's sound has ended
    double ampVeltrack = 100.0;
};

// Maps regions one at a time, counting what it leaves out or plays differently, and noting
// regions it cannot import.
class RegionMapper
{
public:
    RegionMapper (const std::filesystem::path& sfzPath, importer::SoundImporter& sounds, importer::LeftOutTally& leftOut,
                  importer::LeftOutTally& changed, std::vector<std::string>& notes);

    // The region as zones: one, one per MIDI channel of its channel range, or none when it
    // cannot be imported (said in the notes or the tally).
    std::vector<MappedRegion> map (const Region& region);

private:
    std::optional<importer::ImportedSound> sound (const Region& region);
    double number (const Region& region, const std::string& opcode, double fallback);
    int key (const Region& region, const std::string& opcode, int fallback);
    bool selection (const Region& region, MappedRegion& mapped, std::vector<int>& channels);
    void zoneSettings (const Region& region, const importer::ImportedSound& sound, MappedRegion& mapped);
    void envelope (const Region& region, const importer::SoundInfo& info, MappedRegion& mapped);

    std::filesystem::path sfzPath;
    std::filesystem::path root;
    importer::SoundImporter& sounds;
    importer::LeftOutTally& leftOut;
    importer::LeftOutTally& changed;
    std::vector<std::string>& notes;
    std::set<std::string> outsideRoot;   // sample paths already noted as outside the library's folder
    // Envelopes already mapped, by SFZ's envelope and the length of a sound that does not
    // loop: the decay's fit takes about half a millisecond, and libraries repeat envelopes.
    std::map<std::pair<AmpEnvelope, std::optional<double>>, EngineEnvelope> mappedEnvelopes;
    bool rejected = false;               // a key of the region being mapped cannot be read
};
} // namespace sfz
