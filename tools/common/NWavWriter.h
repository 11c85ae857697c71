#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum class NSampleFormat
{
    int16,
    int24,
    float32
};

// Writes a WAV file of float frames as 16- or 24-bit integers (rounded, limited to full scale)
// or 32-bit floats: the plain format for one or two channels, the extensible format with no
// speaker mapping for more. The sizes in the header are written by close. One thread at a
// time; blocks on I/O and allocates.
class NWavWriter
{
public:
    NWavWriter() = default;
    ~NWavWriter();
    NWavWriter (const NWavWriter&) = delete;
    NWavWriter& operator= (const NWavWriter&) = delete;

    // Starts the file at path: a regular file (or none yet) is written beside it under
    // another name and takes its place only when close completes it, so a render that fails
    // leaves whatever was there; anything else (a device, a pipe) is written as it is. False,
    // with the reason in error, when it cannot be created or a WAV header cannot describe
    // channelCount channels of the format.
    bool open (const std::string& path, int channelCount, uint32_t sampleRate, NSampleFormat format, std::string& error);

    // Appends frames frames; channels holds one pointer per channel. False, with the reason
    // in error, when no file is open or the file cannot take them (a write fails, or the file
    // would outgrow the 4 GiB a WAV file can describe).
    bool write (const float* const* channels, int frames, std::string& error);

    // Completes the header, closes the file and puts it in place. False, with the reason in
    // error, when no file is open or that fails; what was at the path then stays.
    bool close (std::string& error);

    // Drops the file being written, which never takes the path's place.
    void abandon();

    uint64_t framesWritten() const { return frames; }

private:
    uint64_t dataBytes() const;
    void writeHeader();
    bool isOpen (std::string& error) const;

    struct FileCloser
    {
        void operator() (std::FILE* f) const { std::fclose (f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file;
    std::string filePath;      // where the frames go
    std::string targetPath;    // where the file belongs once complete; empty when the same
    int channels = 0;
    uint32_t rate = 0;
    NSampleFormat sampleFormat = NSampleFormat::int24;
    uint64_t frames = 0;
    std::vector<uint8_t> conversion;
};

// Any thread. Bytes per sample of a format.
int bytesPerSample (NSampleFormat format);
