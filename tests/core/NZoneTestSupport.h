#pragma once

// Helpers of the zone tests: sounds whose every value names the frame it comes from, an
// engine configured for memory or streaming zones, and files to build zones from.

#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"
#include "instrument/NSharedInstrumentFile.h"
#include "instrument/NWaveFile.h"
#include "instrument/NZone.h"

#include "RiffBuilder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zonetest
{
// Frame f of a counting sound holds f on the left and -(f + 1) on the right (mono: f).
inline int countingValue (uint64_t frame, int channel)
{
    return channel == 0 ? static_cast<int> (frame) : -static_cast<int> (frame) - 1;
}

// A 16-bit counting sound, with the given extra chunks after "data". Its frame f holds
// the values of frame firstValue + f, which must stay below 32767.
inline riff::Bytes countingWave (uint16_t channels, uint32_t frames, std::vector<riff::Chunk> extra = {}, uint32_t firstValue = 0,
                                 uint32_t rate = 44100)
{
    riff::Bytes samples;
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            riff::appendLE (samples, static_cast<uint16_t> (countingValue (firstValue + f, c)), 2);
    std::vector<riff::Chunk> chunks { riff::format (channels, 16, rate), riff::data (std::move (samples)) };
    chunks.insert (chunks.end(), extra.begin(), extra.end());
    return riff::file (chunks);
}

// A sample read back as the integer it was stored as.
inline int asStored (int16_t value)
{
    return value;
}

inline int asStored (float value)
{
    return static_cast<int> (std::lround (value * 32768.0f));
}

enum class Mode
{
    memory,
    streaming
};

// Sets the instrument's settings that a zone takes when it is made.
inline void configure (NInstrument& engine, Mode mode, bool sixteenBit, int32_t bufferFrames = 1000)
{
    storeField (engine.settings.diskStreaming, mode == Mode::streaming ? 1 : 0);
    engine.settings.sixteenBitSamples = sixteenBit ? 1 : 0;
    engine.settings.streamBufferFrames = bufferFrames;
}

// An engine and a temporary folder to write sounds into.
class ZoneFixture
{
protected:
    std::string writeSound (const riff::Bytes& bytes)
    {
        const auto path = temp.file ("sound" + std::to_string (written++) + ".wav");
        EXPECT_TRUE (riff::writeFile (path, bytes));
        return path.string();
    }

    std::unique_ptr<NZone> makeZone (const std::string& path)
    {
        return std::make_unique<NZone> (engine, path, nullptr, 0);
    }

    // Writes an instrument-like file: some bytes of no interest, then each sound as an
    // embedded-sample block in the format that the engine's sample type asks for. Opens it
    // as a shared instrument file and returns the blocks' positions.
    std::vector<uint64_t> writeEmbedded (const std::vector<std::string>& soundPaths)
    {
        const auto path = temp.file ("instrument" + std::to_string (written++) + ".nse");
        std::vector<uint64_t> positions;
        std::FILE* out = std::fopen (path.c_str(), "wb");
        EXPECT_NE (out, nullptr);
        const riff::Bytes prefix (37, 0xaa);
        std::fwrite (prefix.data(), 1, prefix.size(), out);
        const int32_t format = engine.settings.sixteenBitSamples != 0 ? NSoundFile::format16 : NSoundFile::formatFloat;
        for (const auto& soundPath : soundPaths)
        {
            positions.push_back (static_cast<uint64_t> (std::ftell (out)));
            NWaveFile sound;
            EXPECT_TRUE (sound.open (soundPath, nullptr, 0));
            EXPECT_TRUE (sound.writeEmbedded (out, format));
        }
        std::fclose (out);
        shared = std::make_shared<NSharedInstrumentFile>();   // clang: no parenthesised aggregate initialisation
        shared->file = openFileUtf8 (path.string());
        EXPECT_NE (shared->file, nullptr);
        return positions;
    }

    NInstrument engine;
    TempFolder temp;
    std::shared_ptr<NSharedInstrumentFile> shared;
    int written = 0;
};

// Frame numbers a buffer should hold: runs of consecutive frames, or runs left untouched.
struct Run
{
    std::optional<uint64_t> from;   // none: the frames keep what the buffer held
    uint64_t frames;
    int repeats = 1;
};

constexpr int untouchedValue = -32000;

// The stored values a buffer of the given channels should hold for the runs.
inline std::vector<int> expectedValues (const std::vector<Run>& runs, int channels)
{
    std::vector<int> values;
    for (const auto& run : runs)
        for (int r = 0; r < run.repeats; ++r)
            for (uint64_t f = 0; f < run.frames; ++f)
                for (int c = 0; c < channels; ++c)
                    values.push_back (run.from ? countingValue (*run.from + f, c) : untouchedValue);
    return values;
}

template <class Sample>
std::vector<int> storedValues (const std::vector<Sample>& samples)
{
    std::vector<int> values;
    for (Sample s : samples)
        values.push_back (asStored (s));
    return values;
}
} // namespace zonetest
