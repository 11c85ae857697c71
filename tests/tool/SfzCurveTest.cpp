// The level over time, velocity and pan of imported SFZ libraries, rendered by the built
// programs, against the curves SFZ players follow: an envelope that multiplies the level by a
// fixed step each sample over its decay and release (sfizz falls 20 and 40 dB of a 0.6 s
// release in 148 and 300 ms), the gain 1 - t + t (velocity / 127)^2 of amp_veltrack t, and
// equal-power pan (cos and sin of a quarter turn across the pan range).
#include "SfzPlayback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>

using namespace sfztest;

namespace
{
// SFZ's release or decay falls this many decibels per second of a stage of one second.
constexpr double sfzDecibelsPerStageTime = 20.0 / (0.148 / 0.6);

// Each side of the tones below at full level: their -6 dB, 3 dB down on each side as SFZ
// players place a centred mono sound.
constexpr double fullDb = -6.02 - 3.01;

class SfzCurves : public testing::Test, protected Library
{
protected:
    void SetUp() override
    {
        // 441 Hz, amplitude 0.5 (-6 dB), looped whole; and one second of it without a loop.
        ASSERT_TRUE (sound ("Loop.wav", tone (44100, 100.0, 0.5)));
        ASSERT_TRUE (sound ("Once.wav", tone (44100, 100.0, 0.5)));
    }

    // The import's notes, as nsp-tool printed them.
    std::string importNotes()
    {
        std::filesystem::create_directories (outPath.parent_path());
        return rendertest::runProgram (NSP_TOOL_EXECUTABLE, { "import-sfz", path ("Main.sfz").string(), outPath.string() }, folder.file ("")).output;
    }
};

// SFZ's level in dB after the attack: full for the hold, then the fall to the sustain.
double sfzDecayDb (double t, double hold, double decay, double sustainDb)
{
    if (t < hold)
        return 0.0;
    return decay > 0.0 ? std::max (sustainDb, -sfzDecibelsPerStageTime * (t - hold) / decay) : sustainDb;
}
} // namespace

// Fell 20 and 40 dB at 492 and 584 ms where SFZ players fall them at 148 and 300 ms: the
// release time was copied onto the engine's, which reaches silence at its time. The engine's
// curve cannot fall as SFZ's does; the import puts its -20 dB point late and its -40 dB point
// early by the same factor, 1.34 at most (the import says so).
TEST_F (SfzCurves, ReleaseOfSixTenthsFallsTwentyAndFortyDecibelsNearSfzTimes)
{
    struct Case
    {
        int key;
        double release, sustain, decay;   // seconds, percent, seconds
    };
    // The last: a note-off 8 dB down a decay towards silence.
    const std::vector<Case> cases { { 60, 0.6, 100, 0.05 }, { 62, 0.2, 100, 0.05 }, { 64, 1.5, 100, 0.05 },
                                    { 65, 0.6, 50, 0.05 },  { 67, 0.6, 20, 0.05 },  { 69, 0.6, 0, 5.0 } };
    std::string sfz = "<global> sample=Loop.wav loop_mode=loop_continuous pitch_keycenter=69 pitch_keytrack=0\n";
    std::vector<Note> notes;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        sfz += "<region> key=" + std::to_string (cases[i].key) + " ampeg_release=" + std::to_string (cases[i].release)
               + " ampeg_sustain=" + std::to_string (cases[i].sustain) + " ampeg_decay=" + std::to_string (cases[i].decay) + "\n";
        notes.push_back ({ cases[i].key, 127, 3.0 * static_cast<double> (i), 3.0 * static_cast<double> (i) + 0.5 });
    }
    text (sfz);
    const auto out = importAndRender (*this, notes);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // The import's 1.34, or 1.98 after a decay towards silence, and the 1 ms steps of the
        // measurement.
        const double factor = cases[i].sustain >= 10 ? 1.36 : 2.01;
        SCOPED_TRACE ("release " + std::to_string (cases[i].release) + " sustain " + std::to_string (cases[i].sustain));
        const double sfz20 = 20.0 / sfzDecibelsPerStageTime * cases[i].release;
        const double sfz40 = 40.0 / sfzDecibelsPerStageTime * cases[i].release;
        const double ours20 = secondsToFall (out.left, notes[i].off, 20.0);
        const double ours40 = secondsToFall (out.left, notes[i].off, 40.0);
        EXPECT_GE (ours20, sfz20 / factor);
        EXPECT_LE (ours20, sfz20 * factor);
        EXPECT_GE (ours40, sfz40 / factor);
        EXPECT_LE (ours40, sfz40 * factor);
    }
    EXPECT_THAT (importNotes(), testing::HasSubstr ("played differently: ampeg_release, as the engine's release: 20 dB down up to 1.34 times "
                                                    "later, 40 dB down up to 1.34 times sooner than SFZ's (5 regions)"));
    EXPECT_THAT (importNotes(), testing::HasSubstr ("played differently: ampeg_release after a decay towards silence, as the engine's release: 20 "
                                                    "and 40 dB down within 1.98 times SFZ's time after note-offs down to 10 dB below full (1 region)"));
}

