/*
 * Holds the writer to the exact bytes of the file format, and to refusing documents that could not
 * be read back. One test builds the expected file by hand, item by item, and compares it whole;
 * others rely on sizes and offsets, which shift if a single item is added, lost or resized. The
 * failure tests start from a valid document and spoil one thing each.
 */
#include "instrument/NEmbeddedSampleHeader.h"
#include "instrument/NInstrumentWriter.h"

#include "InstrumentFileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace nsetest;

namespace
{
// Texts are stored without a length, ended by a zero byte, so an empty text still takes one byte.
// This is why a text containing a zero cannot be stored.
void appendText (std::vector<uint8_t>& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
    bytes.push_back (0);
}

template <class Record>
void appendRecord (std::vector<uint8_t>& bytes, const Record& record)
{
    // Copies the record as it lies in memory, padding and byte order included. Also used for the
    // 32-bit counts, whose type must be spelled out to get four bytes.
    const auto* raw = reinterpret_cast<const uint8_t*> (&record);
    bytes.insert (bytes.end(), raw, raw + sizeof (record));
}

TEST (InstrumentWriter, WritesEveryItemInReadingOrder)
{
    InstrumentFiles files;
    NInstrumentDocument document = testDocument();
    document.version = 250;
    document.panelImage = { 0x89, 'P', 'N', 'G' };
    document.strings = { "first", "" };
    document.groups.push_back (testGroup ("Keys", 1));
    document.groups[0].zones.push_back (testZone ("Samples\\C4.wav", 60, 64));
    document.groups.push_back (testGroup ("Empty"));

    // Magic, then the version as four bytes, lowest first (250 fits in the first), then a single
    // zero byte before the name.
    std::vector<uint8_t> expected { 'N', 'S', 'E', ' ', 250, 0, 0, 0, 0 };
    appendText (expected, "Test Piano");
    appendText (expected, "Test Vendor");
    appendRecord (expected, document.settings);
    appendText (expected, "A piano for tests");
    // The image is preceded by its length in bytes, since its data may contain zeros.
    appendRecord (expected, int32_t { 4 });
    expected.insert (expected.end(), document.panelImage.begin(), document.panelImage.end());
    appendText (expected, "<layout/>");
    appendRecord (expected, int32_t { 2 });
    appendText (expected, "first");
    appendText (expected, "");
    appendRecord (expected, int32_t { 2 });
    appendText (expected, "Keys");
    appendRecord (expected, document.groups[0].settings);
    // A group's zone count follows its settings, and is written even when it is 0, as for the
    // second group.
    appendRecord (expected, int32_t { 1 });
    appendText (expected, "Samples\\C4.wav");
    appendRecord (expected, document.groups[0].zones[0].settings);
    appendText (expected, "Empty");
    appendRecord (expected, document.groups[1].settings);
    appendRecord (expected, int32_t { 0 });

    EXPECT_EQ (fileBytes (files.writeInstrument ("i.nse", document)), expected);
}

TEST (InstrumentWriter, ShortestFileHas617Bytes)
{
    InstrumentFiles files;
    NInstrumentDocument document = bareDocument();
    document.version = 200;
    // Without groups the file ends exactly where the first one would begin.
    EXPECT_EQ (fileBytes (files.writeInstrument ("i.nse", document)).size(), bare::firstGroup);
}

// Each distinct reference is stored once, in the requested sample type, where it first occurs.
TEST (InstrumentWriter, StoresEachEmbeddedSampleOnceInTheRequestedFormat)
{
    for (const bool sixteenBit : { true, false })
    {
        SCOPED_TRACE (sixteenBit ? "16-bit" : "float");
        InstrumentFiles files;
        NInstrumentDocument document = bareDocument (true);
        document.settings = testSettings (sixteenBit);
        document.groups.push_back (testGroup (""));
        // The second zone repeats reference "a" but points at a different sound. Were that one
        // stored, its 99 frames would show in the file size.
        document.groups[0].zones = { testZone ("a", 0, 10, files.writeWave ("a.wav", 2, 30, 1)),
                                     testZone ("a", 11, 20, files.writeWave ("unused.wav", 1, 99, 2)),
                                     testZone ("b", 21, 30, files.writeWave ("b.wav", 1, 40, 3)) };

        const auto bytes = fileBytes (files.writeInstrument ("i.nse", document));
        const size_t width = sixteenBit ? 2 : 4;
        // Header plus frames times channels times sample width: 120 bytes of sound in 16-bit, 240
        // as float. The one-channel b has 80 or 160.
        const size_t blockA = sizeof (NEmbeddedSampleHeader) + 30 * 2 * width;
        const size_t blockB = sizeof (NEmbeddedSampleHeader) + 40 * 1 * width;
        // Each zone has its one-letter reference with its zero (2 bytes) and a 608-byte record;
        // only the first and third carry a sound between them.
        ASSERT_EQ (bytes.size(), bare::firstZone + (2 + blockA + 608) + (2 + 608) + (2 + blockB + 608));

        NEmbeddedSampleHeader header;
        std::memcpy (&header, bytes.data() + bare::firstZone + 2, sizeof (header));
        // The format field equals the bytes per sample value: 2 or 4.
        EXPECT_EQ (header.format, static_cast<int32_t> (width));
        EXPECT_EQ (header.channels, 2);
        EXPECT_EQ (header.frameCount, 30);
        EXPECT_EQ (header.sampleRate, 44100);
        // The second zone names "a" again: its record follows its reference at once.
        const size_t secondZone = bare::firstZone + 2 + blockA + 608;
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes.data() + secondZone)), "a");
        // Skips the second zone's reference and record, then the reference "b", to reach the third
        // zone's header.
        std::memcpy (&header, bytes.data() + secondZone + 2 + 608 + 2, sizeof (header));
        EXPECT_EQ (header.frameCount, 40);
    }
}

