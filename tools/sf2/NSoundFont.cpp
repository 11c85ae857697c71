#include "NSoundFont.h"

#include "platform/NFile.h"
#include "tools/import/NSoundImport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sf2
{
namespace
{
// The sizes of the preset data's records, in bytes, and of the names that open the headers.
constexpr size_t presetHeaderBytes = 38;       // phdr
constexpr size_t instrumentHeaderBytes = 22;   // inst
constexpr size_t sampleHeaderBytes = 46;       // shdr
constexpr size_t bagBytes = 4;                 // pbag, ibag
constexpr size_t modulatorBytes = 10;          // pmod, imod
constexpr size_t generatorBytes = 4;           // pgen, igen
constexpr size_t nameBytes = 20;

struct Span
{
    size_t offset = 0;
    size_t size = 0;
};

// The first chunk called name, or none.
const Span* find (const std::vector<std::pair<std::string_view, Span>>& chunks, std::string_view name)
{
    for (const auto& [chunkName, span] : chunks)
        if (chunkName == name)
            return &span;
    return nullptr;
}

class Reader
{
public:
    Reader (const std::vector<uint8_t>& fileBytes, std::string& errorText) : bytes (fileBytes), error (errorText) {}

    std::optional<SoundFont> read();

private:
    uint32_t u32 (size_t at) const
    {
        return static_cast<uint32_t> (bytes[at]) | static_cast<uint32_t> (bytes[at + 1]) << 8
               | static_cast<uint32_t> (bytes[at + 2]) << 16 | static_cast<uint32_t> (bytes[at + 3]) << 24;
    }
    uint16_t u16 (size_t at) const { return static_cast<uint16_t> (bytes[at] | bytes[at + 1] << 8); }
    std::string_view id (size_t at) const { return { reinterpret_cast<const char*> (&bytes[at]), 4 }; }
    bool looksLikeIdentifier (size_t at) const
    {
        return std::all_of (&bytes[at], &bytes[at] + 4, [] (uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; });
    }

    // A name field of width bytes: the text up to its first zero byte.
    std::string text (size_t at, size_t width) const
    {
        const auto* start = reinterpret_cast<const char*> (&bytes[at]);
        return { start, strnlen (start, width) };
    }

    bool fail (std::string reason)
    {
        error = std::move (reason);
        return false;
    }

    // The chunks inside span, in order; false when one claims more bytes than are left.
    bool listChunks (Span span, std::vector<std::pair<std::string_view, Span>>& chunks);
    bool readInfo (Span span, SoundFont& font);
    bool readSampleData (Span span, SoundFont& font);
    bool readPresetData (Span span, SoundFont& font);

    // The records of a presetData sub-chunk: its span checked to hold whole records and at
    // least the terminal one.
    bool recordTable (const std::vector<std::pair<std::string_view, Span>>& chunks, std::string_view name,
                      size_t recordSize, Span& table);
    // Each bag's first generator and first modulator, in file order.
    struct Bags
    {
        std::vector<uint16_t> firstGenerators, firstModulators;
    };
    bool readBags (Span table, size_t generatorCount, Bags& bags);
    bool readGenerators (Span table, std::vector<GeneratorRecord>& generators);
    void readModulators (Span table, std::vector<ModulatorRecord>& modulators);
    // Splits the bags first..last (exclusive) into a global zone and zones ending with the
    // terminal generator; false when that generator names an index of count or more.
    bool readZones (const Bags& bags, const std::vector<GeneratorRecord>& generators,
                    const std::vector<ModulatorRecord>& modulators, size_t first, size_t last, uint16_t terminal, size_t count,
                    const std::string& owner, std::optional<Zone>& global, std::vector<Zone>& zones);
    bool readSamples (Span table, SoundFont& font);

    const std::vector<uint8_t>& bytes;
    Span sampleBytes;   // the "smpl" chunk
    std::string& error;
};

bool Reader::listChunks (Span span, std::vector<std::pair<std::string_view, Span>>& chunks)
{
    size_t at = span.offset;
    const size_t end = span.offset + span.size;
    while (end - at >= 8)
    {
        const size_t size = u32 (at + 4);
        if (size > end - at - 8)
            return fail ("the chunk \"" + std::string (id (at)) + "\" runs past the end of the data that holds it");
        chunks.push_back ({ id (at), { at + 8, size } });
        at += 8 + size;
        // An odd-sized chunk is followed by a pad byte, except from writers that leave it
        // out (SF3 fonts do): the next chunk starts right after the data if an identifier is there.
        if (size % 2 != 0 && at < end && ! (end - at >= 4 && looksLikeIdentifier (at)))
            ++at;
    }
    return true;
}

std::optional<SoundFont> Reader::read()
{
    if (bytes.size() < 12 || id (0) != "RIFF" || id (8) != "sfbk")
    {
        fail ("not a sound font (no RIFF \"sfbk\" header)");
        return std::nullopt;
    }
    const size_t riffSize = u32 (4);
    if (riffSize < 4 || riffSize > bytes.size() - 8)
    {
        fail ("the file is shorter than its header says: it has been cut off");
        return std::nullopt;
    }
    std::vector<std::pair<std::string_view, Span>> lists;
    if (! listChunks ({ 12, riffSize - 4 }, lists))
        return std::nullopt;

    // The sample data is read first: the sample headers are checked against it.
    std::optional<Span> info, sampleData, presetData;
    for (const auto& [name, span] : lists)
    {
        if (name != "LIST" || span.size < 4)
            continue;
        const std::string_view form = id (span.offset);
        const Span body { span.offset + 4, span.size - 4 };
        if (form == "INFO")
            info = body;
        else if (form == "sdta")
            sampleData = body;
        else if (form == "pdta")
            presetData = body;
    }
    if (! presetData)
        fail ("the font has no preset data (\"pdta\" list)");
    else if (! sampleData)
        fail ("the font has no sample data (\"sdta\" list)");
    else if (SoundFont font; (! info || readInfo (*info, font)) && readSampleData (*sampleData, font)
                             && readPresetData (*presetData, font))
        return font;
    return std::nullopt;
}

bool Reader::readInfo (Span span, SoundFont& font)
{
    std::vector<std::pair<std::string_view, Span>> chunks;
    if (! listChunks (span, chunks))
        return false;
    if (const Span* name = find (chunks, "INAM"))
        font.name = text (name->offset, name->size);
    return true;
}

bool Reader::readSampleData (Span span, SoundFont& font)
{
    std::vector<std::pair<std::string_view, Span>> chunks;
    if (! listChunks (span, chunks))
        return false;
    if (const Span* samples = find (chunks, "smpl"))
    {
        sampleBytes = *samples;
        font.sampleData.resize (samples->size / 2);
        for (size_t i = 0; i < font.sampleData.size(); ++i)
            font.sampleData[i] = static_cast<int16_t> (u16 (samples->offset + 2 * i));
    }
    return true;
}

bool Reader::recordTable (const std::vector<std::pair<std::string_view, Span>>& chunks, std::string_view name,
                          size_t recordSize, Span& table)
{
    const Span* span = find (chunks, name);
    if (span == nullptr)
        return fail ("the preset data has no \"" + std::string (name) + "\" chunk");
    if (span->size % recordSize != 0 || span->size == 0)
        return fail ("the \"" + std::string (name) + "\" chunk does not hold whole records with a terminal one");
    table = *span;
    return true;
}

bool Reader::readBags (Span table, size_t generatorCount, Bags& bags)
{
    for (size_t at = table.offset; at < table.offset + table.size; at += bagBytes)
    {
        const uint16_t first = u16 (at);
        if ((! bags.firstGenerators.empty() && first < bags.firstGenerators.back()) || first > generatorCount)
            return fail ("a zone's generator index is out of order or past the generator list");
        bags.firstGenerators.push_back (first);
        bags.firstModulators.push_back (u16 (at + 2));
    }
    return true;
}

bool Reader::readGenerators (Span table, std::vector<GeneratorRecord>& generators)
{
    for (size_t at = table.offset; at < table.offset + table.size; at += generatorBytes)
        generators.push_back ({ u16 (at), u16 (at + 2) });
    return true;
}

void Reader::readModulators (Span table, std::vector<ModulatorRecord>& modulators)
{
    for (size_t at = table.offset; at < table.offset + table.size; at += modulatorBytes)
        modulators.push_back ({ u16 (at), u16 (at + 2), static_cast<int16_t> (u16 (at + 4)), u16 (at + 6), u16 (at + 8) });
}

bool Reader::readZones (const Bags& bags, const std::vector<GeneratorRecord>& generators,
                        const std::vector<ModulatorRecord>& modulators, size_t first, size_t last, uint16_t terminal, size_t count,
                        const std::string& owner, std::optional<Zone>& global, std::vector<Zone>& zones)
{
    for (size_t bag = first; bag < last; ++bag)
    {
        Zone zone;
        // Indices out of order or past the list give the zone no modulators.
        const size_t firstModulator = bags.firstModulators[bag], endModulator = bags.firstModulators[bag + 1];
        if (firstModulator < endModulator && endModulator <= modulators.size())
            zone.modulators.assign (modulators.begin() + static_cast<std::ptrdiff_t> (firstModulator),
                                    modulators.begin() + static_cast<std::ptrdiff_t> (endModulator));
        bool terminated = false;
        for (size_t g = bags.firstGenerators[bag]; g < bags.firstGenerators[bag + 1] && ! terminated; ++g)
        {
            zone.generators.push_back (generators[g]);
            terminated = generators[g].oper == terminal;
        }
        if (terminated && zone.generators.back().amount >= count)
            return fail ("\"" + owner + "\" names " + (terminal == instrument ? "an instrument" : "a sample")
                         + " that the font does not have");
        if (terminated)
            zones.push_back (std::move (zone));
        else if (bag == first)
            global = std::move (zone);
        // A later zone without its terminal generator is meaningless and left out.
    }
    return true;
}

bool Reader::readSamples (Span table, SoundFont& font)
{
    const size_t count = table.size / sampleHeaderBytes - 1;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t at = table.offset + i * sampleHeaderBytes;
        Sample s;
        s.name = text (at, nameBytes);
        s.start = u32 (at + 20);
        s.end = u32 (at + 24);
        s.loopStart = u32 (at + 28);
        s.loopEnd = u32 (at + 32);
        s.sampleRate = u32 (at + 36);
        s.originalPitch = bytes[at + 40];
        s.pitchCorrection = static_cast<int8_t> (bytes[at + 41]);
        s.sampleLink = u16 (at + 42);
        s.sampleType = u16 (at + 44);
        const bool rom = (s.sampleType & romSample) != 0;
        const bool compressed = (s.sampleType & compressedSample) != 0;
        if (! rom && compressed && font.compressedData.empty())
            font.compressedData.assign (bytes.begin() + static_cast<std::ptrdiff_t> (sampleBytes.offset),
                                        bytes.begin() + static_cast<std::ptrdiff_t> (sampleBytes.offset + sampleBytes.size));
        if (! rom && (s.start > s.end || s.end > (compressed ? font.compressedData.size() : font.sampleData.size())))
            return fail ("sample \"" + s.name + "\" lies outside the sample data");
        if (! rom && s.sampleRate == 0)
            return fail ("sample \"" + s.name + "\" has no sample rate");
        if ((s.sampleType & (leftSample | rightSample | linkedSample)) != 0 && s.sampleLink >= count)
            return fail ("sample \"" + s.name + "\" is linked to a sample that the font does not have");
        font.samples.push_back (std::move (s));
    }
    return true;
}

bool Reader::readPresetData (Span span, SoundFont& font)
{
    std::vector<std::pair<std::string_view, Span>> chunks;
    if (! listChunks (span, chunks))
        return false;
    Span phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    if (! (recordTable (chunks, "phdr", presetHeaderBytes, phdr) && recordTable (chunks, "pbag", bagBytes, pbag)
           && recordTable (chunks, "pmod", modulatorBytes, pmod) && recordTable (chunks, "pgen", generatorBytes, pgen)
           && recordTable (chunks, "inst", instrumentHeaderBytes, inst) && recordTable (chunks, "ibag", bagBytes, ibag)
           && recordTable (chunks, "imod", modulatorBytes, imod) && recordTable (chunks, "igen", generatorBytes, igen)
           && recordTable (chunks, "shdr", sampleHeaderBytes, shdr)))
        return false;
    if (! readSamples (shdr, font))
        return false;

    std::vector<GeneratorRecord> presetGenerators, instrumentGenerators;
    Bags presetBags, instrumentBags;
    readGenerators (pgen, presetGenerators);
    readGenerators (igen, instrumentGenerators);
    std::vector<ModulatorRecord> presetModulators, instrumentModulators;
    readModulators (pmod, presetModulators);
    readModulators (imod, instrumentModulators);
    if (! (readBags (pbag, presetGenerators.size(), presetBags) && readBags (ibag, instrumentGenerators.size(), instrumentBags)))
        return false;

    // Each header's zones are the bags from its bag index up to the next header's; the
    // terminal header closes the last one.
    const size_t instrumentCount = inst.size / instrumentHeaderBytes - 1;
    for (size_t i = 0; i < instrumentCount; ++i)
    {
        const size_t at = inst.offset + i * instrumentHeaderBytes;
        Instrument instrument;
        instrument.name = text (at, nameBytes);
        const size_t bagIndexAt = at + nameBytes;
        const size_t first = u16 (bagIndexAt), last = u16 (bagIndexAt + instrumentHeaderBytes);
        if (first > last || last >= instrumentBags.firstGenerators.size())
            return fail ("instrument \"" + instrument.name + "\" has zones out of order or past the zone list");
        if (! readZones (instrumentBags, instrumentGenerators, instrumentModulators, first, last, sampleID, font.samples.size(),
                         instrument.name, instrument.global, instrument.zones))
            return false;
        font.instruments.push_back (std::move (instrument));
    }

    const size_t presetCount = phdr.size / presetHeaderBytes - 1;
    if (presetCount == 0)
        return fail ("the font has no presets");
    for (size_t i = 0; i < presetCount; ++i)
    {
        const size_t at = phdr.offset + i * presetHeaderBytes;
        Preset preset;
        preset.name = text (at, nameBytes);
        preset.program = u16 (at + nameBytes);
        preset.bank = u16 (at + nameBytes + 2);
        const size_t bagIndexAt = at + nameBytes + 4;
        const size_t first = u16 (bagIndexAt), last = u16 (bagIndexAt + presetHeaderBytes);
        if (first > last || last >= presetBags.firstGenerators.size())
            return fail ("preset \"" + preset.name + "\" has zones out of order or past the zone list");
        if (! readZones (presetBags, presetGenerators, presetModulators, first, last, instrument, font.instruments.size(),
                         preset.name, preset.global, preset.zones))
            return false;
        font.presets.push_back (std::move (preset));
    }
    return true;
}
} // namespace

