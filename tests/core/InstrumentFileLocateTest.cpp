#include "InstrumentFileFixtures.h"

#include "instrument/NInstrumentReadListener.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>
#include <vector>

using namespace nsetest;
using ::testing::_;
using ::testing::Invoke;
using ::testing::Return;

namespace
{
class LocateTest : public ReaderFixture
{
protected:
    // Answers sampleFileMissing from a script and records what it was asked.
    void script (std::deque<std::string> scripted)
    {
        answers = std::move (scripted);
        EXPECT_CALL (delegate, sampleFileMissing (_)).WillRepeatedly (Invoke ([this] (const std::string& path) {
            asked.push_back (path);
            if (answers.empty())
            {
                ADD_FAILURE() << "asked once too often, for " << path;
                return std::string();
            }
            std::string answer = answers.front();
            answers.pop_front();
            return answer;
        }));
    }

    // The keyLow of every zone of the first group: the tests give each zone its own.
    std::vector<int> keptKeys() const
    {
        std::vector<int> keys;
        for (const NZone* zone : zonesOf (0))
            keys.push_back (zone->settings.keyLow);
        return keys;
    }

    std::deque<std::string> answers;
    std::vector<std::string> asked;
    RecordingListener listener;
};

// Zones over keys 10 x i, i = 0.., one per reference.
NInstrumentDocument externalInstrument (const std::vector<std::string>& references)
{
    NInstrumentDocument document = testDocument();
    document.groups = { testGroup ("g") };
    for (size_t i = 0; i < references.size(); ++i)
        document.groups[0].zones.push_back (testZone (references[i], static_cast<int32_t> (10 * i), static_cast<int32_t> (10 * i + 9)));
    return document;
}

TEST_F (LocateTest, ThreeFailedAnswersEndTheAskingButGoodAnswersDoNotCount)
{
    files.writeWave ("present.wav", 1, 100, 1);
    const std::string elsewhere = files.writeWave ("Moved/found.wav", 2, 100, 2);
    const std::string instrument = files.writeInstrument ("i.nse",
        externalInstrument ({ "m1.wav", "m2.wav", "m3.wav", "present.wav", "m4.wav", "m5.wav", "m6.wav", "present.wav" }));

    script ({ elsewhere, "", files.path ("Moved/wrong.wav"), elsewhere, "" });
    ASSERT_TRUE (engine.readInstrumentFile (instrument, &listener));

    EXPECT_EQ (asked, (std::vector<std::string> { files.path ("m1.wav"), files.path ("m2.wav"), files.path ("m3.wav"),
                                                  files.path ("m4.wav"), files.path ("m5.wav") }));
    EXPECT_EQ (keptKeys(), (std::vector<int> { 0, 30, 40, 70 }));   // located m1 and m4, the present ones

    ASSERT_EQ (listener.reports.size(), 8u);
    const std::vector<std::tuple<std::string, std::string, bool>> expected {
        { "m1.wav", elsewhere, true }, { "m2.wav", files.path ("m2.wav"), false }, { "m3.wav", files.path ("m3.wav"), false },
        { "present.wav", files.path ("present.wav"), true }, { "m4.wav", elsewhere, true }, { "m5.wav", files.path ("m5.wav"), false },
        { "m6.wav", files.path ("m6.wav"), false }, { "present.wav", files.path ("present.wav"), true } };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& report = listener.reports[i];
        EXPECT_EQ (report.groupIndex, 0);
        EXPECT_EQ (report.sampleReference, std::get<0> (expected[i]));
        EXPECT_EQ (report.path, std::get<1> (expected[i]));
        EXPECT_EQ (report.zone != nullptr, std::get<2> (expected[i]));
        EXPECT_FALSE (report.embedded);
    }
    EXPECT_EQ (listener.reports[4].zone, zonesOf (0)[2]);
}

TEST_F (LocateTest, WithoutDelegateMissingSamplesAreLeftOut)
{
    files.writeWave ("present.wav", 1, 100, 1);
    engine.setDelegate (nullptr);
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", externalInstrument ({ "gone.wav", "present.wav", "", "present.wav" }))));
    EXPECT_EQ (keptKeys(), (std::vector<int> { 10, 30 }));
}

TEST_F (LocateTest, SamplesWhoseCaseDiffersAreFoundWithoutAsking)
{
    files.writeWave ("Samples/Piano/C4.wav", 1, 100, 1);
    files.writeWave ("Samples/Piano/d4.wav", 1, 100, 2);
    script ({});
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", externalInstrument ({ "SAMPLES\\piano\\c4.WAV", "samples/Piano/D4.wav" })), &listener));
    EXPECT_EQ (keptKeys(), (std::vector<int> { 0, 10 }));
    ASSERT_EQ (listener.reports.size(), 2u);
    EXPECT_EQ (listener.reports[0].path, files.path ("Samples/Piano/C4.wav"));
    EXPECT_EQ (listener.reports[1].path, files.path ("Samples/Piano/d4.wav"));
}

TEST_F (LocateTest, EmptyAndAbsoluteWindowsReferencesGoToTheLocateFlow)
{
    const std::string located = files.writeWave ("x.wav", 1, 100, 1);
    script ({ located, located });
    ASSERT_TRUE (engine.readInstrumentFile (files.writeInstrument ("i.nse", externalInstrument ({ "", "C:\\Samples\\x.wav" }))));
    EXPECT_EQ (asked, (std::vector<std::string> { "", "C:/Samples/x.wav" }));
    EXPECT_EQ (keptKeys(), (std::vector<int> { 0, 10 }));
}

