#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A sound that delivers interleaved sample frames (one value per channel, left then
// right) as signed 16-bit integers or as 32-bit floats, from any frame position.
//
// Sound files are used on the loader thread (while the engine is busy) and by the stream
// fills, one at a time per instrument; they are never used by two threads at once. A sound
// has no thread of its own, so its calls are [any]: the thread that holds it at the moment.
// Reads block on file I/O; they allocate only a WAV reader's conversion area, once per
// thread (see NWaveFile).
//
// Reads deliver at most the frames left between the read position and the end of the
// sound and return how many they delivered. The destination beyond the delivered
// frames is left untouched.
class NSoundFile
{
public:
    // Sample formats of the embedded-sample block.
    static constexpr int32_t format16 = 2;      // signed 16-bit integers
    static constexpr int32_t formatFloat = 4;   // 32-bit IEEE floats

    // The highest sample rate a sound may have, in Hz: rates are held as signed 32-bit numbers.
    static constexpr int32_t highestSampleRate = INT32_MAX;

    virtual ~NSoundFile() = default;

    // [any; allocates, reads disk] A zone opens its sound on the loader thread. Makes the
    // sound readable: a WAV file by path, or an embedded sound at a position in an open
    // instrument file. False when it cannot be read.
    virtual bool open (const std::string& path, std::FILE* file, uint64_t position) = 0;

    // [any; allocates, reads disk] On the loader thread or in a stream fill. Opens again
    // after close when the kind of sound needs it.
    virtual void reopen() = 0;

    // [any; allocates] On the loader thread or in a stream fill. Releases what open or
    // reopen took (a WAV file's handle and its buffer); the header values stay.
    virtual void close() = 0;

    // [any; allocates, reads disk] The instrument file writer's thread; allocates a scratch
    // buffer. Writes the sound as an embedded-sample block (header, then every frame) in
    // format16 or formatFloat at the file's current position. Opens the sound for the write
    // when it is closed and closes it again. False when the format is neither, the sound
    // cannot be opened, or the file refuses a write; nothing is written when the format is
    // refused or the sound cannot be opened.
    virtual bool writeEmbedded (std::FILE* file, int32_t format);

    // [any; allocates, reads disk] On the loader thread or in a stream fill. The next
    // frames from the read position; frames read.
    virtual uint64_t readFrames16 (int16_t* destination, uint64_t frames) = 0;
    virtual uint64_t readFramesFloat (float* destination, uint64_t frames) = 0;

    // [any; reads disk] On the loader thread or in a stream fill. Moves the read position
    // to a frame.
    virtual void seekFrame (uint64_t frame) = 0;

    // [any] Header queries, from the thread that holds the sound.
    virtual bool isOpen() const = 0;
    virtual int32_t sampleRate() const = 0;
    virtual int32_t channelCount() const = 0;
    virtual uint64_t frameCount() const = 0;
    virtual uint64_t byteSize() const = 0;
    virtual int32_t bytesPerSample() const = 0;
    virtual std::string path() const = 0;   // [any; allocates]

    // [any; allocates] The part of path after its last "/" or "\", kept in the name text.
    virtual std::string fileName();

    // [any] Root key and first loop, from the thread that holds the sound.
    virtual bool hasRootKey() const = 0;
    virtual bool hasLoop() const = 0;
    virtual uint64_t soundLoopStart() const = 0;
    virtual uint64_t soundLoopEnd() const = 0;
    virtual int8_t soundRootKey() const = 0;

protected:
    std::string name;
};
