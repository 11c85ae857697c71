#include "instrument/NInstrumentFileInput.h"

#include "instrument/NEmbeddedSampleHeader.h"
#include "instrument/NFileString.h"
#include "instrument/NInstrumentFileFormat.h"
#include "platform/NFile.h"

#include <algorithm>

NInstrumentFileInput::NInstrumentFileInput (std::FILE* source)
    : file (source),
      length (fileLength (source))
{
}

std::optional<NInstrumentFileHead> NInstrumentFileInput::readHead()
{
    std::array<char, 4> magic {};
    if (std::fread (magic.data(), magic.size(), 1, file) != 1 || magic != nse::magic)
        return std::nullopt;

    NInstrumentFileHead head;
    head.version = readInt32();
    const int flag = std::getc (file);
    head.samplesEmbedded = flag != 0;   // EOF, when the byte cannot be read, counts as set
    head.name = readString (nse::textLimit);
    head.vendor = readString (nse::textLimit);
    if (damaged())
        return std::nullopt;
    return head;
}

int32_t NInstrumentFileInput::readInt32()
{
    int32_t value = 0;
    readRecord (value);
    return value;
}

std::string NInstrumentFileInput::readString (size_t limit)
{
    auto text = readFileString (file, limit);
    if (! text)
        markDamaged();
    return text.value_or (std::string());
}

int32_t NInstrumentFileInput::readCount (uint64_t smallestItem)
{
    const int32_t count = readInt32();
    if (count < 0 || static_cast<uint64_t> (count) > remaining() / smallestItem)
    {
        markDamaged();
        return 0;
    }
    return count;
}

std::vector<uint8_t> NInstrumentFileInput::readByteBlock()
{
    const int32_t count = readCount (1);
    std::vector<uint8_t> bytes (static_cast<size_t> (count));
    if (count > 0 && std::fread (bytes.data(), bytes.size(), 1, file) != 1)
        markDamaged();
    return bytes;
}

std::optional<uint64_t> NInstrumentFileInput::skipEmbeddedBlock (int32_t sampleWidth)
{
    NEmbeddedSampleHeader header;
    if (std::fread (&header, sizeof (header), 1, file) != 1 || header.channels < 0 || header.frameCount < 0)
    {
        markDamaged();
        return std::nullopt;
    }

    // Divided rather than multiplied, so a huge frame count cannot wrap around.
    const uint64_t frameBytes = static_cast<uint64_t> (sampleWidth) * static_cast<uint64_t> (header.channels);
    const uint64_t frames = static_cast<uint64_t> (header.frameCount);
    if (frameBytes > 0 && frames > remaining() / frameBytes)
    {
        markDamaged();
        return std::nullopt;
    }
    const uint64_t end = position() + frames * frameBytes;
    seek (end);
    return end;
}

void NInstrumentFileInput::skip (uint64_t bytes)
{
    seek (position() + std::min (bytes, remaining()));
}

uint64_t NInstrumentFileInput::position() const
{
    return tellFile (file);
}

void NInstrumentFileInput::seek (uint64_t offset)
{
    seekFile (file, offset);
}

uint64_t NInstrumentFileInput::remaining() const
{
    const uint64_t at = position();
    return at < length ? length - at : 0;
}