TEST_F (LocateTest, EmbeddedSampleThatDoesNotOpenCanBeLocatedAsAFile)
{
    NInstrumentDocument document = testDocument (true);
    document.groups = { testGroup ("g") };
    document.groups[0].zones = { testZone ("Low\\A.wav", 0, 9, files.writeWave ("a.wav", 1, 50, 1)),
                                 testZone ("Low\\A.wav", 10, 19), testZone ("B", 20, 29, files.writeWave ("b.wav", 1, 50, 2)) };
    auto bytes = fileBytes (files.writeInstrument ("good.nse", document));
    const size_t header = 4 + 4 + 1 + 11 + 12 + 592 + 18 + 4 + 10 + 4 + 4 + 2 + 580 + 4 + 10;
    ASSERT_EQ (bytes[header], 2);   // the format field of the first block
    putInt32 (bytes, header, 3);     // a format no sound file opens
    const std::string located = files.writeWave ("Found/A.wav", 2, 60, 3);

    script ({ located, "" });
    ASSERT_TRUE (engine.readInstrumentFile (files.writeBytes ("i.nse", bytes), &listener));
    EXPECT_EQ (asked, (std::vector<std::string> { files.path ("Low/A.wav"), files.path ("Low/A.wav") }));
    EXPECT_EQ (keptKeys(), (std::vector<int> { 0, 20 }));
    EXPECT_EQ (zonesOf (0)[0]->heldFrameCount(), 60u);
    EXPECT_EQ (zonesOf (0)[1]->heldFrameCount(), 50u);   // the stored block after the broken one
    ASSERT_EQ (listener.reports.size(), 3u);
    EXPECT_FALSE (listener.reports[0].embedded);
    EXPECT_EQ (listener.reports[0].path, located);
    EXPECT_TRUE (listener.reports[2].embedded);
}

class ProgressTest : public ReaderFixture
{
protected:
    // Groups "A" (two zones), "Empty" (none) and "C" (three zones), all on one sound.
    std::string writeThreeGroups (bool embedded)
    {
        NInstrumentDocument document = testDocument (embedded);
        document.settings = testSettings (true, true);
        const std::string sound = files.writeWave ("s.wav", 1, 200, 4);
        document.groups = { testGroup ("A"), testGroup ("Empty"), testGroup ("C") };
        document.groups[0].zones = { testZone ("s.wav", 0, 9, sound), testZone ("s.wav", 10, 19, sound) };
        document.groups[2].zones = { testZone ("s.wav", 0, 9, sound), testZone ("s.wav", 10, 19, sound), testZone ("s.wav", 20, 29, sound) };
        for (auto* group : { &document.groups[0], &document.groups[2] })
            for (auto& zone : group->zones)
                zone.settings.loopMode = NLoopMode::noLoop;
        return files.writeInstrument (embedded ? "e.nse" : "x.nse", document);
    }
};

TEST_F (ProgressTest, ReportsEveryZoneWithItsFractionGroupAndReference)
{
    std::vector<std::tuple<float, std::string, std::string>> calls;
    EXPECT_CALL (delegate, progress (_, _, _)).WillRepeatedly (Invoke ([&] (float f, const std::string& g, const std::string& r) {
        calls.emplace_back (f, g, r);
        return true;
    }));
    ASSERT_TRUE (engine.readInstrumentFile (writeThreeGroups (false)));

    const float three = 3.0f;
    const std::vector<std::tuple<float, std::string, std::string>> expected {
        { 0.0f, "A", "s.wav" }, { 1.0f / 2.0f / three, "A", "s.wav" },
        { 0.0f / 3.0f / three + 2.0f / three, "C", "s.wav" }, { 1.0f / 3.0f / three + 2.0f / three, "C", "s.wav" },
        { 2.0f / 3.0f / three + 2.0f / three, "C", "s.wav" } };
    EXPECT_EQ (calls, expected);
}

// A stopped read keeps what it read; embedded zones still read their data, as the file
// stays open for them.
TEST_F (ProgressTest, StoppedReadKeepsTheZonesReadSoFarPlayable)
{
    int calls = 0;
    EXPECT_CALL (delegate, progress (_, _, _)).WillRepeatedly (Invoke ([&] (float, const std::string&, const std::string&) {
        return ++calls < 3;
    }));
    for (const bool embedded : { false, true })
    {
        SCOPED_TRACE (embedded ? "embedded" : "external");
        calls = 0;
        const std::string path = writeThreeGroups (embedded);
        EXPECT_FALSE (engine.readInstrumentFile (path));
        EXPECT_EQ (calls, 3);
        ASSERT_EQ (engine.groupCount(), 3);
        EXPECT_EQ (engine.groupAt (0)->zoneCount(), 2);
        EXPECT_EQ (engine.groupAt (2)->zoneCount(), 0);

        NZone& zone = *engine.groupAt (0)->zoneAt (1);
        std::vector<int16_t> buffer (64);
        zone.fillStreamBuffer (100, std::span<int16_t> (buffer));
        for (int f = 0; f < 64; ++f)
            ASSERT_EQ (buffer[static_cast<size_t> (f)], soundValue (100 + f, 0, 4)) << f;
        EXPECT_EQ (openHandlesTo (path), embedded ? 1 : 0);
        engine.clearInstrument();
        EXPECT_EQ (openHandlesTo (path), 0);
    }
}
} // namespace
