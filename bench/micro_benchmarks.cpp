// Micro-benchmarks of the engine: one voice and sixteen voices per interpolation mode, the
// render loop's cost per sample with nothing sounding (the same sixteen voices built), and
// the loading of an instrument file (the one named by NSP_BENCH_INSTRUMENT, else a
// generated one).

#include "InstrumentDocuments.h"
#include "TempFolder.h"

#include "engine/NInstrument.h"
#include "instrument/NInstrumentWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blockFrames = 512;

// A stereo second of a looped tone at 44.1 kHz, played by one zone over every key from
// memory: the instrument every voice benchmark plays.
class ToneInstrument
{
public:
    ToneInstrument()
    {
        constexpr int frames = 44100;
        riff::Bytes samples;
        for (int f = 0; f < frames; ++f)
            for (int channel = 0; channel < 2; ++channel)
                riff::appendLE (samples, static_cast<uint16_t> (static_cast<int16_t> (12000 * std::sin (f * 0.0627 + channel))), 2);
        riff::writeFile (folder.file ("Tone.wav"), riff::wave (2, 16, samples));

        NInstrumentDocument document = nsetest::testDocument();
        document.settings.voiceCount = document.settings.requestedVoiceCount = 16;
        document.groups = { nsetest::testGroup ("Tone", 1) };
        auto zone = nsetest::testZone ("Tone.wav", 0, 127, {}, frames);
        zone.settings.rootKey = 60;
        zone.settings.loopStart = 1000;
        zone.settings.loopEnd = frames - 1000;
        document.groups[0].zones = { zone };
        writeInstrumentFile (path(), document);
    }

    std::string path() const { return folder.file ("Tone.nse").string(); }

private:
    TempFolder folder;
};

struct Output
{
    std::vector<float> left = std::vector<float> (blockFrames), right = std::vector<float> (blockFrames);
    float* channels[2] { left.data(), right.data() };
};

// Voices a little above the root key, so every output sample interpolates; items are
// voice samples.
void voices (benchmark::State& state)
{
    static const ToneInstrument tone;
    NInstrument engine;
    engine.readInstrumentFile (tone.path());
    engine.settings.interpolation = static_cast<int32_t> (state.range (0));
    engine.updateSettings();
    Output out;
    for (int v = 0; v < state.range (1); ++v)
        engine.postEvent (0x90, 0, static_cast<uint8_t> (61 + v), 100, 0);
    for (auto _ : state)
    {
        engine.render (out.channels, 2, blockFrames);
        benchmark::DoNotOptimize (out.left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockFrames * state.range (1));
    state.SetLabel (state.range (0) == 0 ? "Low" : state.range (0) == 1 ? "Mid" : "High");
}
BENCHMARK (voices)->ArgsProduct ({ { 0, 1, 2 }, { 1, 16 } });

// The loop over samples, events, smoothing, voices and the master section with no voice
// sounding.
void renderLoopWithoutVoices (benchmark::State& state)
{
    static const ToneInstrument tone;
    NInstrument engine;
    engine.readInstrumentFile (tone.path());
    Output out;
    for (auto _ : state)
    {
        engine.render (out.channels, 2, blockFrames);
        benchmark::DoNotOptimize (out.left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
BENCHMARK (renderLoopWithoutVoices);

void loadInstrument (benchmark::State& state)
{
    static const ToneInstrument tone;
    const char* given = std::getenv ("NSP_BENCH_INSTRUMENT");
    const std::string path = given != nullptr ? given : tone.path();
    NInstrument engine;
    for (auto _ : state)
        if (! engine.readInstrumentFile (path))
            state.SkipWithError ("the instrument cannot be read");
    state.SetLabel (given != nullptr ? path : "generated tone");
}
BENCHMARK (loadInstrument)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
