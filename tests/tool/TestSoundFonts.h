#pragma once

// The sound font the importer's tests, the nsp-tool tests and the reader fuzzer's seeds
// are made of: a looped mono sample played by two zones, a stereo pair, generators at
// both levels and a default preset that is not the first in the file.

#include "SoundFontBuilder.h"

#include "NSoundFont.h"

namespace sf2test
{
inline std::vector<int16_t> ramp (int points, int first, int step)
{
    std::vector<int16_t> data;
    for (int i = 0; i < points; ++i)
        data.push_back (static_cast<int16_t> (first + i * step));
    return data;
}

inline Font testFont()
{
    using namespace sf2;
    Font font;
    font.samples = {
        { "Mono", ramp (200, -10000, 100), 50, 150, 22050, 64, -7, 0, monoSample, {} },
        { "Left", ramp (100, 1000, 1), 0, 0, 44100, 60, 0, 2, leftSample, {} },
        { "Right", ramp (100, -1000, -1), 0, 0, 44100, 60, 0, 1, rightSample, {} },
    };
    font.instruments = {
        { "Keys",
          {
              { gen (attackVolEnv, 1200), gen (releaseVolEnv, 0) },   // global zone
              { range (keyRange, 0, 59), range (velRange, 0, 100), gen (overridingRootKey, 48), gen (sampleModes, 1),
                gen (coarseTune, 2), gen (fineTune, 10), gen (startloopAddrsOffset, 5), gen (endloopAddrsOffset, -10),
                gen (initialAttenuation, 60), gen (pan, -250), gen (sustainVolEnv, 200), gen (decayVolEnv, -1200),
                gen (8, 5000), gen (sampleID, 0) },
              { range (keyRange, 60, 127), gen (releaseVolEnv, -1200), gen (sampleID, 0) },
          } },
        { "Pair",
          {
              { gen (pan, -500), gen (sampleID, 1) },
              { gen (pan, 500), gen (sampleID, 2) },
          } },
    };
    font.presets = {
        { "Second", 1, 0, { { range (keyRange, 36, 96), gen (instrument, 1) } }, {} },
        { "First", 0, 0,
          {
              { gen (coarseTune, 1) },   // global zone
              { range (velRange, 20, 127), gen (initialAttenuation, 40), gen (attackVolEnv, -1200),
                gen (overridingRootKey, 30), gen (instrument, 0) },
          },
          {} },
        { "Drums", 0, 128, { { gen (instrument, 1) } }, {} },
    };
    return font;
}
} // namespace sf2test
