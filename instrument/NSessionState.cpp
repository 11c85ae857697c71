#include "instrument/NSessionState.h"

#include "instrument/NSettingsField.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

// The text and its zero, in at most limit bytes.
void appendZeroEnded (std::vector<uint8_t>& block, const std::string& text, size_t limit)
{
    size_t length = std::min (text.size(), limit - 1);
    // A cut inside a character would leave a text that is not UTF-8.
    while (length < text.size() && length > 0 && isContinuationByte (static_cast<uint8_t> (text[length])))
        --length;
    block.insert (block.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t> (length));
    block.push_back (0);
}

// The text from offset to the next zero within limit bytes, offset moved past the zero;
// none when no zero comes.
std::optional<std::string> readZeroEnded (const uint8_t* data, size_t size, size_t& offset, size_t limit)
{
    const uint8_t* start = data + offset;
    const uint8_t* end = start + std::min (size - offset, limit);
    const uint8_t* zero = std::find (start, end, uint8_t { 0 });
    if (zero == end)
        return std::nullopt;
    offset += static_cast<size_t> (zero - start) + 1;
    return std::string (reinterpret_cast<const char*> (start), static_cast<size_t> (zero - start));
}

std::optional<NSessionLoadFailure> readLoadFailure (const uint8_t* data, size_t size, size_t offset)
{
    constexpr size_t tagSize = sizeof (sessionLoadFailureTag);
    if (size - offset < tagSize || std::memcmp (data + offset, sessionLoadFailureTag, tagSize) != 0)
        return std::nullopt;
    offset += tagSize;
    auto path = readZeroEnded (data, size, offset, sessionPathLimit);
    auto reason = path ? readZeroEnded (data, size, offset, sessionReasonLimit) : std::nullopt;
    if (! reason)
        return std::nullopt;
    return NSessionLoadFailure { std::move (*path), std::move (*reason) };
}
} // namespace

void appendSessionPath (std::vector<uint8_t>& block, const std::string& path)
{
    appendZeroEnded (block, path, sessionPathLimit);
}

void appendSessionLoadFailure (std::vector<uint8_t>& block, const NSessionLoadFailure& failure)
{
    block.insert (block.end(), std::begin (sessionLoadFailureTag), std::end (sessionLoadFailureTag));
    appendZeroEnded (block, failure.path, sessionPathLimit);
    appendZeroEnded (block, failure.reason, sessionReasonLimit);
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

    size_t recordsOffset = 0;
    auto path = readZeroEnded (data, size, recordsOffset, sessionPathLimit);
    if (! path)
        return std::nullopt;

    NSessionBlock block;
    block.path = std::move (*path);
    block.records.assign (data + recordsOffset, data + size);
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
    records.loadFailure = readLoadFailure (data, size, groupsOffset + records.groups.size() * sizeof (NGroupSettings));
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
