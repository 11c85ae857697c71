#include "NSoundImport.h"

#include "NImportCommon.h"

#include "platform/NFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace importer
{
namespace
{
namespace fs = std::filesystem;

struct CloseSound
{
    void operator() (SNDFILE* file) const { sf_close (file); }
};
using Sound = std::unique_ptr<SNDFILE, CloseSound>;

constexpr sf_count_t chunkFrames = 4096;

bool isIntegerPcm (int format)
{
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24
           || sub == SF_FORMAT_PCM_32;
}

// Whether the player reads a sound file as it is: WAV with integer PCM of 8 to 32 bits in
// one or two channels, without the extensible header.
bool playerReads (int libsndfileFormat, int channels)
{
    return (libsndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && isIntegerPcm (libsndfileFormat) && channels >= 1
           && channels <= 2;
}

SoundInfo infoOf (SNDFILE* file, const SF_INFO& format)
{
    SoundInfo info;
    info.frames = format.frames;
    info.channels = format.channels;
    info.sampleRate = format.samplerate;
    SF_INSTRUMENT instrument {};
    if (sf_command (file, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        // A loop reaching past the last frame is damage, not a loop to play.
        const auto& first = instrument.loops[0];
        if (instrument.loop_count > 0 && first.mode != SF_LOOP_NONE && first.end > first.start && first.end <= uint64_t (format.frames))
        {
            info.loop = std::pair (uint64_t { first.start }, uint64_t { first.end });
            info.loopRunsForward = first.mode == SF_LOOP_FORWARD;
        }
        if (instrument.basenote > 0)
            info.rootKey = instrument.basenote;
    }
    return info;
}

// Gives a converted copy the root key and loop of its source, written as its "smpl" chunk.
void keepInstrument (SNDFILE* out, const SoundInfo& info)
{
    if (! info.loop && ! info.rootKey)
        return;
    SF_INSTRUMENT kept {};
    kept.basenote = static_cast<char> (info.rootKey.value_or (60));
    kept.key_hi = kept.velocity_hi = 127;
    if (info.loop)
    {
        kept.loop_count = 1;
        kept.loops[0] = { SF_LOOP_FORWARD, static_cast<uint32_t> (info.loop->first), static_cast<uint32_t> (info.loop->second), 0 };
    }
    sf_command (out, SFC_SET_INSTRUMENT, &kept, sizeof (kept));
}

// The loudest magnitude of a float source, read once through.
float peakOf (SNDFILE* file, int channels)
{
    std::vector<float> buffer (static_cast<size_t> (chunkFrames * channels));
    float peak = 0.0f;
    for (sf_count_t got; (got = sf_readf_float (file, buffer.data(), chunkFrames)) > 0;)
        for (sf_count_t i = 0; i < got * channels; ++i)
            peak = std::max (peak, std::abs (buffer[static_cast<size_t> (i)]));
    sf_seek (file, 0, SEEK_SET);
    return peak;
}

// Copies every frame of in to out, integers as they are (exact for sources of as many bits
// as out or fewer), floats times scale.
bool copyFrames (SNDFILE* in, SNDFILE* out, int channels, bool integers, float scale)
{
    const size_t samples = static_cast<size_t> (chunkFrames * channels);
    if (integers)
    {
        std::vector<int> buffer (samples);
        for (sf_count_t got; (got = sf_readf_int (in, buffer.data(), chunkFrames)) > 0;)
            if (sf_writef_int (out, buffer.data(), got) != got)
                return false;
        return true;
    }
    std::vector<float> buffer (samples);
    for (sf_count_t got; (got = sf_readf_float (in, buffer.data(), chunkFrames)) > 0;)
    {
        for (auto& sample : buffer)
            sample *= scale;
        if (sf_writef_float (out, buffer.data(), got) != got)
            return false;
    }
    return true;
}

// Reading a sound held in memory through libsndfile's virtual I/O.
struct MemoryFile
{
    const uint8_t* data;
    sf_count_t size;
    sf_count_t at = 0;

    static sf_count_t length (void* self) { return static_cast<MemoryFile*> (self)->size; }
    static sf_count_t seek (sf_count_t offset, int whence, void* self)
    {
        auto& m = *static_cast<MemoryFile*> (self);
        const sf_count_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.size : 0;
        m.at = std::clamp<sf_count_t> (base + offset, 0, m.size);
        return m.at;
    }
    static sf_count_t read (void* destination, sf_count_t count, void* self)
    {
        auto& m = *static_cast<MemoryFile*> (self);
        const sf_count_t n = std::clamp<sf_count_t> (count, 0, m.size - m.at);
        std::memcpy (destination, m.data + m.at, static_cast<size_t> (n));
        m.at += n;
        return n;
    }
    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell (void* self) { return static_cast<MemoryFile*> (self)->at; }
};
} // namespace

SoundImporter::SoundImporter (const fs::path& outPath, StagedFiles& files)
    : staged (files), outFolder (fs::absolute (outPath).parent_path()), folderName (sampleFolderName (outPath))
{
}

std::optional<ImportedSound> SoundImporter::import (const fs::path& source, std::string& why)
{
    const fs::path key = fs::absolute (source).lexically_normal();
    auto found = done.find (key);
    if (found == done.end())
    {
        std::string reason;
        auto sound = convert (key, reason);
        found = done.emplace (key, std::pair (std::move (sound), reason)).first;
    }
    why = found->second.second;
    return found->second.first;
}

std::optional<ImportedSound> SoundImporter::convert (const fs::path& source, std::string& why)
{
    // Opened here and handed over, so that a named pipe is refused before the library waits
    // on it; the file outlives the library's use of it.
    NOpenFailure refusal;
    const NFile file = openFileUtf8 (source.string(), refusal);
    SF_INFO format {};
    const Sound in (file != nullptr ? sf_open_fd (fileno (file.get()), SFM_READ, &format, SF_FALSE) : nullptr);
    if (! in)
    {
        why = "cannot read the sound " + source.filename().string() + " ("
            + (file == nullptr ? refusal.reason() : std::string (sf_strerror (nullptr))) + ")";
        return std::nullopt;
    }
    if (format.channels > 2 || format.frames <= 0)
    {
        why = format.frames <= 0 ? "the sound " + source.filename().string() + " has no frames"
                                 : "the sound " + source.filename().string() + " has " + std::to_string (format.channels)
                                       + " channels; the player plays one or two";
        return std::nullopt;
    }
    ImportedSound sound;
    sound.info = infoOf (in.get(), format);
    if (playerReads (format.format, format.channels))
    {
        sound.reference = source.lexically_relative (outFolder).string();
        return sound;
    }

    const int sub = format.format & SF_FORMAT_SUBMASK;
    const bool integers = isIntegerPcm (format.format);
    const bool narrow = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16;
    float scale = 1.0f;
    if (! integers)
    {
        sf_command (in.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        const float peak = peakOf (in.get(), format.channels);
        if (peak > 1.0f)
        {
            scale = 1.0f / peak;
            sound.gainDecibels = 20.0f * std::log10 (peak);
        }
    }
    const fs::path target = freshName (source);
    if (! staged.makeFolder (target.parent_path(), why))
    {
        failure = why;
        return std::nullopt;
    }
    const fs::path written = staged.stage (target);
    SF_INFO outFormat {};
    outFormat.samplerate = format.samplerate;
    outFormat.channels = format.channels;
    outFormat.format = SF_FORMAT_WAV | (narrow ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    // errno tells why a write failed (a full disk, a file size limit); libsndfile's own
    // text does not.
    errno = 0;
    bool copied = false;
    SNDFILE* out = sf_open (written.c_str(), SFM_WRITE, &outFormat);
    if (out != nullptr)
    {
        // A float sample of exactly full scale must not wrap round.
        sf_command (out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        keepInstrument (out, sound.info);
        copied = copyFrames (in.get(), out, format.channels, integers, scale);
    }
    const int reason = errno;
    const bool closed = out != nullptr && sf_close (out) == 0;
    if (! copied || ! closed)
    {
        why = failure = failureText ("write", target, reason != 0 ? reason : errno);
        return std::nullopt;
    }
    sound.reference = target.lexically_relative (outFolder).string();
    sound.converted = true;
    return sound;
}

fs::path SoundImporter::freshName (const fs::path& source)
{
    const std::string stem = fileNamePart (source.stem().string());
    std::string name = stem + ".wav";
    for (int n = 2; ! usedNames.insert (name).second; ++n)
        name = stem + " " + std::to_string (n) + ".wav";
    return outFolder / folderName / name;
}

std::optional<DecodedSound> decodeMono16 (const uint8_t* data, size_t size)
{
    MemoryFile memory { data, static_cast<sf_count_t> (size) };
    SF_VIRTUAL_IO io { MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell };
    SF_INFO format {};
    const Sound in (sf_open_virtual (&io, SFM_READ, &format, &memory));
    if (! in || format.channels != 1 || format.frames <= 0 || format.frames > (int64_t { 1 } << 30))
        return std::nullopt;
    sf_command (in.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const float peak = peakOf (in.get(), 1);
    DecodedSound sound;
    if (peak > 1.0f)
        sound.gainDecibels = 20.0f * std::log10 (peak);
    const float scale = 32767.0f / std::max (peak, 1.0f);
    std::vector<float> decoded (static_cast<size_t> (format.frames));
    decoded.resize (static_cast<size_t> (std::max<sf_count_t> (0, sf_readf_float (in.get(), decoded.data(), format.frames))));
    if (decoded.empty())
        return std::nullopt;
    sound.frames.resize (decoded.size());
    std::transform (decoded.begin(), decoded.end(), sound.frames.begin(),
                    [scale] (float x) { return static_cast<int16_t> (std::lrint (std::clamp (x * scale, -32768.0f, 32767.0f))); });
    return sound;
}
} // namespace importer
