// Writes the seed corpus of the WAV reader fuzzer into the folder given as argument:
// small files of every accepted layout and a few that must be refused.

#include "RiffBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories (folder);

    std::vector<riff::Bytes> seeds;
    for (uint16_t bits : { 8, 16, 24, 32 })
        for (uint16_t channels : { 1, 2 })
        {
            riff::Bytes samples;
            for (int i = 0; i < 6 * channels * bits / 8; ++i)
                samples.push_back (static_cast<uint8_t> (i * 37));
            seeds.push_back (riff::wave (channels, bits, samples));
        }

    const riff::Bytes samples (32, 0x40);
    const riff::Chunk oddList { "LIST", { 'I', 'N', 'F', 'O', 'x' }, {}, true };
    riff::Chunk unpaddedList = oddList;
    unpaddedList.padded = false;
    const riff::Chunk inst { "inst", { 60, 0, 0, 0, 127, 1, 127 }, {}, true };
    seeds.push_back (riff::file ({ riff::format (2, 16), riff::sampler (60, { { 2, 6 }, { 1, 3 } }), riff::data (samples) }));
    seeds.push_back (riff::file ({ riff::format (1, 16), riff::cue (2), inst, riff::data (samples), riff::sampler (61, {}) }));
    seeds.push_back (riff::file ({ oddList, riff::format (1, 8), unpaddedList, riff::data (samples) }));
    seeds.push_back (riff::file ({ riff::data (samples), riff::format (1, 16) }));
    seeds.push_back (riff::file ({ { "fmt ", riff::formatBody (2, 24, 44100, 1, 0), {}, true }, { "data", samples, 1000, true } }));

    for (size_t i = 0; i < seeds.size(); ++i)
        if (! riff::writeFile (folder / ("seed" + std::to_string (i) + ".wav"), seeds[i]))
            return 1;
    return 0;
}
