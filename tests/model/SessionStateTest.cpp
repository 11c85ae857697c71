#include "instrument/NRecordAccess.h"
#include "instrument/NSessionState.h"
#include "instrument/NSettingsField.h"

#include "SessionBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using nsetest::sessionBlock;

namespace
{
using Bytes = std::vector<uint8_t>;

// A record whose every byte differs from its neighbours, so a misplaced byte shows.
template <class Record>
Record patterned (uint8_t seed)
{
    Record record;
    auto* bytes = reinterpret_cast<uint8_t*> (&record);
    for (size_t i = 0; i < sizeof (record); ++i)
        bytes[i] = static_cast<uint8_t> (seed + i * 7);
    return record;
}

NInstrumentSettings patternedSettings (uint8_t seed) { return patterned<NInstrumentSettings> (seed); }
NGroupSettings patternedGroup (uint8_t seed) { return patterned<NGroupSettings> (seed); }

void appendInt32 (Bytes& bytes, int32_t value)
{
    const auto* raw = reinterpret_cast<const uint8_t*> (&value);
    bytes.insert (bytes.end(), raw, raw + 4);
}

// The records part of a block: settings, then whatever the case adds.
Bytes recordsWith (const NInstrumentSettings& settings, const std::vector<int32_t>& counts, size_t groupRecords)
{
    Bytes bytes (reinterpret_cast<const uint8_t*> (&settings), reinterpret_cast<const uint8_t*> (&settings) + sizeof (settings));
    for (const int32_t count : counts)
        appendInt32 (bytes, count);
    for (size_t i = 0; i < groupRecords; ++i)
    {
        const NGroupSettings group = patternedGroup (static_cast<uint8_t> (i));
        bytes.insert (bytes.end(), reinterpret_cast<const uint8_t*> (&group), reinterpret_cast<const uint8_t*> (&group) + sizeof (group));
    }
    return bytes;
}
} // namespace

TEST (SessionState, AWrittenBlockHasTheDocumentedLayoutAndReadsBackWhole)
{
    const NInstrumentSettings settings = patternedSettings (5);
    const std::vector<NGroupSettings> groups { patternedGroup (1), patternedGroup (2), patternedGroup (3) };
    const std::string path = "/home/user/Instruments/Grand Piano/Grand \xC3\xA9.nse";

    const Bytes bytes = sessionBlock (path, settings, 2, groups);

    const size_t n = path.size() + 1;
    ASSERT_EQ (bytes.size(), n + 592 + 8 + 3 * 580);
    EXPECT_EQ (bytes[n - 1], 0);
    EXPECT_EQ (std::memcmp (bytes.data() + n, &settings, 592), 0);
    int32_t count = 0, current = 0;
    std::memcpy (&count, bytes.data() + n + 592, 4);
    std::memcpy (&current, bytes.data() + n + 596, 4);
    EXPECT_EQ (count, 3);
    EXPECT_EQ (current, 2);
    EXPECT_EQ (std::memcmp (bytes.data() + n + 600 + 580, &groups[1], 580), 0);

    const auto split = splitSessionState (bytes.data(), bytes.size());
    ASSERT_TRUE (split.has_value());
    EXPECT_EQ (split->path, path);
    const auto records = parseSessionRecords (split->records.data(), split->records.size());
    ASSERT_TRUE (records.has_value());
    EXPECT_EQ (std::memcmp (&records->settings, &settings, 592), 0);
    EXPECT_TRUE (records->groupsComplete);
    EXPECT_EQ (records->currentGroup, 2);
    ASSERT_EQ (records->groups.size(), 3u);
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ (std::memcmp (&records->groups[i], &groups[i], 580), 0) << "group " << i;
}

TEST (SessionState, AnEmptyPathIsTheZeroByteAlone)
{
    const Bytes bytes = sessionBlock ("", patternedSettings (1), -1, {});
    ASSERT_EQ (bytes.size(), 1u + 592 + 8);
    EXPECT_EQ (bytes[0], 0);
    const auto split = splitSessionState (bytes.data(), bytes.size());
    ASSERT_TRUE (split.has_value());
    EXPECT_TRUE (split->path.empty());
    EXPECT_EQ (split->records.size(), 600u);
}

