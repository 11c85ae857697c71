// SFZ libraries imported by the built nsp-tool and rendered by the built nsp-render: the
// pitch and level the library describes at each key and velocity, and a library of several
// hundred regions in FLAC that converts and plays on every key.
#include "SfzPlayback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace sfztest;

namespace
{
constexpr double noteSeconds = 0.5;   // each note, then as long again of silence

class SfzRender : public testing::Test, protected Library
{
protected:
    // Imports Main.sfz with nsp-tool, then plays notes (key, velocity) one after the other
    // with nsp-render; returns the left channel.
    std::vector<float> importAndPlay (const std::vector<std::pair<int, int>>& notes, bool streaming = false)
    {
        std::vector<Note> timed;
        for (size_t i = 0; i < notes.size(); ++i)
            timed.push_back ({ notes[i].first, notes[i].second, 2.0 * noteSeconds * static_cast<double> (i),
                               2.0 * noteSeconds * static_cast<double> (i) + noteSeconds });
        return importAndRender (*this, timed, streaming).left;
    }

    // Of note n: the frequency from its zero crossings and its RMS level in dB, over the
    // middle of the note (or, after, the middle of the silence that follows it).
    static std::pair<double, double> measure (const std::vector<float>& out, size_t n, bool after = false)
    {
        const double from = static_cast<double> (n) * 2.0 + (after ? 1.2 : 0.2);
        const size_t first = static_cast<size_t> (from * noteSeconds * renderRate);
        const size_t last = std::min (out.size(), static_cast<size_t> ((from + 0.7) * noteSeconds * renderRate));
        int crossings = 0;
        double power = 0.0;
        for (size_t i = first; i < last; ++i)
        {
            crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f) ? 1 : 0;
            power += double { out[i] } * out[i];
        }
        const double seconds = static_cast<double> (last - first) / renderRate;
        return { crossings / 2.0 / seconds, 10.0 * std::log10 (power / static_cast<double> (last - first) + 1e-30) };
    }
};
} // namespace

