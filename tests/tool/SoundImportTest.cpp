#include "SfzLibrary.h"

#include "instrument/NGroup.h"
#include "instrument/NWaveFile.h"
#include "instrument/NZone.h"
#include "tools/import/NSoundImport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace sfztest;
using testing::HasSubstr;

namespace
{
void appendBE (std::string& bytes, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back (static_cast<char> (value >> (8 * i)));
}

std::string aiffChunk (const char* id, const std::string& body)
{
    std::string chunk (id, 4);
    appendBE (chunk, body.size(), 4);
    return chunk + body + (body.size() % 2 != 0 ? std::string (1, '\0') : "");
}

// A 16-bit mono AIFF file at 44100 Hz whose instrument has the given base note and a sustain
// loop of the given play mode (0 none, 1 forward) from marker 1 at loopStart to marker 2 at
// loopEnd; the markers come after the instrument, as some writers put them.
std::string aiffBytes (const std::vector<int16_t>& frames, int baseNote, int playMode, uint32_t loopStart, uint32_t loopEnd)
{
    std::string common;
    appendBE (common, 1, 2);
    appendBE (common, frames.size(), 4);
    appendBE (common, 16, 2);
    appendBE (common, 0x400E, 2);   // 44100 as an 80-bit extended float
    appendBE (common, 0xAC44000000000000, 8);
    std::string sound;
    appendBE (sound, 0, 8);         // offset and block size
    for (const int16_t frame : frames)
        appendBE (sound, static_cast<uint16_t> (frame), 2);
    std::string instrument;
    for (const int byte : { baseNote, 0, 0, 127, 1, 127 })   // detune, key and velocity ranges
        appendBE (instrument, static_cast<uint64_t> (byte), 1);
    appendBE (instrument, 0, 2);    // gain
    for (const int field : { playMode, 1, 2, 0, 0, 0 })      // sustain loop, then no release loop
        appendBE (instrument, static_cast<uint64_t> (field), 2);
    std::string markers;
    appendBE (markers, 2, 2);
    for (const auto& [id, position] : { std::pair (1u, loopStart), std::pair (2u, loopEnd) })
    {
        appendBE (markers, id, 2);
        appendBE (markers, position, 4);
        markers += std::string ("\x03go") + char ('0' + id);   // a name of three letters: even with its count
    }
    const std::string form = "AIFF" + aiffChunk ("COMM", common) + aiffChunk ("INST", instrument) + aiffChunk ("MARK", markers)
                             + aiffChunk ("SSND", sound);
    std::string file = "FORM";
    appendBE (file, form.size(), 4);
    return file + form;
}
} // namespace

