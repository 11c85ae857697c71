#include "instrument/NEmbeddedSoundFile.h"

#include "platform/NFile.h"

#include <algorithm>

bool NEmbeddedSoundFile::open (const std::string&, std::FILE* file, uint64_t position)
{
    opened = false;
    header = {};
    readPosition = 0;
    sharedFile = file;
    headerPosition = position;
    if (file == nullptr)
        return false;

    const uint64_t length = fileLength (file);
    opened = seekFile (file, position) && std::fread (&header, sizeof (header), 1, file) == 1 && headerFits (length);
    return opened;
}

bool NEmbeddedSoundFile::headerFits (uint64_t length) const
{
    if ((header.format != format16 && header.format != formatFloat) || header.channels < 1 || header.channels > 2
        || header.sampleRate <= 0 || header.frameCount < 0)
        return false;

    // The frames must end inside the file; divided rather than multiplied so a huge count
    // cannot wrap around.
    const uint64_t dataStart = headerPosition + sizeof (header);
    return dataStart <= length && frameCount() <= (length - dataStart) / frameBytes();
}

uint64_t NEmbeddedSoundFile::frameBytes() const
{
    return static_cast<uint64_t> (header.channels) * static_cast<uint64_t> (header.format);
}

uint64_t NEmbeddedSoundFile::byteSize() const
{
    return sizeof (header) + frameCount() * frameBytes();
}

template <typename Sample>
uint64_t NEmbeddedSoundFile::readFrames (Sample* destination, uint64_t frames)
{
    if (! opened || header.format != static_cast<int32_t> (sizeof (Sample)) || readPosition >= frameCount())
        return 0;
    const uint64_t wanted = std::min (frames, frameCount() - readPosition);
    const uint64_t delivered = std::fread (destination, frameBytes(), wanted, sharedFile);
    readPosition += delivered;
    return delivered;
}

uint64_t NEmbeddedSoundFile::readFrames16 (int16_t* destination, uint64_t frames)
{
    return readFrames (destination, frames);
}

uint64_t NEmbeddedSoundFile::readFramesFloat (float* destination, uint64_t frames)
{
    return readFrames (destination, frames);
}

void NEmbeddedSoundFile::seekFrame (uint64_t frame)
{
    if (! opened)
        return;
    readPosition = std::min (frame, frameCount());
    seekFile (sharedFile, headerPosition + sizeof (header) + readPosition * frameBytes());
}