TEST_F (SfzRender, PlaysThePitchAndLevelTheLibraryDescribes)
{
    // 441 Hz: 100 frames a cycle, looped whole.
    ASSERT_TRUE (sound ("Tone.flac", tone (44100, 100.0, 0.5), SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    text ("<global> sample=tone.flac loop_mode=loop_continuous ampeg_release=0.01\n"
          "<region> lokey=60 hikey=72 pitch_keycenter=a4\n"
          "<region> lokey=48 hikey=59 pitch_keycenter=55 transpose=-12 tune=50\n"
          "<region> lokey=73 hikey=84 pitch_keycenter=73 volume=-6\n"
          "<region> key=40 pitch_keytrack=0 amp_veltrack=0\n");
    const std::vector<std::pair<int, int>> notes { { 69, 127 }, { 60, 127 }, { 72, 127 }, { 55, 127 },
                                                   { 73, 127 }, { 69, 64 }, { 40, 127 }, { 40, 30 }, { 30, 127 } };
    const auto out = importAndPlay (notes);
    ASSERT_GT (out.size(), static_cast<size_t> (notes.size() * 2 * noteSeconds * renderRate * 0.9));
    const auto [a4, loud] = measure (out, 0);
    EXPECT_NEAR (a4, 441.0, 2.0);
    EXPECT_NEAR (measure (out, 1).first, 441.0 * std::pow (2.0, -9.0 / 12.0), 2.0);
    EXPECT_NEAR (measure (out, 2).first, 441.0 * std::pow (2.0, 3.0 / 12.0), 2.0);
    EXPECT_NEAR (measure (out, 3).first, 441.0 / 2.0 * std::pow (2.0, 50.0 / 1200.0), 2.0);   // transpose and tune
    EXPECT_NEAR (measure (out, 4).first, 441.0, 2.0);
    EXPECT_NEAR (measure (out, 4).second - loud, -6.0, 0.3);                                   // volume
    EXPECT_NEAR (measure (out, 5).second - loud, -11.8, 0.5);                                  // velocity 64 of full tracking
    EXPECT_NEAR (measure (out, 6).first, 441.0, 2.0);                                          // fixed pitch
    EXPECT_NEAR (measure (out, 7).second - measure (out, 6).second, 0.0, 0.1);                 // no velocity tracking
    EXPECT_LT (measure (out, 8).second, -100.0);                                               // no region there
}

TEST_F (SfzRender, ALibraryOfSeveralHundredRegionsConvertsAndPlays)
{
    // 88 keys, four velocity layers, two round robins: 704 regions over 22 FLAC samples.
    std::string sfz = "<control> default_path=Samples/\n<global> loop_mode=no_loop ampeg_release=0.05\n";
    for (int s = 0; s < 22; ++s)
    {
        const int root = 21 + 4 * s + 1;
        ASSERT_TRUE (sound ("Samples/Note " + std::to_string (root) + ".flac", tone (44100, 44100.0 / (440.0 * std::pow (2.0, (root - 69) / 12.0)), 0.4),
                            SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
        for (int layer = 0; layer < 4; ++layer)
        {
            sfz += "<group> seq_length=2 lokey=" + std::to_string (root - 1) + " hikey=" + std::to_string (root + 2) + " pitch_keycenter="
                   + std::to_string (root) + " lovel=" + std::to_string (layer * 32 + 1) + " hivel=" + std::to_string (layer * 32 + 32)
                   + " volume=" + std::to_string (-6 * (3 - layer)) + "\n";
            for (int key = root - 1; key <= root + 2; ++key)
                for (int seq = 1; seq <= 2; ++seq)
                    sfz += "<region> sample=Note " + std::to_string (root) + ".flac lokey=" + std::to_string (key) + " hikey="
                           + std::to_string (key) + " seq_position=" + std::to_string (seq) + "\n";
        }
    }
    text (sfz);
    std::vector<std::pair<int, int>> notes;
    for (int key = 21; key <= 108; key += 7)
        notes.push_back ({ key, 20 + key % 100 });
    const auto out = importAndPlay (notes, true);
    for (size_t n = 0; n < notes.size(); ++n)
    {
        const double wanted = 440.0 * std::pow (2.0, (notes[n].first - 69) / 12.0);
        const auto [frequency, level] = measure (out, n);
        EXPECT_NEAR (frequency, wanted, std::max (3.0, wanted * 0.01)) << "key " << notes[n].first;   // a crossing more or less
        EXPECT_GT (level, -63.0) << "key " << notes[n].first;   // 3 dB down each side: centred mono
    }
    std::vector<std::string> converted;
    for (const auto& entry : std::filesystem::directory_iterator (outPath.parent_path() / "Main Samples"))
        converted.push_back (entry.path().filename().string());
    EXPECT_EQ (converted.size(), 22u);
}

TEST_F (SfzRender, KeySwitchesRoundRobinsAndReleaseTriggersPlayAsTheLibrarySays)
{
    ASSERT_TRUE (sound ("Tone.wav", tone (44100, 100.0, 0.5)));   // 441 Hz at key 69
    text ("<global> sample=Tone.wav loop_mode=loop_continuous ampeg_release=0.01 pitch_keycenter=69\n"
          "<master> sw_lokey=24 sw_hikey=25 sw_default=24\n"
          "<group> sw_last=24 <region> key=69 pitch_keycenter=69\n"
          "<group> sw_last=25 <region> key=69 pitch_keycenter=69 transpose=12\n"
          "<master>\n"
          "<group> seq_length=2 lokey=71 hikey=71\n"
          "<region> seq_position=1 transpose=-2\n<region> seq_position=2 transpose=10\n"
          "<group> trigger=release key=74 pitch_keycenter=69 <region> transpose=-5 loop_mode=one_shot\n");
    const std::vector<std::pair<int, int>> notes { { 69, 100 }, { 25, 100 }, { 69, 100 }, { 24, 100 }, { 69, 100 },
                                                   { 71, 100 }, { 71, 100 }, { 71, 100 }, { 74, 100 } };
    const auto out = importAndPlay (notes);
    const auto pitch = [&] (size_t n, bool after = false) { return measure (out, n, after).first; };
    EXPECT_NEAR (pitch (0), 441.0, 2.0);   // the default key switch
    EXPECT_LT (measure (out, 1).second, -100.0);   // a key switch plays nothing
    EXPECT_NEAR (pitch (2), 882.0, 3.0);
    EXPECT_NEAR (pitch (4), 441.0, 2.0);
    EXPECT_NEAR (pitch (5), 441.0, 2.0);   // round robin: first position, second, first again
    EXPECT_NEAR (pitch (6), 882.0, 3.0);
    EXPECT_NEAR (pitch (7), 441.0, 2.0);
    EXPECT_LT (measure (out, 8).second, -100.0);   // the release sample waits for note-off
    EXPECT_NEAR (pitch (8, true), 441.0, 2.0);
}
