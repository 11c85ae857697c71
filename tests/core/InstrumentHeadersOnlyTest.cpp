// A look at an instrument reads its samples' headers, never their frames: nsp-tool info on
// an instrument held in memory used to read every frame it then never printed. The zones
// hold no data, the bytes read stay far below what the samples declare, no sample file is
// left open, and the next read plays as before.
#include "InstrumentFileFixtures.h"
#include "LargeSampleFiles.h"
#include "NamedCases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace nsetest;

namespace
{
// The bytes this process has read through the system so far.
uint64_t bytesReadSoFar()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

constexpr uint32_t declaredBytes = 1u << 30;
constexpr uint64_t declaredFrames = declaredBytes / 4;   // stereo 16-bit

struct LargeSampleCase
{
    std::string name;
    bool embedded;
    bool streaming;
};

class HeadersOnlyRead : public ::testing::TestWithParam<LargeSampleCase>
{
protected:
    // An instrument whose one zone plays a sample that declares declaredFrames frames.
    std::string writeLargeInstrument (const LargeSampleCase& c)
    {
        const std::string path = files.path ("large.nse");
        if (c.embedded)
            return writeSparseEmbeddedInstrument (path, files.path ("small.wav"), declaredFrames, c.streaming) ? path : "";
        if (! writeSparseWave (files.path ("large.wav"), declaredBytes))
            return {};
        NInstrumentDocument document = testDocument();
        document.settings = testSettings (true, c.streaming);
        document.groups = { testGroup ("g", 1) };
        document.groups[0].zones = { testZone ("large.wav", 0, 127) };
        return files.writeInstrument ("large.nse", document);
    }

    InstrumentFiles files;
    NInstrument engine;
};

TEST_P (HeadersOnlyRead, HoldsNoFramesAndReadsAFractionOfWhatTheSampleDeclares)
{
    const std::string path = writeLargeInstrument (GetParam());
    ASSERT_FALSE (path.empty());

    const uint64_t before = bytesReadSoFar();
    ASSERT_TRUE (engine.readInstrumentFile (path, nullptr, NSampleReading::headersOnly));
    const uint64_t read = bytesReadSoFar() - before;

    ASSERT_EQ (engine.groupCount(), 1);
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 1);
    const NZone& zone = *engine.groupAt (0)->zoneAt (0);
    EXPECT_TRUE (zone.loaded);
    ASSERT_NE (zone.soundFile(), nullptr);
    EXPECT_EQ (zone.soundFile()->frameCount(), declaredFrames);
    EXPECT_EQ (zone.heldFrameCount(), 0u);
    EXPECT_TRUE (zone.int16Data().empty());
    EXPECT_LT (read, declaredBytes / 1024) << "bytes read for a sample of " << declaredBytes;
    if (! GetParam().embedded)
        EXPECT_EQ (openHandlesTo (files.path ("large.wav")), 0) << "a look leaves no sample file open";
}

INSTANTIATE_TEST_SUITE_P (LargeSamples, HeadersOnlyRead, ::testing::Values (
    LargeSampleCase { "embeddedInMemory", true, false },
    LargeSampleCase { "embeddedStreamed", true, true },
    LargeSampleCase { "externalInMemory", false, false },
    LargeSampleCase { "externalStreamed", false, true }),
    CaseName());

// The mode belongs to the one read: the reads after it hold their sounds again.
TEST (HeadersOnlyReadThenPlay, TheNextReadHoldsEveryFrameAgain)
{
    InstrumentFiles files;
    NInstrumentDocument document = testDocument();
    document.groups = { testGroup ("g", 1) };
    document.groups[0].zones = { testZone ("a.wav", 0, 127, files.writeWave ("a.wav", 2, 300, 1), 300) };
    const std::string path = files.writeInstrument ("a.nse", document);

    NInstrument engine;
    ASSERT_TRUE (engine.readInstrumentFile (path, nullptr, NSampleReading::headersOnly));
    ASSERT_TRUE (engine.readInstrumentFile (path));
    ASSERT_EQ (engine.groupAt (0)->zoneCount(), 1);
    const NZone& zone = *engine.groupAt (0)->zoneAt (0);
    ASSERT_EQ (zone.heldFrameCount(), 300u);
    EXPECT_EQ (zone.int16Data()[2 * 299 + 1], soundValue (299, 1, 1));
}
} // namespace
