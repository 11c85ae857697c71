#pragma once

#include "instrument/NGroupSettings.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class NZone;

// A group of zones of an instrument. Zones are added and removed only on the loading
// thread while the engine is busy (or by the engine's construction and destruction);
// the audio thread reads the zones and the cells in between.
class NGroup
{
public:
    static constexpr int keyCount = 128;
    static constexpr int velocityCount = 128;

    // [any; allocates] A group with the default settings, no zones, empty cells: its
    // maker's own until the engine holds it.
    explicit NGroup (std::string groupName);
    // [loader; allocates, locks] Audio stopped, or in the engine's destruction. Destroys the
    // zones, each of which first stops every sounding voice of the instrument.
    ~NGroup();

    NGroup (const NGroup&) = delete;
    NGroup& operator= (const NGroup&) = delete;

    // While one lives, the group's zones go in without their cells: a reader that adds a
    // whole group's zones rebuilds the cells once, from all of them, instead of once per
    // zone, which made a load grow with the square of a group's zones. No one may read
    // the cells meanwhile (engine busy, audio suspended).
    class ZoneBatch
    {
    public:
        // [loader]
        explicit ZoneBatch (NGroup& group);
        // [loader; allocates] Rebuilds the cells when the last batch of the group ends.
        ~ZoneBatch();
        ZoneBatch (const ZoneBatch&) = delete;
        ZoneBatch& operator= (const ZoneBatch&) = delete;

    private:
        NGroup& group;
    };

    // [loader; allocates] Engine busy. Takes the zone, makes this its group, computes its
    // values and rebuilds the cells (once a batch ends, while one is open). False for no
    // zone.
    bool addZone (std::unique_ptr<NZone> zone);

    // [loader; allocates, locks] Audio stopped. Stops every sounding voice of the
    // instrument, then destroys the zones and empties the cells.
    void removeAllZones();

    // [loader; allocates] Engine busy. Recomputes every cell from the zones' key and
    // velocity ranges.
    void rebuildZoneCells();

    // [any] While no load runs: how many zone references the cells have been filled with
    // since the group was made, every rebuild counting all of its cells' references. The
    // work of filling cells, which a load keeps in step with its zones.
    uint64_t cellFillCount() const { return cellFills; }

    // [any] While no load runs.
    int zoneCount() const { return static_cast<int> (zones.size()); }
    NZone* zoneAt (int index) const;

    // [audio] The zones, in zone order, whose own key and velocity ranges hold this key
    // (0..127) and velocity (0..127).
    std::span<NZone* const> zoneCell (int key, int velocity) const;

    NGroupSettings settings {};
    std::string name;
    int32_t lastPick = 0;      // [audio] zone index of the last round-robin or random pick
    int32_t stackCursor = 0;   // [audio] iteration position of "Stack" playback

private:
    std::vector<std::unique_ptr<NZone>> zones;
    // The cells, flattened: cell key * 128 + velocity holds cellZones[cellStarts[cell]]
    // up to cellZones[cellStarts[cell + 1]].
    std::vector<uint32_t> cellStarts;
    std::vector<NZone*> cellZones;
    int openBatches = 0;
    uint64_t cellFills = 0;
};
