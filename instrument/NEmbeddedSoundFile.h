#pragma once

#include "instrument/NEmbeddedSampleHeader.h"
#include "instrument/NSoundFile.h"

// Sample data stored inside an instrument file, read through the instrument file's open
// handle, which all embedded sounds of an instrument share (and none of them closes).
// A seekFrame and the reads that follow must not be interleaved with another sound's.
// Delivers frames only in the sample type it stores: format16 to readFrames16,
// formatFloat to readFramesFloat; the other read delivers 0 frames.
class NEmbeddedSoundFile final : public NSoundFile
{
public:
    // [any; reads disk] Reads the block's header; path unused.
    bool open (const std::string& path, std::FILE* file, uint64_t position) override;
    void reopen() override {}   // [any] the shared file stays open
    void close() override {}    // [any] the shared file belongs to the instrument file reader

    // [any; reads disk] Reads the shared file.
    uint64_t readFrames16 (int16_t* destination, uint64_t frames) override;
    uint64_t readFramesFloat (float* destination, uint64_t frames) override;
    void seekFrame (uint64_t frame) override;   // [any; reads disk] positions past the end read nothing

    // [any]
    bool isOpen() const override { return opened; }
    int32_t sampleRate() const override { return header.sampleRate; }
    int32_t channelCount() const override { return header.channels; }
    uint64_t frameCount() const override { return static_cast<uint64_t> (header.frameCount); }
    uint64_t byteSize() const override;   // the whole block: header and frames
    int32_t bytesPerSample() const override { return header.format; }
    std::string path() const override { return name; }   // empty: stored data has no path

    // [any]
    bool hasRootKey() const override { return false; }
    bool hasLoop() const override { return false; }
    uint64_t soundLoopStart() const override { return 0; }
    uint64_t soundLoopEnd() const override { return 0; }
    int8_t soundRootKey() const override { return 0; }

private:
    bool headerFits (uint64_t length) const;
    uint64_t frameBytes() const;

    template <typename Sample>
    uint64_t readFrames (Sample* destination, uint64_t frames);

    std::FILE* sharedFile = nullptr;
    uint64_t headerPosition = 0;
    bool opened = false;
    NEmbeddedSampleHeader header;
    uint64_t readPosition = 0;   // the frame the next read delivers
};
