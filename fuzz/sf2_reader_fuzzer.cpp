// Feeds arbitrary bytes to the sound font reader; an accepted font must be whole (every
// index inside its list, every sample inside the data), and every preset is resolved into
// its regions, whose samples must exist and stay inside the data once decoded. Any broken
// invariant aborts.

#include "NSoundFont.h"
#include "NSoundFontPreset.h"

#include <cstdint>
#include <cstdlib>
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
    const auto whole = [&] (const sf2::Sample& sample) {
        const size_t size = (sample.sampleType & sf2::compressedSample) != 0 ? font->compressedData.size() : font->sampleData.size();
        return (sample.sampleType & sf2::romSample) != 0 || (sample.start <= sample.end && sample.end <= size);
    };
    for (const auto& sample : font->samples)
        require (whole (sample));
    auto decoded = *font;
    for (size_t p = 0; p < font->presets.size(); ++p)
        for (const auto& layer : sf2::resolvePreset (*font, p))
            for (const auto& region : layer.regions)
            {
                require (region.sample < font->samples.size());
                require (region.keyLow <= region.keyHigh && region.velocityLow <= region.velocityHigh);
                // A sample decoded, or left as it was when it cannot be, still lies inside its data.
                std::string ignored;
                sf2::decodeSamples (decoded, { region.sample }, ignored);
                require (whole (decoded.samples[region.sample]));
            }
    return 0;
}
