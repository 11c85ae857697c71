#pragma once

// Instrument files for the reader's tests, made with the instrument file writer, byte-level
// patching for files the writer would never produce, and an engine to read them into.

#include "engine/NInstrument.h"
#include "instrument/NInstrumentReadListener.h"
#include "instrument/NInstrumentWriter.h"
#include "instrument/NZone.h"

#include "EngineTestSupport.h"
#include "InstrumentDocuments.h"
#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nsetest
{
inline std::vector<uint8_t> fileBytes (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline void putInt32 (std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    ASSERT_LE (offset + 4, bytes.size());
    std::memcpy (bytes.data() + offset, &value, 4);
}

// A temporary folder with helpers to write sounds and instruments into it.
class InstrumentFiles
{
public:
    std::string path (const std::string& name) const { return temp.file (name).string(); }

    std::string writeWave (const std::string& name, int channels, int frames, int seed)
    {
        std::filesystem::create_directories (temp.file (name).parent_path());
        EXPECT_TRUE (riff::writeFile (temp.file (name), testWave (channels, frames, seed)));
        return path (name);
    }

    std::string writeInstrument (const std::string& name, const NInstrumentDocument& document)
    {
        EXPECT_TRUE (writeInstrumentFile (path (name), document));
        return path (name);
    }

    std::string writeBytes (const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE (riff::writeFile (temp.file (name), bytes));
        return path (name);
    }

private:
    TempFolder temp;
};

// The number of this process's open file descriptors on the file at path.
inline int openHandlesTo (const std::string& path)
{
    std::error_code error;
    const auto target = std::filesystem::canonical (path, error);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd", error))
    {
        std::error_code linkError;
        if (std::filesystem::read_symlink (entry.path(), linkError) == target)
            ++count;
    }
    return count;
}

// Compares two records byte for byte.
template <class Record>
bool sameBytes (const Record& a, const Record& b)
{
    return std::memcmp (&a, &b, sizeof (Record)) == 0;
}

// Keeps what the reader reported of every zone block.
struct RecordingListener : NInstrumentReadListener
{
    void zoneRead (const NZoneReadReport& report) override { reports.push_back (report); }
    std::vector<NZoneReadReport> reports;
};

// An engine with a delegate that lets every read run and finds no missing sample, and a
// folder for the files.
class ReaderFixture : public ::testing::Test
{
protected:
    ReaderFixture()
    {
        using ::testing::_;
        using ::testing::Return;
        ON_CALL (delegate, progress (_, _, _)).WillByDefault (Return (true));
        ON_CALL (delegate, sampleFileMissing (_)).WillByDefault (Return (std::string()));
        engine.setDelegate (&delegate);
    }

    // The zones of a group, in order.
    std::vector<const NZone*> zonesOf (int groupIndex) const
    {
        std::vector<const NZone*> zones;
        if (const NGroup* group = engine.groupAt (groupIndex))
            for (int i = 0; i < group->zoneCount(); ++i)
                zones.push_back (group->zoneAt (i));
        return zones;
    }

    InstrumentFiles files;
    ::testing::NiceMock<MockDelegate> delegate;
    NInstrument engine;
};
} // namespace nsetest
