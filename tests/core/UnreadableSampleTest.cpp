// Samples that are there but cannot be read: a named pipe where a sample should be once
// blocked the reader for ever in opening it, and a refused sample was taken for a missing
// one and searched for. The reader says why and leaves it out without asking.
#include "InstrumentFileFixtures.h"
#include "NamedPipes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace nsetest;
using ::testing::_;
using ::testing::Invoke;

namespace
{
class UnreadableSampleTest : public ReaderFixture
{
protected:
    UnreadableSampleTest()
    {
        EXPECT_CALL (delegate, sampleFileMissing (_)).WillRepeatedly (Invoke ([this] (const std::string& path) {
            asked.push_back (path);
            return std::string();
        }));
    }

    // One group: "here.wav" over keys 0..9 and the sample under test over 10..19.
    std::string writeInstrumentWith (const std::string& reference)
    {
        files.writeWave ("here.wav", 1, 100, 1);
        NInstrumentDocument document = testDocument();
        document.groups = { testGroup ("g") };
        document.groups[0].zones = { testZone ("here.wav", 0, 9), testZone (reference, 10, 19) };
        return files.writeInstrument ("i.nse", document);
    }

    std::vector<std::string> asked;
    RecordingListener listener;
};

TEST_F (UnreadableSampleTest, ANamedPipeOrAFolderAsSampleIsLeftOutAtOnceWithItsReasonAndNotLookedFor)
{
    struct Case
    {
        const char* label;
        std::string reference;
        std::string onDisk;   // what the folder holds
        std::function<bool (const std::filesystem::path&)> make;
        std::string reason;   // empty: the sample is missing, and is looked for
    };
    const auto makeFolder = [] (const std::filesystem::path& path) { return std::filesystem::create_directories (path); };
    const Case cases[] {
        { "named pipe", "pipe.wav", "pipe.wav", makeNamedPipe, "not a regular file" },
        { "named pipe, its name's case differing", "PIPE.WAV", "pipe.wav", makeNamedPipe, "not a regular file" },
        { "folder", "folder.wav", "folder.wav", makeFolder, "is a directory" },
        { "missing", "gone.wav", "gone.wav", [] (const auto&) { return true; }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        asked.clear();
        listener.reports.clear();
        const std::string onDisk = files.path (c.onDisk);
        ASSERT_TRUE (c.make (onDisk));
        const std::string instrument = writeInstrumentWith (c.reference);
        {
            const PipeWatchdog watchdog ({ onDisk });
            ASSERT_TRUE (engine.readInstrumentFile (instrument, &listener));
            EXPECT_FALSE (watchdog.fired()) << "the reader waited on the pipe";
        }

        ASSERT_EQ (listener.reports.size(), 2u);
        const NZoneReadReport& report = listener.reports[1];
        EXPECT_EQ (report.zone, nullptr);
        EXPECT_EQ (report.path, onDisk);
        EXPECT_EQ (report.unreadable, c.reason);
        EXPECT_TRUE (listener.reports[0].unreadable.empty()) << "the sample that is there loaded";
        EXPECT_EQ (zonesOf (0).size(), 1u);
        EXPECT_EQ (asked, c.reason.empty() ? std::vector<std::string> { onDisk } : std::vector<std::string>())
            << "only a missing sample is looked for";
    }
}

TEST_F (UnreadableSampleTest, ANamedPipeAsInstrumentFailsTheReadAtOnce)
{
    const std::string instrument = files.path ("pipe.nse");
    ASSERT_TRUE (makeNamedPipe (instrument));
    const PipeWatchdog watchdog ({ instrument });
    EXPECT_FALSE (engine.readInstrumentFile (instrument, &listener));
    EXPECT_FALSE (watchdog.fired()) << "the reader waited on the pipe";
    EXPECT_TRUE (listener.reports.empty());
}
} // namespace
