#include "tools/render/NDemoMaker.h"

#include "instrument/NGroup.h"
#include "instrument/NInstrumentWriter.h"
#include "tools/render/NDemoPanel.h"
#include "tools/render/NMidiFileWriter.h"
#include "tools/common/NWavWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr uint32_t rate = 44100;
// Every tone decays for a second and then holds a steady spectrum for a second, looped: the
// loop holds whole cycles of every partial because the fundamental is a whole number of Hz.
constexpr int decayFrames = 44100;
constexpr int loopFrames = 44100;
constexpr int rootKeys[] { 36, 48, 60, 72, 84 };
constexpr int softVelocityTop = 79;
constexpr uint32_t demoColour = 0xFF3A6EA5;

struct Layer
{
    const char* name;
    double partialSlope;   // amplitude of partial n: n^-slope
    int velocityLow;
    int velocityHigh;
};
constexpr Layer layers[] { { "soft", 2.2, 0, softVelocityTop }, { "bright", 1.1, softVelocityTop + 1, 127 } };

double keyFrequency (int key)
{
    return 440.0 * std::pow (2.0, (key - 69) / 12.0);
}

// A tone with harmonic partials, the higher ones decaying further, a short attack and a
// peak of -6 dBFS.
std::vector<float> tone (double frequency, double partialSlope)
{
    std::vector<float> samples (decayFrames + loopFrames);
    for (int n = 1; n * frequency < 0.45 * rate && n <= 16; ++n)
    {
        const double amplitude = std::pow (n, -partialSlope);
        const double held = 0.4 / std::sqrt (n);   // share of the partial that lasts
        for (size_t f = 0; f < samples.size(); ++f)
        {
            const double left = f < decayFrames ? 1.0 - static_cast<double> (f) / decayFrames : 0.0;
            const double envelope = held + (1.0 - held) * left * left * left;
            samples[f] += static_cast<float> (amplitude * envelope * std::sin (2.0 * std::numbers::pi * n * frequency * f / rate));
        }
    }
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));
    const int attackFrames = rate * 3 / 1000;
    for (size_t f = 0; f < samples.size(); ++f)
        samples[f] *= 0.5f / peak * std::min (1.0f, static_cast<float> (f) / attackFrames);
    return samples;
}

bool writeTone (const fs::path& path, const std::vector<float>& samples, std::string& error)
{
    NWavWriter writer;
    const float* channels[] { samples.data() };
    return writer.open (path.string(), 1, rate, NSampleFormat::int16, error)
           && writer.write (channels, static_cast<int> (samples.size()), error) && writer.close (error);
}

NInstrumentSettings demoSettings()
{
    NInstrumentSettings s {};
    s.streamBufferFrames = s.requestedStreamBufferFrames = 44100;
    s.sixteenBitSamples = s.requestedSixteenBitSamples = 1;
    s.diskStreaming = s.requestedDiskStreaming = 0;   // from memory: offline renders repeat exactly
    s.voiceCount = s.requestedVoiceCount = 48;
    s.interpolation = NInterpolationMode::high;
    s.volume = -9.0f;
    s.lfoTarget = NLfoTarget::pitch;
    s.modSource = NModSource::modWheel;
    s.lfoRate = 3.0f;
    s.reverbAmount = 0.3f;
    s.velocityRangeLow = -24;
    s.filterCutoff = 1.0f;
    s.instrumentColour = demoColour;
    s.clipOutput = 1;
    return s;
}

NZoneSettings zoneSettings (int rootKey, int keyLow, int keyHigh, const Layer& layer, double fineTuneCents)
{
    NZoneSettings s {};
    s.rootKey = rootKey;
    s.keyLow = keyLow;
    s.keyHigh = keyHigh;
    s.velocityLow = layer.velocityLow;
    s.velocityHigh = layer.velocityHigh;
    s.loopMode = NLoopMode::forwardLoop;
    s.sampleEnd = decayFrames + loopFrames - 1;
    s.loopStart = decayFrames;
    s.loopEnd = decayFrames + loopFrames;
    s.attackTime = 2.0f;
    s.releaseTime = 700.0f;
    s.fineTune = static_cast<float> (fineTuneCents);
    return s;
}

