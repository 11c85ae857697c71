#include "instrument/NSoundFile.h"

#include "instrument/NEmbeddedSampleHeader.h"

#include <algorithm>
#include <vector>

namespace
{
// Frames moved per write; keeps the scratch buffer small for sounds of any length.
constexpr uint64_t framesPerPiece = 4096;

// Writes every frame of the sound from frame 0. A sound that delivers fewer frames than
// its header promises is padded with silence so the block keeps its declared length.
template <typename Sample, typename Reader>
bool writeAllFrames (NSoundFile& sound, std::FILE* file, Reader read)
{
    const auto channels = static_cast<uint64_t> (sound.channelCount());
    std::vector<Sample> piece (framesPerPiece * channels);
    bool complete = true;

    sound.seekFrame (0);
    for (uint64_t remaining = sound.frameCount(); remaining > 0;)
    {
        const uint64_t frames = std::min (remaining, framesPerPiece);
        const uint64_t delivered = read (piece.data(), frames);
        if (delivered < frames)
        {
            std::fill (piece.begin() + static_cast<std::ptrdiff_t> (delivered * channels), piece.end(), Sample {});
            complete = false;
        }
        if (std::fwrite (piece.data(), sizeof (Sample) * channels, frames, file) != frames)
            return false;
        remaining -= frames;
    }
    return complete;
}
} // namespace

bool NSoundFile::writeEmbedded (std::FILE* file, int32_t format)
{
    if (file == nullptr || (format != format16 && format != formatFloat))
        return false;

    // Open before the header is written: a sound never opened still holds default values.
    const bool wasOpen = isOpen();
    if (! wasOpen && ! open (path(), nullptr, 0))
        return false;

    NEmbeddedSampleHeader header;
    header.format = format;
    header.sampleRate = sampleRate();
    header.channels = channelCount();
    header.frameCount = static_cast<int64_t> (frameCount());

    bool written = std::fwrite (&header, sizeof (header), 1, file) == 1;
    if (written && format == format16)
        written = writeAllFrames<int16_t> (*this, file, [this] (int16_t* d, uint64_t n) { return readFrames16 (d, n); });
    else if (written)
        written = writeAllFrames<float> (*this, file, [this] (float* d, uint64_t n) { return readFramesFloat (d, n); });

    if (! wasOpen)
        close();
    return written;
}

std::string NSoundFile::fileName()
{
    const std::string full = path();
    const auto separator = full.find_last_of ("/\\");
    name = separator == std::string::npos ? full : full.substr (separator + 1);
    return name;
}