// A held note was 10 dB down 300 ms in where SFZ players still hold it: ampeg_hold was
// dropped. The engine has no hold; its decay keeps within the bound the import reports.
TEST_F (SfzCurves, HoldAndDecayKeepWithinTheBoundTheImportReports)
{
    struct Case
    {
        int key;
        double hold, decay, sustainPercent;
        double bound;   // dB, as reported; 2 where the import lists no difference
    };
    const std::vector<Case> cases { { 60, 0.1, 1.0, 0, 7 }, { 62, 0.0, 0.5, 25, 2 }, { 64, 0.0, 1.0, 50, 2 }, { 65, 0.5, 1.0, 50, 3 },
                                    { 67, 0.0, 0.0, 50, 2 } };
    std::string sfz = "<global> sample=Loop.wav loop_mode=loop_continuous pitch_keycenter=69 pitch_keytrack=0\n";
    std::vector<Note> notes;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        sfz += "<region> key=" + std::to_string (cases[i].key) + " ampeg_hold=" + std::to_string (cases[i].hold) + " ampeg_decay="
               + std::to_string (cases[i].decay) + " ampeg_sustain=" + std::to_string (cases[i].sustainPercent) + "\n";
        notes.push_back ({ cases[i].key, 127, 2.0 * static_cast<double> (i), 2.0 * static_cast<double> (i) + 1.5 });
    }
    text (sfz);
    const auto out = importAndRender (*this, notes);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE ("key " + std::to_string (cases[i].key));
        const double sustainDb = cases[i].sustainPercent > 0 ? 20.0 * std::log10 (cases[i].sustainPercent / 100.0) : -200.0;
        for (double t = 0.0; t < 1.4; t += 0.01)
        {
            const double wanted = std::max (-60.0, sfzDecayDb (t, cases[i].hold, cases[i].decay, sustainDb));
            const double ours = std::max (-60.0, levelDb (out.left, notes[i].on + t) - fullDb);
            EXPECT_NEAR (ours, wanted, cases[i].bound + 0.5) << "at " << t << " s";   // and the window's blur
        }
    }
    const std::string notesText = importNotes();
    EXPECT_THAT (notesText, testing::HasSubstr ("played differently: ampeg_hold and ampeg_decay, as the engine's decay, within 7 dB of SFZ's level (1 region)"));
    EXPECT_THAT (notesText, testing::Not (testing::HasSubstr ("within 2 dB")));
    EXPECT_THAT (notesText, testing::HasSubstr ("within 3 dB of SFZ's level (1 region)"));
}

// Drum toms hold longer than their sample: the hold was dropped and the decay made a click of
// them. A hold longer than the sound plays it whole at full level.
TEST_F (SfzCurves, AHoldLongerThanTheSamplePlaysItWhole)
{
    text ("<region> sample=Once.wav key=60 pitch_keycenter=69 pitch_keytrack=0 ampeg_hold=6 ampeg_decay=0.001 ampeg_sustain=0\n");
    const auto out = importAndRender (*this, { { 60, 127, 0.0, 1.5 } });
    for (const double t : { 0.01, 0.3, 0.6, 0.95 })
        EXPECT_NEAR (levelDb (out.left, t), fullDb, 0.1) << "at " << t << " s";
    EXPECT_LT (levelDb (out.left, 1.01), -100.0);   // and ends with the sound
}

