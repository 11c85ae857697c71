#pragma once

// SFZ libraries the importer tests write into a temporary folder: the text, and samples
// through libsndfile in any format it writes.

#include "NSfzImport.h"
#include "TempFolder.h"

#include "engine/NInstrument.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sfztest
{
// A cosine of the given period in frames, amplitude and length, one channel at 44100 Hz.
inline std::vector<float> tone (int frames, double period = 100.0, double amplitude = 0.5)
{
    std::vector<float> samples (static_cast<size_t> (frames));
    for (size_t f = 0; f < samples.size(); ++f)
        samples[f] = static_cast<float> (amplitude * std::cos (2.0 * std::numbers::pi * static_cast<double> (f) / period));
    return samples;
}

// Writes samples (interleaved) as a file of libsndfile's format; false when it cannot.
inline bool writeSound (const std::filesystem::path& path, const std::vector<float>& samples, int format, int channels = 1)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const sf_count_t frames = static_cast<sf_count_t> (samples.size()) / channels;
    const bool written = sf_writef_float (file, samples.data(), frames) == frames;
    sf_close (file);
    return written;
}

// Every sample of a sound file, interleaved, as libsndfile reads it into T (int: 32-bit
// integers; float: -1 to 1); empty when it cannot be read.
template <typename T>
std::vector<T> readSamples (const std::filesystem::path& path, int* channels = nullptr)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<T> samples (static_cast<size_t> (info.frames * info.channels));
    if constexpr (std::is_same_v<T, int>)
        sf_readf_int (file, samples.data(), info.frames);
    else
        sf_readf_float (file, samples.data(), info.frames);
    sf_close (file);
    if (channels != nullptr)
        *channels = info.channels;
    return samples;
}

// A library folder "Lib" with its SFZ file, and the instrument imported from it.
class Library
{
public:
    std::filesystem::path path (const std::string& name) const { return folder.file ("Lib") / name; }

    bool sound (const std::string& name, const std::vector<float>& samples, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int channels = 1) const
    {
        std::filesystem::create_directories (path (name).parent_path());
        return writeSound (path (name), samples, format, channels);
    }

    void text (const std::string& sfz, const std::string& name = "Main.sfz") const
    {
        std::filesystem::create_directories (path (name).parent_path());
        std::ofstream (path (name), std::ios::binary) << sfz;
    }

    // Imports Main.sfz as Out/Main.nse, samples in memory, and reads it back into instrument.
    importer::ImportResult import()
    {
        std::filesystem::create_directories (outPath.parent_path());
        importer::InstrumentOptions options;
        options.streaming = false;
        options.voiceCount = 16;
        auto result = sfz::importSfz (path ("Main.sfz").string(), outPath.string(), options);
        if (result.written)
            read = instrument.readInstrumentFile (outPath.string());
        return result;
    }

    TempFolder folder;
    const std::filesystem::path outPath = folder.file ("Out") / "Main.nse";
    NInstrument instrument;
    bool read = false;
};
} // namespace sfztest