TEST (InstrumentWriter, RefusesWhatTheReaderCouldNotReadAndLeavesNoFile)
{
    // One character more than the longest text accepted, 1023, which LongestTextsAreWritten
    // covers.
    const std::string over (1024, 'x');
    // The explicit length keeps the zero and the "b"; without it the string would end at "a".
    const std::string withZero ("a\0b", 3);
    const std::vector<std::pair<const char*, std::function<void (NInstrumentDocument&)>>> cases {
        { "nameOverLimit", [&] (auto& d) { d.name = over; } },
        { "vendorOverLimit", [&] (auto& d) { d.vendor = over; } },
        { "descriptionWithZero", [&] (auto& d) { d.description = withZero; } },
        { "layoutWithZero", [&] (auto& d) { d.layoutXml = withZero; } },
        { "listStringOverLimit", [&] (auto& d) { d.strings = { "ok", over }; } },
        { "groupNameOverLimit", [&] (auto& d) { d.groups[0].name = over; } },
        { "referenceWithZero", [&] (auto& d) { d.groups[0].zones[0].sampleReference = withZero; } },
        { "embeddedSoundMissing", [&] (auto& d) { d.samplesEmbedded = true; d.groups[0].zones[0].soundPath = "/nonexistent/x.wav"; } },
    };
    for (const auto& [label, spoil] : cases)
    {
        SCOPED_TRACE (label);
        InstrumentFiles files;
        NInstrumentDocument document = testDocument();
        document.groups.push_back (testGroup ("g"));
        document.groups[0].zones.push_back (testZone ("x.wav", 0, 127));
        spoil (document);
        EXPECT_FALSE (writeInstrumentFile (files.path ("i.nse"), document));
        // Returning false is not enough: a refused document must not leave a partial file behind,
        // even when the fault lies in a late item such as a zone's sound.
        EXPECT_FALSE (std::filesystem::exists (files.path ("i.nse")));
    }
}

TEST (InstrumentWriter, LongestTextsAreWritten)
{
    InstrumentFiles files;
    NInstrumentDocument document = testDocument();
    document.name = std::string (1023, 'n');
    document.vendor = std::string (1023, 'v');
    EXPECT_TRUE (writeInstrumentFile (files.path ("i.nse"), document));
}

TEST (InstrumentWriter, UnwritableFileIsRefused)
{
    EXPECT_FALSE (writeInstrumentFile ("/nonexistent/folder/i.nse", testDocument()));
}
} // namespace