std::optional<SoundFont> readSoundFont (const std::vector<uint8_t>& bytes, std::string& error)
{
    return Reader (bytes, error).read();
}

std::optional<SoundFont> readSoundFontFile (const std::string& path, std::string& error)
{
    NOpenFailure failure;
    const NFile file = openFileUtf8 (path, failure);
    if (file == nullptr)
    {
        error = "cannot open the file: " + failure.reason();
        return std::nullopt;
    }
    std::vector<uint8_t> bytes (fileLength (file.get()));
    if (std::fread (bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    {
        error = "cannot read the file";
        return std::nullopt;
    }
    return readSoundFont (bytes, error);
}
bool decodeSamples (SoundFont& font, const std::vector<uint16_t>& indices, std::string& error)
{
    for (const uint16_t index : indices)
    {
        if (index >= font.samples.size())
            continue;
        Sample& s = font.samples[index];
        if ((s.sampleType & compressedSample) == 0 || (s.sampleType & romSample) != 0)
            continue;
        auto decoded = s.start < s.end ? importer::decodeMono16 (font.compressedData.data() + s.start, s.end - s.start) : std::nullopt;
        if (! decoded || font.sampleData.size() + decoded->frames.size() > UINT32_MAX)
        {
            error = "sample \"" + s.name + "\" cannot be decoded";
            return false;
        }
        // Its frames go after the font's data, so it reads on as an uncompressed sample does;
        // its loop was counted from its own start.
        const auto start = static_cast<uint32_t> (font.sampleData.size());
        font.sampleData.insert (font.sampleData.end(), decoded->frames.begin(), decoded->frames.end());
        s.start = start;
        s.end = static_cast<uint32_t> (font.sampleData.size());
        s.loopStart = static_cast<uint32_t> (std::min<uint64_t> (uint64_t { start } + s.loopStart, s.end));
        s.loopEnd = static_cast<uint32_t> (std::min<uint64_t> (uint64_t { start } + s.loopEnd, s.end));
        s.gainDecibels = decoded->gainDecibels;
        s.sampleType &= static_cast<uint16_t> (~compressedSample);
    }
    return true;
}
} // namespace sf2
