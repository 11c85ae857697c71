#pragma once

// Samples that declare far more data than a look at their instrument should read: sparse
// files whose headers promise gigabytes of frames that are holes on disk (zeros, costing
// no space), as a WAV file and stored in an instrument file.

#include "InstrumentDocuments.h"
#include "RiffBuilder.h"

#include "instrument/NInstrumentWriter.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace nsetest
{
// A stereo 16-bit WAV whose data chunk declares dataBytes, every one of them a hole.
inline bool writeSparseWave (const std::filesystem::path& path, uint32_t dataBytes)
{
    constexpr uint32_t headerBytes = 44;
    const riff::Chunk data { "data", {}, dataBytes, false };
    if (! riff::writeFile (path, riff::file ({ riff::format (2, 16), data }, headerBytes - 8 + dataBytes)))
        return false;
    std::error_code error;
    std::filesystem::resize_file (path, headerBytes + uint64_t { dataBytes }, error);
    return ! error;
}

// An instrument of embedded 16-bit samples, streamed or held in memory, whose one zone
// stores frames stereo frames, every one of them a hole. Written with a small sound, whose
// block is then made that long; smallWave is where the small sound goes.
inline bool writeSparseEmbeddedInstrument (const std::filesystem::path& path, const std::filesystem::path& smallWave,
                                           int64_t frames, bool streaming)
{
    constexpr int smallFrames = 4;
    constexpr uint64_t frameBytes = 2 * 2;
    NInstrumentDocument document = bareDocument (true);
    document.settings = testSettings (true, streaming);
    NGroupDocument group = testGroup ("", 1);
    group.zones = { testZone ("s", 0, 127, smallWave.string(), smallFrames) };
    document.groups = { group };
    if (! riff::writeFile (smallWave, testWave (2, smallFrames, 1)) || ! writeInstrumentFile (path.string(), document))
        return false;

    std::vector<char> bytes;
    {
        std::ifstream in (path, std::ios::binary);
        bytes.assign (std::istreambuf_iterator<char> (in), {});
    }
    const size_t header = bare::firstZone + 2;   // after the reference "s"
    const size_t smallBlockEnd = header + 24 + smallFrames * frameBytes;
    if (bytes.size() < smallBlockEnd)
        return false;
    std::memcpy (bytes.data() + header + 16, &frames, sizeof (frames));

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (header + 24));
    // Seeking past the end and writing there leaves the frames a hole.
    out.seekp (static_cast<std::streamoff> (header + 24 + static_cast<uint64_t> (frames) * frameBytes));
    out.write (bytes.data() + smallBlockEnd, static_cast<std::streamsize> (bytes.size() - smallBlockEnd));
    return out.good();
}
} // namespace nsetest
