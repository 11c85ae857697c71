#pragma once

#include "instrument/NSoundFile.h"
#include "platform/NFile.h"

#include <cstddef>

// A WAV file on disk: integer PCM, one or two channels, 1 to 4 bytes per sample, with an
// optional "smpl" root key and first loop. The file is held open only between open (or
// reopen) and close; the header values stay known after close.
class NWaveFile final : public NSoundFile
{
public:
    // Raw sample bytes are read through a conversion area of this size, one per thread.
    static constexpr size_t conversionBufferBytes = 264600;

    // [any; allocates, reads disk] file and position unused.
    bool open (const std::string& path, std::FILE* file, uint64_t position) override;
    void reopen() override;   // [any; allocates, reads disk] open with the stored path when closed
    void close() override;    // [any; allocates] closes the file, freeing its buffer

    // [any; allocates, reads disk] Values of another width than the destination's pass
    // through the calling thread's conversion area, which in the plug-in (a shared library)
    // the C library allocates at the thread's first conversion.
    uint64_t readFrames16 (int16_t* destination, uint64_t frames) override;
    uint64_t readFramesFloat (float* destination, uint64_t frames) override;
    void seekFrame (uint64_t frame) override;   // [any; reads disk] positions past the end read nothing

    // [any]
    bool isOpen() const override { return opened; }
    int32_t sampleRate() const override { return header.rate; }
    int32_t channelCount() const override { return header.channels; }
    uint64_t frameCount() const override { return header.frames; }
    uint64_t byteSize() const override { return header.riffSize; }   // the RIFF size field
    int32_t bytesPerSample() const override { return header.sampleBytes; }
    std::string path() const override { return filePath; }   // [any; allocates]

    // [any]
    bool hasRootKey() const override { return header.rootKeyFound; }
    bool hasLoop() const override { return header.loopFound; }
    uint64_t soundLoopStart() const override { return header.loopStart; }
    uint64_t soundLoopEnd() const override { return header.loopEnd; }
    int8_t soundRootKey() const override { return header.rootKey; }

private:
    bool readHeader();
    bool readFormatChunk (uint64_t body, uint64_t size);
    bool readDataChunk (uint64_t body, uint64_t size, uint64_t length);
    void readSamplerChunk (uint64_t body, uint64_t size);
    uint64_t nextChunkOffset (uint64_t end, uint64_t size) const;

    template <typename Sample>
    uint64_t readFrames (Sample* destination, uint64_t frames);

    // What open learns from the chunks; reset by every open.
    struct Header
    {
        uint64_t dataOffset = 0;    // file offset of the first sample byte
        uint64_t dataSize = 0;      // bytes of sample data present in the file
        int32_t rate = 44100;
        int32_t channels = 2;
        bool rootKeyFound = false;
        bool loopFound = false;
        int32_t sampleBytes = 0;
        uint64_t loopStart = 0;
        uint64_t loopEnd = 0;
        uint64_t blockSize = 0;     // bytes per frame; 0 until a "fmt " chunk is read
        uint64_t riffSize = 0;
        uint64_t frames = 0;
        int8_t rootKey = 0;
    };

    NFile file;
    Header header;
    // The file the header was read from, as it was then: a reopen of the same file,
    // unchanged, takes the header as it is instead of reading the chunks again.
    std::optional<NFileIdentity> headerIdentity;
    bool opened = false;
    uint64_t readPosition = 0;      // the frame the next read delivers
    std::string filePath;
};
