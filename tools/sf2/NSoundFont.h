#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A sound font ("sfbk" RIFF file) as read: the headers, bags and generators of its preset
// and instrument levels and its sample headers, checked so that every index in it points
// inside its list and every sample lies inside the sample data.

namespace sf2
{
// Generator numbers of the file format that the importer reads or names.
enum Generator : uint16_t
{
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    initialFilterFc = 8,
    initialFilterQ = 9,
    endAddrsCoarseOffset = 12,
    pan = 17,
    delayVolEnv = 33,
    attackVolEnv = 34,
    holdVolEnv = 35,
    decayVolEnv = 36,
    sustainVolEnv = 37,
    releaseVolEnv = 38,
    keynumToVolEnvHold = 39,
    keynumToVolEnvDecay = 40,
    instrument = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    scaleTuning = 56,
    exclusiveClass = 57,
    overridingRootKey = 58,
    generatorCount = 61   // numbers from here on are not defined and are skipped
};

struct GeneratorRecord
{
    uint16_t oper = 0;
    uint16_t amount = 0;   // signed, unsigned or a low/high byte range, by generator

    int16_t value() const { return static_cast<int16_t> (amount); }
    int rangeLow() const { return amount & 0xFF; }
    int rangeHigh() const { return amount >> 8; }
};

struct ModulatorRecord
{
    uint16_t source = 0;        // the controller, its direction, polarity and curve
    uint16_t destination = 0;   // a generator number
    int16_t amount = 0;
    uint16_t amountSource = 0;
    uint16_t transform = 0;
};

// A preset or instrument zone: the generators and modulators of one bag, in file order.
struct Zone
{
    std::vector<GeneratorRecord> generators;
    std::vector<ModulatorRecord> modulators;
};

struct Preset
{
    std::string name;
    int program = 0;
    int bank = 0;
    std::optional<Zone> global;
    std::vector<Zone> zones;   // each ends with an instrument generator
};

struct Instrument
{
    std::string name;
    std::optional<Zone> global;
    std::vector<Zone> zones;   // each ends with a sampleID generator
};

enum SampleType : uint16_t
{
    monoSample = 1,
    rightSample = 2,
    leftSample = 4,
    linkedSample = 8,
    compressedSample = 0x10,   // Ogg Vorbis (SF3) until decodeSamples: start and end count bytes of
                               // compressedData, the loop frames from the sample's start
    romSample = 0x8000
};

struct Sample
{
    std::string name;
    uint32_t start = 0;        // first data point
    uint32_t end = 0;          // first data point after the sample; start < end <= data size
    uint32_t loopStart = 0;    // first data point of the loop
    uint32_t loopEnd = 0;      // first data point after the loop
    uint32_t sampleRate = 0;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0;   // cents
    uint16_t sampleLink = 0;      // index of the other sample of a stereo pair; checked in range
    uint16_t sampleType = monoSample;
    float gainDecibels = 0.0f;    // a decoded sample louder than full scale was scaled down by this

    uint32_t frames() const { return end - start; }
};

struct SoundFont
{
    std::string name;   // the font's own name, empty when it gives none
    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    std::vector<int16_t> sampleData;
    std::vector<uint8_t> compressedData;   // the sample data as bytes, kept when some samples are Ogg Vorbis
};

// Any thread; allocates. Reads a whole font from its bytes. Without a value, error says
// in one sentence why the bytes are refused (damaged or not a sound font).
std::optional<SoundFont> readSoundFont (const std::vector<uint8_t>& bytes, std::string& error);

// Any thread; blocks on I/O; allocates. Reads the font file at path (UTF-8).
std::optional<SoundFont> readSoundFontFile (const std::string& path, std::string& error);
// Any thread; allocates. Decodes the Ogg Vorbis samples among indices (others are left as
// they are) into 16-bit frames after sampleData, where uncompressed samples lie; false, with
// error naming the sample, when one cannot be decoded.
bool decodeSamples (SoundFont& font, const std::vector<uint16_t>& indices, std::string& error);
} // namespace sf2
