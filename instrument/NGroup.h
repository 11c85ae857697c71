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

    // Loader thread; allocates. A group with the default settings, no zones, empty cells.
    explicit NGroup (std::string groupName);
    ~NGroup();

    NGroup (const NGroup&) = delete;
    NGroup& operator= (const NGroup&) = delete;

    // Loader thread; allocates. Takes the zone, makes this its group, computes its values
    // and rebuilds the cells. False for no zone.
    bool addZone (std::unique_ptr<NZone> zone);

    // Loader thread, audio stopped. Stops every sounding voice of the instrument, then
    // destroys the zones and empties the cells.
    void removeAllZones();

    // Loader thread; allocates. Recomputes every cell from the zones' key and velocity ranges.
    void rebuildZoneCells();

    // Any thread while no load runs.
    int zoneCount() const { return static_cast<int> (zones.size()); }
    NZone* zoneAt (int index) const;

    // Audio thread, no allocation: the zones, in zone order, whose own key and velocity
    // ranges hold this key (0..127) and velocity (0..127).
    std::span<NZone* const> zoneCell (int key, int velocity) const;

    NGroupSettings settings {};
    std::string name;
    int32_t lastPick = 0;      // audio thread: zone index of the last round-robin or random pick
    int32_t stackCursor = 0;   // audio thread: iteration position of "Stack" playback

private:
    std::vector<std::unique_ptr<NZone>> zones;
    // The cells, flattened: cell key * 128 + velocity holds cellZones[cellStarts[cell]]
    // up to cellZones[cellStarts[cell + 1]].
    std::vector<uint32_t> cellStarts;
    std::vector<NZone*> cellZones;
};
