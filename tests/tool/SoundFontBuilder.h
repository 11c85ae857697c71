#pragma once

// Builds sound font files byte by byte from a small description, well-formed or damaged
// on purpose, for the importer's tests and the reader fuzzer's seeds.

#include "RiffBuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sf2test
{
struct Gen
{
    uint16_t oper;
    uint16_t amount;
};

inline Gen gen (uint16_t oper, int value)
{
    return { oper, static_cast<uint16_t> (static_cast<int16_t> (value)) };
}

inline Gen range (uint16_t oper, int low, int high)
{
    return { oper, static_cast<uint16_t> (low | high << 8) };
}

using Zone = std::vector<Gen>;   // a zone's generators in file order, its terminal one included

struct Preset
{
    std::string name;
    int program = 0;
    int bank = 0;
    std::vector<Zone> zones;
    std::optional<uint16_t> bagIndex;   // written instead of the bag index counted
};

struct Instrument
{
    std::string name;
    std::vector<Zone> zones;
};

struct Sample
{
    std::string name;
    std::vector<int16_t> data;
    uint32_t loopStart = 0;   // relative to the sample's first point
    uint32_t loopEnd = 0;
    uint32_t rate = 44100;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0;
    uint16_t link = 0;
    uint16_t type = 1;
    std::optional<uint32_t> end;   // written instead of the end counted (absolute)
    std::vector<uint8_t> compressed;   // an Ogg Vorbis stream written instead of data (SF3): its
                                       // start and end in bytes, its loop from its first frame
};

struct Font
{
    std::string name = "Test Font";
    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    int modulators = 0;                       // preset modulator records of zeros before the terminal one,
                                              // all of the first preset's first zone
    std::vector<std::array<uint16_t, 5>> presetModulators;   // its modulators after those: source,
                                                             // destination, amount, amount source, transform
    std::vector<std::string> leftOutChunks;   // preset data chunks not written
    bool oddSampleData = false;               // one byte more sample data, and no pad byte after it
                                              // nor after its list (as SF3 writers leave them)
};

inline riff::Bytes name20 (const std::string& name)
{
    riff::Bytes bytes (name.begin(), name.end());
    bytes.resize (20, 0);
    return bytes;
}

inline void append (riff::Bytes& to, const riff::Bytes& bytes)
{
    to.insert (to.end(), bytes.begin(), bytes.end());
}

// A list of chunks, each padded to an even size unless it says otherwise; the list is padded
// only if they all are.
inline riff::Chunk list (const std::string& form, const std::vector<riff::Chunk>& chunks)
{
    riff::Bytes body;
    riff::appendId (body, form);
    bool padded = true;
    for (const auto& chunk : chunks)
    {
        riff::appendId (body, chunk.id);
        riff::appendLE (body, chunk.declaredSize.value_or (static_cast<uint32_t> (chunk.body.size())), 4);
        append (body, chunk.body);
        if (chunk.body.size() % 2 != 0 && chunk.padded)
            body.push_back (0);
        padded = padded && chunk.padded;
    }
    return { "LIST", body, {}, padded };
}

// The bag and generator records of a list of zones per header, the first zone owning
// firstZoneModulators modulator records; returns each header's first bag index.
inline std::vector<uint16_t> zoneRecords (const std::vector<std::vector<Zone>>& owners, riff::Bytes& bags, riff::Bytes& gens,
                                          int firstZoneModulators)
{
    std::vector<uint16_t> firstBags;
    size_t bagCount = 0, genCount = 0;
    for (const auto& zones : owners)
    {
        firstBags.push_back (static_cast<uint16_t> (bagCount));
        for (const auto& zone : zones)
        {
            riff::appendLE (bags, genCount, 2);
            riff::appendLE (bags, bagCount == 0 ? 0 : static_cast<uint64_t> (firstZoneModulators), 2);
            ++bagCount;
            for (const auto& g : zone)
            {
                riff::appendLE (gens, g.oper, 2);
                riff::appendLE (gens, g.amount, 2);
                ++genCount;
            }
        }
    }
    firstBags.push_back (static_cast<uint16_t> (bagCount));
    riff::appendLE (bags, genCount, 2);   // the terminal bag
    riff::appendLE (bags, static_cast<uint64_t> (firstZoneModulators), 2);
    riff::appendLE (gens, 0, 4);          // the terminal generator
    return firstBags;
}

inline riff::Bytes build (const Font& font)
{
    // Samples, each followed by 46 zero points as the format asks.
    riff::Bytes data, headers;
    for (const auto& s : font.samples)
    {
        append (headers, name20 (s.name));
        std::array<uint32_t, 4> positions {};   // start, end, loop start, loop end
        if (s.compressed.empty())
        {
            const auto at = static_cast<uint32_t> (data.size() / 2);
            for (const int16_t v : s.data)
                riff::appendLE (data, static_cast<uint16_t> (v), 2);
            positions = { at, s.end.value_or (static_cast<uint32_t> (data.size() / 2)), at + s.loopStart, at + s.loopEnd };
        }
        else
        {
            const auto first = static_cast<uint32_t> (data.size());
            append (data, s.compressed);
            positions = { first, static_cast<uint32_t> (data.size()), s.loopStart, s.loopEnd };
            data.resize (data.size() + data.size() % 2, 0);
        }
        data.resize (data.size() + 46 * 2, 0);
        for (const uint32_t v : positions)
            riff::appendLE (headers, v, 4);
        riff::appendLE (headers, s.rate, 4);
        headers.push_back (s.originalPitch);
        headers.push_back (static_cast<uint8_t> (s.pitchCorrection));
        riff::appendLE (headers, s.link, 2);
        riff::appendLE (headers, s.type, 2);
    }
    if (font.oddSampleData)
        data.push_back (0);
    append (headers, name20 ("EOS"));
    headers.resize (headers.size() + 26, 0);

    riff::Bytes pbag, pgen, ibag, igen, phdr, inst;
    std::vector<std::vector<Zone>> presetZones, instrumentZones;
    for (const auto& p : font.presets)
        presetZones.push_back (p.zones);
    for (const auto& i : font.instruments)
        instrumentZones.push_back (i.zones);
    const auto presetBags = zoneRecords (presetZones, pbag, pgen, font.modulators + static_cast<int> (font.presetModulators.size()));
    const auto instrumentBags = zoneRecords (instrumentZones, ibag, igen, 0);
    for (size_t i = 0; i <= font.presets.size(); ++i)
    {
        const bool terminal = i == font.presets.size();
        append (phdr, name20 (terminal ? "EOP" : font.presets[i].name));
        riff::appendLE (phdr, terminal ? 0u : static_cast<uint64_t> (font.presets[i].program), 2);
        riff::appendLE (phdr, terminal ? 0u : static_cast<uint64_t> (font.presets[i].bank), 2);
        riff::appendLE (phdr, terminal ? presetBags[i] : font.presets[i].bagIndex.value_or (presetBags[i]), 2);
        phdr.insert (phdr.end(), 12, uint8_t { 0 });   // library, genre, morphology
    }
    for (size_t i = 0; i <= font.instruments.size(); ++i)
    {
        append (inst, name20 (i == font.instruments.size() ? "EOI" : font.instruments[i].name));
        riff::appendLE (inst, instrumentBags[i], 2);
    }
    riff::Bytes pmod (static_cast<size_t> (font.modulators) * 10, 0), imod (10, 0);
    for (const auto& record : font.presetModulators)
        for (const uint16_t field : record)
            riff::appendLE (pmod, field, 2);
    pmod.resize (pmod.size() + 10, 0);   // the terminal record

    std::vector<riff::Chunk> presetData;
    for (auto& [id, body] : std::vector<std::pair<std::string, riff::Bytes>> {
             { "phdr", phdr }, { "pbag", pbag }, { "pmod", pmod }, { "pgen", pgen }, { "inst", inst },
             { "ibag", ibag }, { "imod", imod }, { "igen", igen }, { "shdr", headers } })
        if (std::find (font.leftOutChunks.begin(), font.leftOutChunks.end(), id) == font.leftOutChunks.end())
            presetData.push_back ({ id, body, {}, true });

    riff::Bytes fontName (font.name.begin(), font.name.end());
    fontName.push_back (0);
    riff::Bytes version;
    riff::appendLE (version, 2, 2);
    riff::appendLE (version, 1, 2);
    return riff::file ({ list ("INFO", { { "ifil", version, {}, true }, { "INAM", fontName, {}, true } }),
                         list ("sdta", { { "smpl", data, {}, ! font.oddSampleData } }),
                         list ("pdta", presetData) },
                       std::nullopt, "RIFF", "sfbk");
}
} // namespace sf2test