bool writeInstrument (const fs::path& folder, std::string& error)
{
    NInstrumentDocument document;
    document.name = "Demo Tones";
    document.vendor = "NSP demo";
    document.description = "Additive tones in two velocity layers, made by nsp-make-demo";
    document.settings = demoSettings();
    auto panel = demoPanel (demoColour);
    document.layoutXml = std::move (panel.layoutXml);
    document.panelImage = std::move (panel.background);

    NGroupDocument group;
    group.name = "Tones";
    group.settings = NGroup ("").settings;
    group.settings.active = 1;

    constexpr int rootCount = static_cast<int> (std::size (rootKeys));
    for (int r = 0; r < rootCount; ++r)
    {
        const int root = rootKeys[r];
        const double wanted = keyFrequency (root);
        const double played = std::round (wanted);
        const int keyLow = r == 0 ? 0 : root - 6;
        const int keyHigh = r == rootCount - 1 ? 127 : root + 5;
        for (const auto& layer : layers)
        {
            const std::string reference = "samples/tone" + std::to_string (root) + "-" + layer.name + ".wav";
            if (! writeTone (folder / reference, tone (played, layer.partialSlope), error))
                return false;
            NZoneDocument zone;
            zone.sampleReference = reference;
            zone.settings = zoneSettings (root, keyLow, keyHigh, layer, 1200.0 * std::log2 (wanted / played));
            group.zones.push_back (zone);
        }
    }
    document.groups.push_back (group);

    const fs::path path = folder / demoInstrumentName;
    if (! writeInstrumentFile (path.string(), document))
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Six bars in 4/4: I, vi, IV, V under a melody, the pedal changed with every chord, and a
// slower last cadence.
std::vector<uint8_t> demoSong()
{
    constexpr uint32_t quarter = 480;
    constexpr uint32_t bar = 4 * quarter;
    const NMidiTrack tempoMap { tempoEvent (0, 600000), tempoEvent (4 * bar, 800000), tempoEvent (5 * bar, 1000000) };

    const auto note = [] (NMidiTrack& track, uint32_t start, uint32_t length, int key, int velocity) {
        track.push_back ({ start, { 0x90, static_cast<uint8_t> (key), static_cast<uint8_t> (velocity) } });
        track.push_back ({ start + length, { 0x80, static_cast<uint8_t> (key), 0 } });
    };

    NMidiTrack chords;
    const std::vector<std::vector<int>> harmony { { 48, 55, 60, 64 }, { 45, 52, 57, 60 }, { 41, 48, 53, 57 },
                                                  { 43, 50, 55, 59 }, { 41, 48, 53, 60 }, { 48, 55, 60, 64 } };
    for (uint32_t b = 0; b < harmony.size(); ++b)
    {
        const uint32_t start = b * bar;
        const uint32_t length = b + 1 == harmony.size() ? 2 * bar : bar - quarter / 4;
        chords.push_back ({ start + 10, { 0xB0, 64, 127 } });
        for (size_t i = 0; i < harmony[b].size(); ++i)
            note (chords, start + static_cast<uint32_t> (i) * 20, length, harmony[b][i], 62 + static_cast<int> (i) * 4);
        chords.push_back ({ start + bar - 10, { 0xB0, 64, 0 } });
    }

    NMidiTrack melody;
    const std::vector<std::vector<int>> line { { 67, 72, 76, 74 }, { 72, 76, 81, 79 }, { 77, 76, 72, 69 },
                                               { 71, 74, 79, 77 }, { 76, 72, 74, 77 } };
    for (uint32_t b = 0; b < line.size(); ++b)
        for (uint32_t q = 0; q < 4; ++q)
            note (melody, b * bar + q * quarter, quarter - 30, line[b][q], 88 + static_cast<int> ((q * 7 + b * 5) % 20));
    note (melody, 5 * bar, 2 * bar, 72, 100);

    return midiFileBytes (1, quarter, { tempoMap, chords, melody });
}

bool writeSong (const fs::path& path, std::string& error)
{
    const auto bytes = demoSong();
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    if (! out.flush())
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}
} // namespace

bool writeDemo (const std::string& folder, std::string& error)
{
    std::error_code failure;
    fs::create_directories (fs::path (folder) / "samples", failure);
    if (failure)
    {
        error = "cannot create " + folder + ": " + failure.message();
        return false;
    }
    return writeInstrument (folder, error) && writeSong (fs::path (folder) / demoSongName, error);
}
