#include "NSoundFontImport.h"
#include "TempFolder.h"

#include "engine/NInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr const char* generalMidiFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";   // package fluid-soundfont-gm
constexpr double rate = 44100.0;

// The left channel of a note held for the given seconds.
std::vector<float> renderNote (NInstrument& engine, int key, double seconds)
{
    constexpr int block = 512;
    std::vector<float> left (block), right (block), played;
    float* outputs[2] { left.data(), right.data() };
    engine.postEvent (0x90, 0, static_cast<uint8_t> (key), 100, 0);
    while (played.size() < static_cast<size_t> (seconds * rate))
    {
        engine.render (outputs, 2, block);
        played.insert (played.end(), left.begin(), left.end());
    }
    return played;
}

// The fundamental of a steady tone near expected Hz: the lag of ten periods at which the
// tone best matches itself, refined between the lags around it.
double measureFrequency (const std::vector<float>& tone, size_t from, size_t length, double expected)
{
    constexpr int periods = 10;
    const auto correlation = [&] (int lag) {
        double product = 0, first = 0, second = 0;
        for (size_t n = from; n < from + length; ++n)
        {
            product += double { tone[n] } * tone[n + static_cast<size_t> (lag)];
            first += double { tone[n] } * tone[n];
            second += double { tone[n + static_cast<size_t> (lag)] } * tone[n + static_cast<size_t> (lag)];
        }
        return product / std::sqrt (first * second + 1e-30);
    };
    const double lag = periods * rate / expected;
    int best = static_cast<int> (lag * 0.97);
    for (int l = best; l <= static_cast<int> (lag * 1.03); ++l)
        if (correlation (l) > correlation (best))
            best = l;
    const double before = correlation (best - 1), at = correlation (best), after = correlation (best + 1);
    const double refined = best + 0.5 * (before - after) / (before - 2 * at + after);
    return periods * rate / refined;
}
} // namespace

TEST (SoundFontPiano, GeneralMidiGrandPianoPlaysA4At440Hertz)
{
    ASSERT_TRUE (std::filesystem::exists (generalMidiFont)) << "install fluid-soundfont-gm (scripts/install-deps.sh)";
    TempFolder folder;
    const auto instrumentPath = folder.file ("Piano.nse").string();
    sf2::ImportOptions options;
    options.preset = std::pair (0, 0);
    options.streaming = false;
    const auto result = sf2::importSoundFont (generalMidiFont, instrumentPath, options);
    ASSERT_TRUE (result.written) << result.error;

    NInstrument engine;
    engine.setSampleRate (static_cast<float> (rate));
    ASSERT_TRUE (engine.readInstrumentFile (instrumentPath));
    const auto tone = renderNote (engine, 69, 1.3);
    const double hertz = measureFrequency (tone, static_cast<size_t> (0.1 * rate), static_cast<size_t> (0.5 * rate), 440.0);
    EXPECT_NEAR (1200.0 * std::log2 (hertz / 440.0), 0.0, 5.0) << hertz << " Hz";
}
