#include "instrument/NSessionState.h"

#include "instrument/NSettingsField.h"

#include <algorithm>
#include <cstring>

namespace
{
template <class T>
void appendBytes (std::vector<uint8_t>& block, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (&value);
    block.insert (block.end(), bytes, bytes + sizeof (T));
}

template <class T>
T readAt (const uint8_t* data, size_t offset)
{
    T value;
    std::memcpy (&value, data + offset, sizeof (T));
    return value;
}

bool isContinuationByte (uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

template <class T>
void copyField (T NInstrumentSettings::*field, NInstrumentSettings& target, const NInstrumentSettings& saved)
{
    storeField (target.*field, saved.*field);
}
} // namespace

void appendSessionPath (std::vector<uint8_t>& block, const std::string& path)
{
    size_t length = std::min (path.size(), sessionPathLimit - 1);
    // A cut inside a character would leave a path that is not UTF-8.
    while (length < path.size() && length > 0 && isContinuationByte (static_cast<uint8_t> (path[length])))
        --length;
    block.insert (block.end(), path.begin(), path.begin() + static_cast<std::ptrdiff_t> (length));
    block.push_back (0);
}

void appendSessionRecords (std::vector<uint8_t>& block, const NInstrumentSettings& settings, int32_t currentGroup,
                           const std::vector<NGroupSettings>& groups)
{
    appendBytes (block, settings);
    appendBytes (block, static_cast<int32_t> (groups.size()));
    appendBytes (block, currentGroup);
    for (const auto& group : groups)
        appendBytes (block, group);
}

std::optional<NSessionBlock> splitSessionState (const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;

    const uint8_t* searchEnd = data + std::min (size, sessionPathLimit);
    const uint8_t* zero = std::find (data, searchEnd, uint8_t { 0 });
    if (zero == searchEnd)
        return std::nullopt;

    NSessionBlock block;
    block.path.assign (reinterpret_cast<const char*> (data), static_cast<size_t> (zero - data));
    block.records.assign (zero + 1, data + size);
    return block;
}

std::optional<NSessionRecords> parseSessionRecords (const uint8_t* data, size_t size)
{
    if (data == nullptr || size < sizeof (NInstrumentSettings))
        return std::nullopt;

    NSessionRecords records;
    std::memcpy (&records.settings, data, sizeof (NInstrumentSettings));

    constexpr size_t countsOffset = sizeof (NInstrumentSettings);
    constexpr size_t groupsOffset = countsOffset + sessionCountsSize;
    if (size < groupsOffset)
        return records;

    const auto groupCount = readAt<int32_t> (data, countsOffset);
    const size_t recordsAvailable = (size - groupsOffset) / sizeof (NGroupSettings);
    if (groupCount < 0 || static_cast<size_t> (groupCount) > recordsAvailable)
        return records;

    records.groupsComplete = true;
    records.currentGroup = readAt<int32_t> (data, countsOffset + 4);
    records.groups.resize (static_cast<size_t> (groupCount));
    for (size_t i = 0; i < records.groups.size(); ++i)
        std::memcpy (&records.groups[i], data + groupsOffset + i * sizeof (NGroupSettings), sizeof (NGroupSettings));
    return records;
}

void applySessionSettings (NInstrumentSettings& target, const NInstrumentSettings& saved)
{
    using S = NInstrumentSettings;
    for (auto field : { &S::interpolation, &S::velocityCurve, &S::voiceMode, &S::lfoShape, &S::lfoTarget,
                         &S::modSource, &S::velocityRangeLow, &S::velocityRangeHigh, &S::filterType })
        copyField (field, target, saved);
    for (auto field : { &S::glideTime, &S::volume, &S::pan, &S::lfoRate, &S::lfoDepth, &S::reverbAmount,
                         &S::filterCutoff })
        copyField (field, target, saved);
}
