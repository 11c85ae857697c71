// Feeds arbitrary bytes to the sound font reader; an accepted font must be whole (every
// index inside its list, every sample inside the data), and every preset is resolved into
// its regions, whose samples must exist and stay inside the data once decoded (SF3 fonts'
// Ogg Vorbis samples into 16-bit points). Any broken invariant aborts.

#include "NSoundFont.h"
#include "NSoundFontPreset.h"
#include "VorbisHeaders.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::string error;
    const auto font = sf2::readSoundFont ({ data, data + size }, error);
    require (font.has_value() == error.empty());
    if (! font)
        return 0;
    require (! font->presets.empty());
    // Measured against the data of the font it belongs to: decoding moves a sample into the
    // decoded copy's grown sampleData.
    const auto whole = [] (const sf2::SoundFont& owner, const sf2::Sample& sample) {
        const bool compressed = (sample.sampleType & sf2::compressedSample) != 0;
        const size_t size = compressed ? owner.compressedData.size() : owner.sampleData.size();
        return (sample.sampleType & sf2::romSample) != 0 || (sample.start <= sample.end && sample.end <= size);
    };
    for (const auto& sample : font->samples)
        require (whole (*font, sample));
    std::set<uint16_t> played;
    for (size_t p = 0; p < font->presets.size(); ++p)
        for (const auto& layer : sf2::resolvePreset (*font, p))
            for (const auto& region : layer.regions)
            {
                require (region.sample < font->samples.size());
                require (region.keyLow <= region.keyHigh && region.velocityLow <= region.velocityHigh);
                played.insert (region.sample);
            }
    // A sample decoded, or left as it was when it cannot be, still lies inside its data. Each
    // is decoded once.
    auto decoded = *font;
    for (const uint16_t index : played)
    {
        const sf2::Sample& stored = font->samples[index];
        if ((stored.sampleType & sf2::compressedSample) != 0 && (stored.sampleType & sf2::romSample) == 0
            && stored.start < stored.end && ! fuzzvorbis::headersRead (font->compressedData.data() + stored.start, stored.end - stored.start))
            continue;
        std::string decodeError;
        const bool decodedWell = sf2::decodeSamples (decoded, { index }, decodeError);
        const sf2::Sample& sample = decoded.samples[index];
        require (decodedWell == decodeError.empty());
        require (! decodedWell || (sample.sampleType & sf2::compressedSample) == 0 || (sample.sampleType & sf2::romSample) != 0);
        require (whole (decoded, sample));
    }
    return 0;
}