TEST (SessionState, ALongPathIsCutToTheLimitAtACharacterBoundary)
{
    struct Case { const char* label; std::string path; size_t expectedLength; };
    const std::string twoByteCharacter = "\xC3\xA9";
    const Case cases[] {
        { "fits exactly", std::string (4095, 'a'), 4095 },
        { "one byte over", std::string (4096, 'a'), 4095 },
        { "character across the limit", std::string (4094, 'a') + twoByteCharacter, 4094 },
        { "character before the limit", std::string (4093, 'a') + twoByteCharacter + "b", 4095 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Bytes bytes;
        appendSessionPath (bytes, c.path);
        ASSERT_EQ (bytes.size(), c.expectedLength + 1);
        EXPECT_EQ (bytes.back(), 0);
        EXPECT_EQ (std::string (bytes.begin(), bytes.end() - 1), c.path.substr (0, c.expectedLength));
        EXPECT_TRUE (splitSessionState (bytes.data(), bytes.size()).has_value());
    }
}

TEST (SessionState, BytesWithoutAPathZeroWithinTheLimitAreNoBlock)
{
    struct Case { const char* label; Bytes bytes; };
    Bytes zeroAfterLimit (4096, 'a');
    zeroAfterLimit.push_back (0);
    const Case cases[] {
        { "empty", {} },
        { "no zero at all", Bytes (700, 'x') },
        { "zero beyond the limit", zeroAfterLimit },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_FALSE (splitSessionState (c.bytes.data(), c.bytes.size()).has_value());
    }
    EXPECT_FALSE (splitSessionState (nullptr, 10).has_value());
}

TEST (SessionState, RecordsAreUsedOnlyAsFarAsTheBlockHoldsThem)
{
    const NInstrumentSettings settings = patternedSettings (9);
    const int32_t huge = std::numeric_limits<int32_t>::max();
    struct Case
    {
        const char* label;
        Bytes records;
        bool settingsUsable;
        bool groupsComplete;
        size_t groupCount;
    };
    Bytes cutSettings = recordsWith (settings, {}, 0);
    cutSettings.pop_back();
    Bytes cutCounts = recordsWith (settings, { 2 }, 0);
    Bytes cutLastGroup = recordsWith (settings, { 2, 0 }, 2);
    cutLastGroup.pop_back();
    Bytes withTrailingBytes = recordsWith (settings, { 2, 1 }, 2);
    withTrailingBytes.insert (withTrailingBytes.end(), 100, 0xEE);

    const Case cases[] {
        { "nothing", {}, false, false, 0 },
        { "settings cut short", cutSettings, false, false, 0 },
        { "settings alone", recordsWith (settings, {}, 0), true, false, 0 },
        { "group count without current group", cutCounts, true, false, 0 },
        { "negative group count", recordsWith (settings, { -1, 0 }, 1), true, false, 0 },
        { "huge group count", recordsWith (settings, { huge, 0 }, 1), true, false, 0 },
        { "more groups announced than stored", recordsWith (settings, { 3, 0 }, 2), true, false, 0 },
        { "last group record cut short", cutLastGroup, true, false, 0 },
        { "no groups", recordsWith (settings, { 0, -1 }, 0), true, true, 0 },
        { "bytes after the last group", withTrailingBytes, true, true, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto records = parseSessionRecords (c.records.data(), c.records.size());
        ASSERT_EQ (records.has_value(), c.settingsUsable);
        if (! records)
            continue;
        EXPECT_EQ (std::memcmp (&records->settings, &settings, sizeof (settings)), 0);
        EXPECT_EQ (records->groupsComplete, c.groupsComplete);
        EXPECT_EQ (records->groups.size(), c.groupCount);
    }
}

TEST (SessionState, AFailedLoadIsReportedAfterTheGroupsAndReadsBackWhole)
{
    const NInstrumentSettings settings = patternedSettings (4);
    const std::vector<NGroupSettings> groups { patternedGroup (1), patternedGroup (2) };
    // A folder named on another system: bytes that are no UTF-8.
    const NSessionLoadFailure failure { "/library/\xFF\xFE/cut.nse", "damaged" };
    Bytes bytes = sessionBlock ("/library/old.nse", settings, 1, groups);
    const size_t reportOffset = bytes.size();
    appendSessionLoadFailure (bytes, failure);

    ASSERT_EQ (bytes.size(), reportOffset + 4 + failure.path.size() + 1 + failure.reason.size() + 1);
    EXPECT_EQ (std::string (bytes.begin() + static_cast<std::ptrdiff_t> (reportOffset), bytes.begin() + static_cast<std::ptrdiff_t> (reportOffset) + 4),
               "FAIL");
    const auto split = splitSessionState (bytes.data(), bytes.size());
    ASSERT_TRUE (split.has_value());
    EXPECT_EQ (split->path, "/library/old.nse");
    const auto records = parseSessionRecords (split->records.data(), split->records.size());
    ASSERT_TRUE (records.has_value());
    ASSERT_TRUE (records->groupsComplete);
    EXPECT_EQ (records->currentGroup, 1);
    ASSERT_EQ (records->groups.size(), 2u);
    EXPECT_EQ (std::memcmp (&records->groups[1], &groups[1], 580), 0);
    ASSERT_TRUE (records->loadFailure.has_value());
    EXPECT_EQ (records->loadFailure->path, failure.path);
    EXPECT_EQ (records->loadFailure->reason, failure.reason);
}

TEST (SessionState, ALoadFailureReportIsReadOnlyWhenWholeAfterWholeGroups)
{
    const NInstrumentSettings settings = patternedSettings (6);
    auto withReport = [&] (const std::vector<int32_t>& counts, size_t groupRecords, const NSessionLoadFailure& failure, size_t cut = 0) {
        Bytes bytes = recordsWith (settings, counts, groupRecords);
        appendSessionLoadFailure (bytes, failure);
        bytes.resize (bytes.size() - cut);
        return bytes;
    };
    const NSessionLoadFailure failure { "/a/b.nse", "no such file" };
    Bytes otherTag = recordsWith (settings, { 1, 0 }, 1);
    otherTag.insert (otherTag.end(), { 'F', 'A', 'I', 'X', '/', 0, 'r', 0 });
    Bytes pathNeverEnds = recordsWith (settings, { 1, 0 }, 1);
    pathNeverEnds.insert (pathNeverEnds.end(), { 'F', 'A', 'I', 'L' });
    pathNeverEnds.insert (pathNeverEnds.end(), sessionPathLimit + 10, 'p');
    pathNeverEnds.push_back (0);
    pathNeverEnds.insert (pathNeverEnds.end(), { 'r', 0 });

    struct Case { const char* label; Bytes records; bool reported; };
    const Case cases[] {
        { "whole", withReport ({ 1, 0 }, 1, failure), true },
        { "after no groups", withReport ({ 0, -1 }, 0, failure), true },
        { "none at all", recordsWith (settings, { 1, 0 }, 1), false },
        { "another tag", otherTag, false },
        { "reason without its zero", withReport ({ 1, 0 }, 1, failure, 1), false },
        { "path without its zero", withReport ({ 1, 0 }, 1, failure, failure.reason.size() + 2), false },
        { "tag cut short", withReport ({ 1, 0 }, 1, failure, failure.path.size() + failure.reason.size() + 3), false },
        { "path longer than a path may be", pathNeverEnds, false },
        // Read where the groups are said to end, the report is a group record's bytes.
        { "groups announced beyond it", withReport ({ 3, 0 }, 1, failure), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto records = parseSessionRecords (c.records.data(), c.records.size());
        ASSERT_TRUE (records.has_value());
        ASSERT_EQ (records->loadFailure.has_value(), c.reported);
        if (c.reported)
        {
            EXPECT_EQ (records->loadFailure->path, failure.path);
            EXPECT_EQ (records->loadFailure->reason, failure.reason);
        }
    }
}

TEST (SessionState, ALoadFailureReportCutsALongReasonAtACharacterBoundary)
{
    const std::string reason = std::string (sessionReasonLimit - 2, 'r') + "\xC3\xA9";
    Bytes bytes = recordsWith (patternedSettings (2), { 0, -1 }, 0);
    appendSessionLoadFailure (bytes, { "/x.nse", reason });
    const auto records = parseSessionRecords (bytes.data(), bytes.size());
    ASSERT_TRUE (records.has_value());
    ASSERT_TRUE (records->loadFailure.has_value());
    EXPECT_EQ (records->loadFailure->reason, reason.substr (0, sessionReasonLimit - 2));
}

TEST (SessionState, ARestoreSetsThePlayingSettingsAndKeepsTheInstrumentsOwn)
{
    // Offsets of the fields a restored session sets; every other byte stays the instrument's.
    const std::vector<size_t> appliedOffsets { 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 92, 96 };
    const NInstrumentSettings saved = patternedSettings (100);
    const NInstrumentSettings loaded = patternedSettings (1);

    NInstrumentSettings target = loaded;
    applySessionSettings (target, saved);

    const auto* targetBytes = reinterpret_cast<const uint8_t*> (&target);
    const auto* savedBytes = reinterpret_cast<const uint8_t*> (&saved);
    const auto* loadedBytes = reinterpret_cast<const uint8_t*> (&loaded);
    for (size_t offset = 0; offset < sizeof (NInstrumentSettings); offset += 4)
    {
        const bool applied = std::find (appliedOffsets.begin(), appliedOffsets.end(), offset) != appliedOffsets.end();
        EXPECT_EQ (std::memcmp (targetBytes + offset, (applied ? savedBytes : loadedBytes) + offset, 4), 0)
            << "offset " << offset << (applied ? " should be restored" : " should stay the instrument's");
    }
}

TEST (RecordAccess, CopiesWholeRecordsWhileAnotherThreadStoresFields)
{
    // Run under ThreadSanitizer this shows the word-wise copy races with no field store.
    NGroupSettings shared = patternedGroup (0);
    shared.groupVolume = 0.0f;
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
            storeField (shared.groupVolume, static_cast<float> (i % 2));
        done = true;
    });

    while (! done)
    {
        const NGroupSettings copy = loadRecord (shared);
        EXPECT_TRUE (copy.groupVolume == 0.0f || copy.groupVolume == 1.0f);
        NGroupSettings other = patternedGroup (7);
        storeRecord (other, copy);
        EXPECT_EQ (std::memcmp (&other.keyLow, &copy.keyLow, 4), 0);
    }
    writer.join();

    NGroupSettings target {};
    const NGroupSettings source = patternedGroup (42);
    storeRecord (target, source);
    EXPECT_EQ (std::memcmp (&target, &source, sizeof (source)), 0);
}
