// Presets of Debian's General MIDI fonts imported by the built nsp-tool and rendered by the
// built nsp-render, beside the same notes played by FluidSynth itself (reverb and chorus
// off, its default fourth-order interpolation): the level over time, the release, the sides
// and the balance between presets must agree within the tolerances below. Nothing of the
// peer's output is kept.
#include "RenderToolFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr double rate = 44100.0;
constexpr double heldSeconds = 1.0;    // from note-on to note-off
constexpr double slotSeconds = 3.5;    // from one note-on to the next
constexpr double windowSeconds = 0.01;   // each level is of the window of this length ending at its time
constexpr double hopSeconds = 0.001;     // from one level to the next
constexpr double onsetSeconds = 0.5;   // the stretch whose level is compared window by window
constexpr int ticksPerSecond = 960;    // 480 ticks a quarter at 120 bpm

// The targets: no window of a note's first half second more than 15 dB quieter than its
// preset's usual offset from FluidSynth's level, the release's fall by 40 dB in 0.75 to 1.33
// times FluidSynth's, the balance between presets within 3 dB of FluidSynth's, and the sides
// of each note within 1.5 dB of FluidSynth's.
constexpr double quieterAtMost = 15.0;
constexpr double releaseRatioLow = 0.75, releaseRatioHigh = 1.33;
constexpr double presetBalanceWithin = 3.0;
constexpr double sidesWithin = 1.5;
// The balance target within a preset too: each note's offset within 3 dB of its preset's
// usual one (a kit's drums are what other fonts' presets are to each other).
constexpr double noteBalanceWithin = 3.0;

struct Note
{
    int key;
    int velocity;
};

struct PresetCase
{
    std::string name;
    int bank;
    int program;
    std::vector<Note> notes;
};

struct FontCase
{
    std::string name;
    std::string path;
    std::vector<PresetCase> presets;
};

// Levels in dB every hopSeconds, of the window of windowSeconds ending there, of the two
// channels' summed power, and of each.
struct Levels
{
    std::vector<double> both, left, right;
};

double decibels (double power)
{
    return 10.0 * std::log10 (std::max (power, 1e-20));
}

Levels levelsOf (const rendertest::Wave& wave)
{
    // Sums of the power up to each frame, per channel.
    std::vector<double> left (wave.frames() + 1), right (wave.frames() + 1);
    for (size_t i = 0; i < wave.frames(); ++i)
    {
        left[i + 1] = left[i] + double { wave.samples[0][i] } * wave.samples[0][i];
        right[i + 1] = right[i] + double { wave.samples[1][i] } * wave.samples[1][i];
    }
    Levels levels;
    const auto window = static_cast<size_t> (windowSeconds * rate), hop = static_cast<size_t> (hopSeconds * rate);
    for (size_t end = window; end <= wave.frames(); end += hop)
    {
        const double l = left[end] - left[end - window], r = right[end] - right[end - window];
        levels.left.push_back (decibels (l / window));
        levels.right.push_back (decibels (r / window));
        levels.both.push_back (decibels ((l + r) / window));
    }
    return levels;
}

// The index of the level of the window ending at seconds.
size_t windowAt (double seconds)
{
    return static_cast<size_t> (std::max (0L, std::lround ((seconds - windowSeconds) / hopSeconds)));
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// Seconds from the note-off of the note in slot until its level lies 40 dB under its level
// at note-off; none when it was already that far under its peak, or never falls so far.
std::optional<double> releaseFall (const std::vector<double>& level, size_t slot)
{
    const size_t on = windowAt (slot * slotSeconds), off = windowAt (slot * slotSeconds + heldSeconds);
    const size_t end = std::min (level.size(), windowAt ((slot + 1) * slotSeconds));
    const double peak = *std::max_element (level.begin() + static_cast<long> (on), level.begin() + static_cast<long> (off));
    const double atOff = level[off];
    if (atOff < peak - 30.0)
        return std::nullopt;
    for (size_t w = off; w < end; ++w)
        if (level[w] < atOff - 40.0)
            return (w - off) * hopSeconds;
    return std::nullopt;
}

std::vector<uint8_t> channelMessage (uint8_t status, int channel, int a, int b)
{
    return { static_cast<uint8_t> (status | channel), static_cast<uint8_t> (a), static_cast<uint8_t> (b) };
}

// The notes of presets one after the other, from slot firstSlot on, each cut off as its slot
// ends; each preset on a channel of its own (drum kits on the tenth) selected by bank and
// program. The song lasts to the end of slot totalSlots - 1.
std::vector<uint8_t> song (const std::vector<PresetCase>& presets, size_t firstSlot, size_t totalSlots, bool withProgramChanges)
{
    NMidiTrack track;
    size_t slot = firstSlot;
    for (size_t p = 0; p < presets.size(); ++p)
    {
        const int channel = presets[p].bank == 128 ? 9 : static_cast<int> (p < 9 ? p : p + 1);   // at most 15 presets
        if (withProgramChanges)
        {
            track.push_back ({ 0, channelMessage (0xB0, channel, 0, presets[p].bank == 128 ? 0 : presets[p].bank) });
            track.push_back ({ 0, { static_cast<uint8_t> (0xC0 | channel), static_cast<uint8_t> (presets[p].program) } });
        }
        for (const Note& note : presets[p].notes)
        {
            const auto on = static_cast<uint32_t> (std::lround (slot * slotSeconds * ticksPerSecond));
            track.push_back ({ on, channelMessage (0x90, channel, note.key, note.velocity) });
            track.push_back ({ on + static_cast<uint32_t> (heldSeconds * ticksPerSecond), channelMessage (0x80, channel, note.key, 0) });
            ++slot;
            // All sound off as the slot ends: a long tail would sound in the next slot of the
            // peer's song, which plays every preset, and not in ours.
            track.push_back ({ static_cast<uint32_t> (std::lround (slot * slotSeconds * ticksPerSecond)) - 1, channelMessage (0xB0, channel, 120, 0) });
        }
    }
    const auto end = static_cast<uint32_t> (std::lround (totalSlots * slotSeconds * ticksPerSecond));
    track.push_back ({ end, channelMessage (0xB0, 15, 7, 100) });   // keeps the last release in the song
    return midiFileBytes (0, 480, { track });
}

void PrintTo (const FontCase& font, std::ostream* out)
{
    *out << font.name;
}

class SoundFontFidelity : public testing::TestWithParam<FontCase>
{
protected:
    std::optional<rendertest::Wave> render (const std::vector<std::string>& command, const std::filesystem::path& wav)
    {
        const auto run = rendertest::runCommandLine (rendertest::commandLine (command[0], { command.begin() + 1, command.end() }) + " 2>&1");
        EXPECT_EQ (run.status, 0) << run.output;
        return rendertest::readWave (wav);
    }

    TempFolder folder;
};
} // namespace

