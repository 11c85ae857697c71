// Feeds arbitrary bytes to the WAV reader as a file: opens it, reads every frame in both
// sample types in pieces, seeks around, closes and reopens, and copies it as an embedded
// block that must read back equal. Any broken invariant aborts. Both files are in memory.

#include "FuzzMemoryFile.h"

#include "instrument/NEmbeddedSoundFile.h"
#include "instrument/NWaveFile.h"
#include "platform/NFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

uint64_t readInto (NSoundFile& sound, int16_t* destination, uint64_t frames) { return sound.readFrames16 (destination, frames); }
uint64_t readInto (NSoundFile& sound, float* destination, uint64_t frames) { return sound.readFramesFloat (destination, frames); }

// Every frame from the start, read in pieces of the given length.
template <typename Sample>
std::vector<Sample> readAll (NSoundFile& sound, uint64_t piece)
{
    const auto channels = static_cast<uint64_t> (sound.channelCount());
    std::vector<Sample> values (sound.frameCount() * channels);
    uint64_t done = 0;
    sound.seekFrame (0);
    while (done < sound.frameCount())
    {
        const uint64_t read = readInto (sound, values.data() + done * channels, std::min (piece, sound.frameCount() - done));
        require (read > 0);
        done += read;
    }
    Sample beyond {};
    require (readInto (sound, &beyond, 1) == 0);
    return values;
}

template <typename Sample>
void checkSeeks (NSoundFile& sound, const std::vector<Sample>& all)
{
    const uint64_t frames = sound.frameCount();
    const auto channels = static_cast<uint64_t> (sound.channelCount());
    Sample frame[2] {};
    for (uint64_t position : { frames / 2, frames - 1, sound.soundLoopStart(), sound.soundLoopEnd() })
    {
        if (position >= frames)
            continue;
        sound.seekFrame (position);
        require (readInto (sound, frame, 1) == 1);
        require (std::memcmp (frame, all.data() + position * channels, sizeof (Sample) * channels) == 0);
    }
    for (uint64_t position : { frames, frames + 7, UINT64_MAX / 2, UINT64_MAX })
    {
        sound.seekFrame (position);
        require (readInto (sound, frame, 1) == 0);
    }
}

// Writes the sound as an embedded block and checks the block reads back equal.
template <typename Sample>
void checkEmbeddedCopy (NWaveFile& sound, int32_t format, const std::vector<Sample>& all, const fuzzfile::MemoryFile& block)
{
    const NFile file (std::fopen (block.path().c_str(), "w+b"));
    require (file != nullptr);
    require (sound.writeEmbedded (file.get(), format));
    require (std::fflush (file.get()) == 0);

    NEmbeddedSoundFile copy;
    require (copy.open ("", file.get(), 0));
    require (copy.frameCount() == sound.frameCount() && copy.channelCount() == sound.channelCount());
    require (readAll<Sample> (copy, 4096) == all);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const fuzzfile::MemoryFile wave ("wave");
    static const fuzzfile::MemoryFile block ("block");
    require (wave.replace (data, size));

    NWaveFile sound;
    if (! sound.open (wave.path(), nullptr, 0))
    {
        int16_t value = 0;
        require (! sound.isOpen() && sound.readFrames16 (&value, 1) == 0);
        return 0;
    }

    const auto channels = static_cast<uint64_t> (sound.channelCount());
    require (channels == 1 || channels == 2);
    require (sound.sampleRate() > 0);
    require (sound.frameCount() == 0 || (sound.bytesPerSample() >= 1 && sound.bytesPerSample() <= 4));
    require (sound.frameCount() * channels * static_cast<uint64_t> (sound.bytesPerSample()) <= size);

    // The last byte picks the piece length, so reads of many lengths are tried.
    const uint64_t piece = 1 + (size > 0 ? data[size - 1] : 0);
    const auto all16 = readAll<int16_t> (sound, piece);
    const auto allFloat = readAll<float> (sound, piece);
    for (size_t i = 0; i < all16.size(); ++i)
    {
        require (allFloat[i] >= -1.0f && allFloat[i] <= 1.0f);
        require (std::abs (static_cast<int> (allFloat[i] * 32768.0f) - all16[i]) <= 1);
    }
    checkSeeks (sound, all16);
    checkSeeks (sound, allFloat);

    sound.close();
    int16_t value = 0;
    require (sound.readFrames16 (&value, 1) == 0);
    sound.reopen();
    require (sound.isOpen() && readAll<int16_t> (sound, 4096) == all16);

    checkEmbeddedCopy (sound, NSoundFile::format16, all16, block);
    checkEmbeddedCopy (sound, NSoundFile::formatFloat, allFloat, block);
    return 0;
}