TEST (SoundImport, ConvertsWhatThePlayerCannotReadToTheSamePcm)
{
    struct Case
    {
        const char* file;
        int format;
        bool converted;
        int bits;          // of the file the instrument references
        int twinFormat;    // a WAV of the same samples the converted file must equal
    };
    const std::vector<Case> cases {
        { "plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, 16, 0 },
        { "wide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, false, 32, 0 },
        { "sixteen.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true, 16, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true, 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
        { "apple.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, 16, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, true, 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
        { "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
    };
    TempFolder folder;
    const auto samples = tone (3000, 37.3, 0.7);
    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeSound (folder.file (c.file), samples, c.format, 1)) << c.file;
        importer::StagedFiles files;
        importer::SoundImporter importer (folder.file ("Out.nse"), files);
        std::string why;
        const auto sound = importer.import (folder.file (c.file), why);
        ASSERT_TRUE (sound) << c.file << ": " << why;
        ASSERT_TRUE (files.commit (why)) << why;
        EXPECT_EQ (sound->converted, c.converted) << c.file;
        EXPECT_EQ (std::tuple (sound->info.frames, sound->info.channels, sound->info.sampleRate), std::tuple (3000, 1, 44100)) << c.file;
        EXPECT_EQ (sound->gainDecibels, 0.0f) << c.file;
        const auto referenced = folder.file ("") / sound->reference;
        SF_INFO info {};
        SNDFILE* file = sf_open (referenced.c_str(), SFM_READ, &info);
        ASSERT_NE (file, nullptr) << sound->reference;
        sf_close (file);
        EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV) << c.file;
        const int sub = info.format & SF_FORMAT_SUBMASK;
        EXPECT_EQ (sub == SF_FORMAT_PCM_16 ? 16 : sub == SF_FORMAT_PCM_24 ? 24 : sub == SF_FORMAT_PCM_32 ? 32 : 0, c.bits) << c.file;
        if (! c.converted)
        {
            EXPECT_EQ (sound->reference, c.file);
            continue;
        }
        EXPECT_THAT (sound->reference, testing::StartsWith ("Out Samples/"));
        const auto twin = folder.file (std::string ("twin-") + c.file + ".wav");
        ASSERT_TRUE (writeSound (twin, samples, c.twinFormat, 1));
        const auto got = readSamples<int> (referenced), wanted = readSamples<int> (twin);
        ASSERT_EQ (got.size(), wanted.size()) << c.file;
        // Integers are copied exactly; floats may round the other way in the last 24-bit step.
        const int tolerance = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 256 : 0;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_LE (std::abs (int64_t { got[i] } - wanted[i]), tolerance) << c.file << " sample " << i;
    }
}

TEST (SoundImport, FloatsLouderThanFullScaleAreScaledDownAndTheGainKept)
{
    TempFolder folder;
    auto samples = tone (2000, 50.0, 2.0);   // peaks at twice full scale
    samples.push_back (-2.0f);
    ASSERT_TRUE (writeSound (folder.file ("hot.wav"), samples, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    importer::StagedFiles files;
    importer::SoundImporter importer (folder.file ("Out.nse"), files);
    std::string why;
    const auto sound = importer.import (folder.file ("hot.wav"), why);
    ASSERT_TRUE (sound) << why;
    ASSERT_TRUE (files.commit (why)) << why;
    EXPECT_NEAR (sound->gainDecibels, 6.0206f, 1e-3f);
    const auto converted = readSamples<float> (folder.file ("") / sound->reference);
    ASSERT_EQ (converted.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR (converted[i], samples[i] / 2.0f, 1e-6f) << i;   // not clipped: the shape kept whole
}

TEST (SoundImport, RefusesWhatItCannotPlay)
{
    TempFolder folder;
    ASSERT_TRUE (writeSound (folder.file ("surround.wav"), std::vector<float> (300), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3));
    std::ofstream (folder.file ("text.flac")) << "not a sound";
    importer::StagedFiles files;
    importer::SoundImporter importer (folder.file ("Out.nse"), files);
    std::string why;
    EXPECT_FALSE (importer.import (folder.file ("surround.wav"), why));
    EXPECT_EQ (why, "the sound surround.wav has 3 channels; the player plays one or two");
    EXPECT_FALSE (importer.import (folder.file ("text.flac"), why));
    EXPECT_THAT (why, HasSubstr ("cannot read the sound text.flac"));
}

TEST (SoundImport, SfzRegionsPlayConvertedSamplesWithTheirGainAndLoop)
{
    Library library;
    ASSERT_TRUE (library.sound ("Loud.flac", tone (4000, 100.0, 0.5), SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE (library.sound ("hot.wav", tone (4000, 100.0, 4.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE (library.sound ("twin.ogg", tone (4000, 100.0, 0.5), SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    library.text ("<region> sample=loud.FLAC volume=-3 loop_mode=loop_continuous loop_start=100 loop_end=299 key=60\n"
                  "<region> sample=hot.wav volume=-3 key=61\n<region> sample=twin.ogg key=62\n");
    const auto result = library.import();
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_TRUE (library.read);
    const NGroup& g = *library.instrument.groupAt (0);
    ASSERT_EQ (g.zoneCount(), 3);
    const auto& flac = g.zoneAt (0)->settings;
    EXPECT_EQ (std::tuple (flac.loopMode, flac.loopStart, flac.loopEnd), std::tuple (NLoopMode::forwardLoop, 100u, 300u));
    constexpr float centredMono = -3.0103f;   // SFZ's equal-power pan: 3 dB down on each side
    EXPECT_NEAR (flac.zoneVolume, -3.0f + centredMono, 1e-4f);
    EXPECT_NEAR (g.zoneAt (1)->settings.zoneVolume, -3.0f + centredMono + 12.04f, 0.01f);
    EXPECT_TRUE (std::filesystem::exists (library.outPath.parent_path() / "Main Samples" / "Loud.wav"));
    EXPECT_TRUE (std::filesystem::exists (library.outPath.parent_path() / "Main Samples" / "twin.wav"));
}

TEST (SoundImport, KeepsTheLoopAndRootKeyOfConvertedFiles)
{
    TempFolder folder;
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const auto path = folder.file ("looped.wav");
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    ASSERT_NE (file, nullptr);
    SF_INSTRUMENT instrument {};
    instrument.basenote = 57;
    instrument.loop_count = 1;
    instrument.loops[0] = { SF_LOOP_FORWARD, 100, 300, 0 };
    ASSERT_EQ (sf_command (file, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument)), SF_TRUE);
    const auto samples = tone (1000);
    sf_writef_float (file, samples.data(), 1000);
    sf_close (file);

    importer::StagedFiles files;
    importer::SoundImporter importer (folder.file ("Out.nse"), files);
    std::string why;
    const auto sound = importer.import (path, why);
    ASSERT_TRUE (sound) << why;
    EXPECT_TRUE (sound->converted);
    EXPECT_EQ (sound->info.loop, std::pair (uint64_t { 100 }, uint64_t { 300 }));
    EXPECT_EQ (sound->info.rootKey, 57);
}

TEST (SoundImport, AiffSamplesKeepTheirPcmRootKeyAndSustainLoop)
{
    struct Case
    {
        const char* file;
        int playMode;
        uint32_t loopEnd;      // marker 2; the loop starts at 100
        bool looped;
    };
    const std::vector<Case> cases {
        { "forward.aiff", 1, 300, true },
        { "unlooped.aiff", 0, 300, false },
        { "overlong.aiff", 1, 5000, false },   // a marker beyond the last frame
    };
    std::vector<int16_t> frames (1000);
    for (size_t f = 0; f < frames.size(); ++f)
        frames[f] = static_cast<int16_t> (static_cast<int> (f * 97 % 65536) - 32768);
    Library library;
    std::string sfz;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        std::filesystem::create_directories (library.path (""));
        std::ofstream (library.path (cases[i].file), std::ios::binary) << aiffBytes (frames, 57, cases[i].playMode, 100, cases[i].loopEnd);
        sfz += "<region> sample=" + std::string (cases[i].file) + " key=" + std::to_string (60 + i) + "\n";
    }
    library.text (sfz);
    const auto result = library.import();
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_TRUE (library.read);
    const NGroup& g = *library.instrument.groupAt (0);
    ASSERT_EQ (g.zoneCount(), static_cast<int> (cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const auto& zone = g.zoneAt (static_cast<int> (i))->settings;
        EXPECT_EQ (std::tuple (zone.loopMode, zone.loopStart, zone.loopEnd),
                   c.looped ? std::tuple (NLoopMode::forwardLoop, 100u, 300u) : std::tuple (NLoopMode::noLoop, 0u, 999u)) << c.file;

        const auto converted = library.outPath.parent_path() / "Main Samples" / std::filesystem::path (c.file).replace_extension (".wav");
        const auto pcm = readSamples<int> (converted);
        ASSERT_EQ (pcm.size(), frames.size()) << c.file;
        for (size_t f = 0; f < frames.size(); ++f)
            ASSERT_EQ (pcm[f], frames[f] * 65536) << c.file << " frame " << f;
        // As the player reads the copy: "smpl" names the loop's last frame.
        NWaveFile wave;
        ASSERT_TRUE (wave.open (converted.string(), nullptr, 0)) << c.file;
        EXPECT_TRUE (wave.hasRootKey()) << c.file;
        EXPECT_EQ (wave.soundRootKey(), 57) << c.file;
        EXPECT_EQ (wave.hasLoop(), c.looped) << c.file;
        if (c.looped)
            EXPECT_EQ (std::pair (wave.soundLoopStart(), wave.soundLoopEnd()), std::pair (uint64_t { 100 }, uint64_t { 299 })) << c.file;
        wave.close();
    }
}

TEST (SoundImport, ASampleLoopThatRunsBackAndForthPlaysForwardAndTheImportSaysSo)
{
    Library library;
    // Float WAV files, so their loops are read through libsndfile.
    const auto write = [&library] (const std::string& name, int mode) {
        std::filesystem::create_directories (library.path (""));
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open (library.path (name).c_str(), SFM_WRITE, &info);
        if (file == nullptr)
            return false;
        SF_INSTRUMENT instrument {};
        instrument.loop_count = 1;
        instrument.loops[0] = { mode, 100, 300, 0 };
        const bool set = sf_command (file, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE;
        const auto samples = tone (1000);
        sf_writef_float (file, samples.data(), 1000);
        sf_close (file);
        return set;
    };
    ASSERT_TRUE (write ("forward.wav", SF_LOOP_FORWARD));
    ASSERT_TRUE (write ("alternating.wav", SF_LOOP_ALTERNATING));
    ASSERT_TRUE (write ("backward.wav", SF_LOOP_BACKWARD));
    library.text ("<region> sample=forward.wav key=60\n<region> sample=alternating.wav key=61\n<region> sample=backward.wav key=62\n");
    const auto result = library.import();
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_TRUE (library.read);
    const NGroup& g = *library.instrument.groupAt (0);
    ASSERT_EQ (g.zoneCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& zone = g.zoneAt (i)->settings;
        EXPECT_EQ (std::tuple (zone.loopMode, zone.loopStart, zone.loopEnd), std::tuple (NLoopMode::forwardLoop, 100u, 300u)) << i;
    }
    EXPECT_THAT (result.notes,
                 testing::ElementsAre ("played differently: a sample's own loop that runs backward or back and forth, played forward (2 regions)"));
}