TEST_P (SoundFontFidelity, PresetsSoundAsFluidSynthPlaysThem)
{
    const FontCase& font = GetParam();
    ASSERT_TRUE (std::filesystem::exists (font.path)) << font.path << " is installed by scripts/install-deps.sh";
    ASSERT_EQ (rendertest::runCommandLine ("command -v fluidsynth").status, 0) << "fluidsynth is installed by scripts/install-deps.sh";
    size_t slots = 0;
    for (const auto& preset : font.presets)
        slots += preset.notes.size();

    const auto peerSong = folder.file ("peer.mid"), peerWav = folder.file ("peer.wav");
    rendertest::writeBytes (peerSong, song (font.presets, 0, slots, true));
    const auto peer = render ({ "fluidsynth", "-ni", "-q", "-F", peerWav.string(), "-O", "float", "-T", "wav", "-r", "44100",
                                "-o", "synth.reverb.active=0", "-o", "synth.chorus.active=0", font.path, peerSong.string() },
                              peerWav);
    ASSERT_TRUE (peer && peer->channels == 2);
    const Levels theirs = levelsOf (*peer);

    std::map<std::string, double> presetOffsets;
    size_t firstSlot = 0;
    for (size_t p = 0; p < font.presets.size(); ++p)
    {
        const PresetCase& preset = font.presets[p];
        SCOPED_TRACE (preset.name);
        const auto instrument = folder.file (std::to_string (p) + ".nse"), ownSong = folder.file (std::to_string (p) + ".mid"),
                   ownWav = folder.file (std::to_string (p) + ".wav");
        const auto imported = rendertest::runProgram (NSP_TOOL_EXECUTABLE, { "import-sf2", font.path, "--preset",
                                                      std::to_string (preset.bank) + ":" + std::to_string (preset.program),
                                                      "--memory", instrument.string() }, folder.file (""));
        ASSERT_EQ (imported.status, 0) << imported.output;
        // Our notes at the same times as the peer's, the other presets' slots silent.
        rendertest::writeBytes (ownSong, song ({ preset }, firstSlot, slots, false));
        const auto own = render ({ NSP_RENDER_EXECUTABLE, instrument.string(), ownSong.string(), ownWav.string(), "--format", "float" }, ownWav);
        ASSERT_TRUE (own && own->channels == 2);
        const Levels ours = levelsOf (*own);

        std::vector<std::vector<double>> differences;
        for (size_t n = 0; n < preset.notes.size(); ++n)
        {
            const size_t slot = firstSlot + n;
            SCOPED_TRACE ("key " + std::to_string (preset.notes[n].key) + ", velocity " + std::to_string (preset.notes[n].velocity));
            const size_t on = windowAt (slot * slotSeconds), onsetEnd = windowAt (slot * slotSeconds + onsetSeconds);
            ASSERT_LE (windowAt ((slot + 1) * slotSeconds), std::min (ours.both.size(), theirs.both.size()));
            const double peak = *std::max_element (theirs.both.begin() + static_cast<long> (on), theirs.both.begin() + static_cast<long> (onsetEnd));
            std::vector<double> d;
            double theirLeft = 0, theirRight = 0, ourLeft = 0, ourRight = 0;
            for (size_t w = on; w < onsetEnd; ++w)
            {
                if (theirs.both[w] > peak - 30.0)   // where the peer sounds clearly, not in the last of a tail
                    d.push_back (ours.both[w] - theirs.both[w]);
                theirLeft += std::pow (10.0, theirs.left[w] / 10.0), theirRight += std::pow (10.0, theirs.right[w] / 10.0);
                ourLeft += std::pow (10.0, ours.left[w] / 10.0), ourRight += std::pow (10.0, ours.right[w] / 10.0);
            }
            differences.push_back (d);
            EXPECT_NEAR (decibels (ourLeft) - decibels (ourRight), decibels (theirLeft) - decibels (theirRight), sidesWithin)
                << "left against right";

            const auto theirFall = releaseFall (theirs.both, slot), ourFall = releaseFall (ours.both, slot);
            if (theirFall)
            {
                ASSERT_TRUE (ourFall) << "FluidSynth falls 40 dB in " << *theirFall << " s; ours does not";
                EXPECT_GE (*ourFall / *theirFall, releaseRatioLow) << *ourFall << " s against " << *theirFall << " s";
                EXPECT_LE (*ourFall / *theirFall, releaseRatioHigh) << *ourFall << " s against " << *theirFall << " s";
            }
        }
        std::vector<double> noteOffsets;
        for (const auto& d : differences)
            noteOffsets.push_back (median (d));
        const double offset = median (noteOffsets);
        presetOffsets[preset.name] = offset;
        for (size_t n = 0; n < differences.size(); ++n)
        {
            const auto quietest = std::min_element (differences[n].begin(), differences[n].end());
            ASSERT_NE (quietest, differences[n].end()) << "key " << preset.notes[n].key << ": FluidSynth plays nothing";
            EXPECT_GE (*quietest, offset - quieterAtMost)
                << "key " << preset.notes[n].key << " at " << (quietest - differences[n].begin()) * hopSeconds << " s: "
                << *quietest << " dB from FluidSynth's level, the preset's usual " << offset << " dB";
            EXPECT_NEAR (noteOffsets[n], offset, noteBalanceWithin) << "key " << preset.notes[n].key << " against the preset's usual";
        }
        firstSlot += preset.notes.size();
    }
    const auto [lowest, highest] = std::minmax_element (presetOffsets.begin(), presetOffsets.end(),
                                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_LE (highest->second - lowest->second, presetBalanceWithin)
        << lowest->first << " plays " << lowest->second << " dB, " << highest->first << " " << highest->second << " dB from FluidSynth's level";
}

// A few presets of each font, short notes, so that the suite stays quick on two cores.
INSTANTIATE_TEST_SUITE_P (
    Fonts, SoundFontFidelity,
    testing::Values (FontCase { "FluidR3", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                { { "Piano", 0, 0, { { 48, 127 }, { 60, 40 }, { 72, 90 } } },
                                  { "Strings", 0, 48, { { 60, 127 } } },
                                  { "Trumpet", 0, 56, { { 67, 110 } } },
                                  { "Electric piano", 0, 4, { { 64, 100 } } },
                                  { "Organ", 0, 16, { { 60, 100 } } },
                                  { "Nylon guitar", 0, 24, { { 52, 110 } } },
                                  { "Fingered bass", 0, 33, { { 40, 110 } } },
                                  { "Choir", 0, 52, { { 60, 100 } } },
                                  { "Flute", 0, 73, { { 72, 100 } } },
                                  { "Pad", 0, 88, { { 60, 100 } } },
                                  // Its hi-hats (10 dB of resonance above the sound) played 4 to 5 dB loud.
                                  { "Kit", 128, 0, { { 36, 127 }, { 45, 127 }, { 49, 110 }, { 50, 110 }, { 79, 127 }, { 42, 127 }, { 46, 127 } } } } },
                     FontCase { "MuseScoreLite", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
                                { { "Piano", 0, 0, { { 60, 127 } } },
                                  { "Flute", 0, 73, { { 72, 110 } } },
                                  { "Kit", 128, 0, { { 45, 127 }, { 46, 127 }, { 38, 127 }, { 44, 127 } } } } },
                     // TimGM6mb's hi-hats and cymbals are bright samples played up to nine semitones
                     // below their root: through the engine's default kernel, made for twice
                     // oversampled sound, they came out 5 to 8 dB quiet and the kit 5.9 dB below
                     // the other presets. Its crashes (keys 49 and 57) are still decaying when a
                     // second's note ends; their release was fitted for half-second notes and fell
                     // 40 dB in 0.71 of FluidSynth's time. (The splash, key 55, ends its second
                     // about 30 dB under its peak, where the release is not compared.)
                     FontCase { "TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                { { "Organ", 0, 16, { { 60, 127 } } },
                                  { "Kit", 128, 0, { { 38, 127 }, { 45, 127 }, { 55, 127 }, { 42, 127 }, { 49, 127 }, { 57, 127 } } },
                                  { "Piano", 0, 0, { { 60, 127 } } },
                                  { "Trumpet", 0, 56, { { 67, 110 } } },
                                  { "Fingered bass", 0, 33, { { 40, 110 } } },
                                  { "Flute", 0, 73, { { 72, 100 } } } } }),
    [] (const testing::TestParamInfo<FontCase>& info) { return info.param.name; });