// The engine's attack curve rises steeply first: it keeps within 1.6 dB of SFZ's straight
// line, rising above it early and reaching full level after it, and the import lists no
// difference.
TEST_F (SfzCurves, AttackKeepsWithinTwoDecibelsOfSfzsStraightLine)
{
    text ("<region> sample=Loop.wav key=60 pitch_keycenter=69 pitch_keytrack=0 ampeg_attack=0.2\n");
    const auto out = importAndRender (*this, { { 60, 127, 0.0, 0.6 } });
    double above = 0.0, below = 0.0;
    for (double t = 0.01; t < 0.5; t += 0.005)
    {
        const double wanted = std::min (0.0, 20.0 * std::log10 ((t + 0.0023) / 0.2));   // at the window's middle
        const double ours = levelDb (out.left, t) - fullDb;
        above = std::max (above, ours - wanted);
        below = std::max (below, wanted - ours);
    }
    EXPECT_LT (above, 1.6 + 0.1);   // and the window's blur
    EXPECT_LT (below, 1.6 + 0.1);
    EXPECT_GT (above, 1.0);   // the curves differ, within the bound
    EXPECT_GT (below, 1.0);
    EXPECT_THAT (importNotes(), testing::Not (testing::HasSubstr ("ampeg_attack")));
}

// amp_veltrack=50 played velocity 30 12.4 dB down where SFZ players floor at -5.5 dB: the
// tracking scaled a 48 dB range. The instrument's curve now keeps within a decibel of SFZ's.
TEST_F (SfzCurves, VelocityThirtyAtHalfTrackingIsNearFiveAndAHalfDecibelsDown)
{
    for (const double tracking : { 50.0, 25.0, 75.0 })
    {
        SCOPED_TRACE ("amp_veltrack " + std::to_string (tracking));
        text ("<region> sample=Loop.wav key=60 pitch_keycenter=69 pitch_keytrack=0 amp_veltrack=" + std::to_string (tracking) + "\n");
        const std::vector<int> velocities { 127, 100, 64, 30, 10, 1 };
        std::vector<Note> notes;
        for (size_t i = 0; i < velocities.size(); ++i)
            notes.push_back ({ 60, velocities[i], 0.5 * static_cast<double> (i), 0.5 * static_cast<double> (i) + 0.25 });
        const auto out = importAndRender (*this, notes);
        for (size_t i = 0; i < velocities.size(); ++i)
        {
            const double x = velocities[i] / 127.0;
            const double wanted = 20.0 * std::log10 (1.0 - tracking / 100.0 + tracking / 100.0 * x * x);
            EXPECT_NEAR (levelDb (out.left, notes[i].on + 0.1) - fullDb, wanted, 1.0) << "velocity " << velocities[i];
        }
    }
}

// Pan -30 gave 3.10 dB between the sides where SFZ players give 4.25, and a centred mono
// sound played at full level on both sides where they play it 3 dB down on each.
TEST_F (SfzCurves, MonoSoundsPanWithEqualPower)
{
    const std::vector<std::pair<int, double>> pans { { 60, 0.0 }, { 62, -30.0 }, { 64, 60.0 }, { 65, -100.0 } };
    std::string sfz = "<global> sample=Loop.wav loop_mode=loop_continuous pitch_keycenter=69 pitch_keytrack=0 amp_veltrack=0\n";
    std::vector<Note> notes;
    for (size_t i = 0; i < pans.size(); ++i)
    {
        sfz += "<region> key=" + std::to_string (pans[i].first) + " pan=" + std::to_string (pans[i].second) + "\n";
        notes.push_back ({ pans[i].first, 127, 0.5 * static_cast<double> (i), 0.5 * static_cast<double> (i) + 0.25 });
    }
    text (sfz);
    const auto out = importAndRender (*this, notes);
    for (size_t i = 0; i < pans.size(); ++i)
    {
        SCOPED_TRACE ("pan " + std::to_string (pans[i].second));
        const double angle = (pans[i].second / 100.0 + 1.0) * std::numbers::pi / 4.0;
        const double t = notes[i].on + 0.1;
        EXPECT_NEAR (levelDb (out.left, t) + 6.02, 20.0 * std::log10 (std::cos (angle) + 1e-12), 0.05);
        if (pans[i].second > -100.0)
            EXPECT_NEAR (levelDb (out.right, t) + 6.02, 20.0 * std::log10 (std::sin (angle)), 0.05);
        else
            EXPECT_LT (levelDb (out.right, t), -100.0);
    }
}
