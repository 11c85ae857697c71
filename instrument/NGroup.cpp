#include "instrument/NGroup.h"

#include "instrument/NZone.h"

#include <algorithm>

namespace
{
constexpr int cellCount = NGroup::keyCount * NGroup::velocityCount;

NGroupSettings defaultGroupSettings()
{
    NGroupSettings settings {};
    settings.selectController = 1;
    settings.attackScale = 1.0f;
    settings.decayScale = 1.0f;
    settings.sustainScale = 1.0f;
    settings.releaseScale = 1.0f;
    settings.keyHigh = 127;
    settings.velocityHigh = 127;
    return settings;
}

// Calls visit (cell) for every cell that a zone's own key and velocity ranges cover.
template <class Visit>
void forEachCoveredCell (const NZoneSettings& zone, Visit visit)
{
    const int keyLow = std::max (zone.keyLow, 0);
    const int keyHigh = std::min (zone.keyHigh, NGroup::keyCount - 1);
    const int velocityLow = std::max (zone.velocityLow, 0);
    const int velocityHigh = std::min (zone.velocityHigh, NGroup::velocityCount - 1);
    for (int key = keyLow; key <= keyHigh; ++key)
        for (int velocity = velocityLow; velocity <= velocityHigh; ++velocity)
            visit (key * NGroup::velocityCount + velocity);
}
}

NGroup::NGroup (std::string groupName)
    : settings (defaultGroupSettings()),
      name (std::move (groupName)),
      cellStarts (cellCount + 1, 0)
{
}

NGroup::~NGroup() = default;

NGroup::ZoneBatch::ZoneBatch (NGroup& target)
    : group (target)
{
    ++group.openBatches;
}

NGroup::ZoneBatch::~ZoneBatch()
{
    if (--group.openBatches == 0)
        group.rebuildZoneCells();
}

bool NGroup::addZone (std::unique_ptr<NZone> zone)
{
    if (zone == nullptr)
        return false;
    zone->group = this;
    zone->recomputeZone();
    zones.push_back (std::move (zone));
    if (openBatches == 0)
        rebuildZoneCells();
    return true;
}

void NGroup::removeAllZones()
{
    // Each zone stops the instrument's voices before its data goes, the first one included.
    zones.clear();
    rebuildZoneCells();
}

void NGroup::rebuildZoneCells()
{
    std::vector<uint32_t> counts (cellCount, 0);
    for (const auto& zone : zones)
        forEachCoveredCell (zone->settings, [&] (int cell) { ++counts[cell]; });

    for (int cell = 0; cell < cellCount; ++cell)
        cellStarts[cell + 1] = cellStarts[cell] + counts[cell];

    cellZones.assign (cellStarts[cellCount], nullptr);
    std::fill (counts.begin(), counts.end(), 0);
    for (const auto& zone : zones)
        forEachCoveredCell (zone->settings, [&] (int cell) { cellZones[cellStarts[cell] + counts[cell]++] = zone.get(); });
    cellFills += cellZones.size();
}

NZone* NGroup::zoneAt (int index) const
{
    return index >= 0 && index < zoneCount() ? zones[index].get() : nullptr;
}

std::span<NZone* const> NGroup::zoneCell (int key, int velocity) const
{
    const int cell = key * velocityCount + velocity;
    return { cellZones.data() + cellStarts[cell], cellZones.data() + cellStarts[cell + 1] };
}
