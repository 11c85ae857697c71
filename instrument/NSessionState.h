#pragma once

#include "instrument/NGroupSettings.h"
#include "instrument/NInstrumentSettings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The block the host keeps in its session for each plug-in instance, little-endian:
//   the loaded instrument's path, UTF-8, ended by one zero byte (at most sessionPathLimit
//   bytes with the zero; an empty path is the zero alone),
//   the instrument's settings record, byte for byte,
//   the group count and the index of the current group (-1 for none), int32 each,
//   the settings record of every group, in group order,
//   and, only while the load the host asked for last has failed, a report of it: the tag
//   sessionLoadFailureTag, the path requested and its zero, the reason (UTF-8) and its zero.
// The path is the file system's bytes: UTF-8 as a rule, but a name from elsewhere may hold
// any byte but zero. Readers that know nothing of the report stop after the group records,
// so sessions stored before it and plug-ins older than it read the same.
// Blocks come from outside (a session file): the readers take nothing on trust and never
// read beyond the bytes they are given.

inline constexpr size_t sessionPathLimit = 4096;
inline constexpr size_t sessionCountsSize = 8;
inline constexpr char sessionLoadFailureTag[4] { 'F', 'A', 'I', 'L' };
inline constexpr size_t sessionReasonLimit = 1024;

// Why the instrument the host asked for is not the one that plays.
struct NSessionLoadFailure
{
    std::string path;     // as requested, absolute
    std::string reason;   // such as "not an instrument file"
};

// The block split at the path's zero byte.
struct NSessionBlock
{
    std::string path;
    std::vector<uint8_t> records;   // every byte after the zero
};

// The records part of a block, as far as it is complete.
struct NSessionRecords
{
    NInstrumentSettings settings {};
    // Set only when the counts and every group record they announce are inside the block.
    bool groupsComplete = false;
    int32_t currentGroup = -1;
    std::vector<NGroupSettings> groups;
    // A whole report after whole group records; none otherwise.
    std::optional<NSessionLoadFailure> loadFailure;
};

// [any; allocates] Appends the path and its zero, cut at a character boundary to fit
// the limit.
void appendSessionPath (std::vector<uint8_t>& block, const std::string& path);

// [any; allocates] Appends the records part.
void appendSessionRecords (std::vector<uint8_t>& block, const NInstrumentSettings& settings, int32_t currentGroup,
                           const std::vector<NGroupSettings>& groups);

// [any; allocates] Appends the report of a failed load after the records part, the path and
// the reason cut as appendSessionPath cuts a path (the reason to sessionReasonLimit).
void appendSessionLoadFailure (std::vector<uint8_t>& block, const NSessionLoadFailure& failure);

// [any; allocates] None when no zero byte ends a path within the limit: such bytes
// are no session block.
std::optional<NSessionBlock> splitSessionState (const uint8_t* data, size_t size);

// [any; allocates] None when the bytes are too short for the settings record: nothing
// of them is used. A group count that is negative or announces more records than follow
// leaves groupsComplete clear: only the settings record is usable.
std::optional<NSessionRecords> parseSessionRecords (const uint8_t* data, size_t size);

// [any] Copies the fields a restored session sets (the playing settings: interpolation,
// velocity curve, voice mode, glide, volume, pan, LFO, modulation source, reverb, velocity
// range, filter) through relaxed stores; the sizing values, the colour, clipping and
// reserved bytes stay those of the loaded instrument.
void applySessionSettings (NInstrumentSettings& target, const NInstrumentSettings& saved);
