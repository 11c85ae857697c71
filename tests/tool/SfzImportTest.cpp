#include "RiffBuilder.h"
#include "SfzLibrary.h"

#include "instrument/NDefaultLayout.h"
#include "instrument/NGroup.h"
#include "instrument/NZone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace sfztest;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
class SfzImport : public testing::Test, protected Library
{
protected:
    void SetUp() override { ASSERT_TRUE (sound ("a.wav", tone (4000))); }

    // Imports text as Main.sfz; the import must write an instrument that reads back.
    importer::ImportResult importText (const std::string& sfz)
    {
        text (sfz);
        auto result = import();
        EXPECT_TRUE (result.written) << result.error;
        EXPECT_TRUE (read);
        return result;
    }

    const NGroup& group (int g) const { return *instrument.groupAt (g); }
    const NZoneSettings& zone (int g, int z) const { return instrument.groupAt (g)->zoneAt (z)->settings; }
};
} // namespace

TEST_F (SfzImport, TheInstrumentCarriesTheDefaultPlayerLayoutSoItsPanelShowsControls)
{
    importText ("<region> sample=a.wav\n");
    EXPECT_EQ (instrument.layoutXml, defaultLayoutXml);
}

TEST_F (SfzImport, RegionsInheritAndOverrideInOurUnits)
{
    ASSERT_TRUE (sound ("Sub Dir/Soft Hit.wav", tone (8000)));
    const auto result = importText ("<control> default_path=sub dir\\\n"
                                    "<global> volume=-6 ampeg_release=0.5 amp_veltrack=50\n"
                                    "<group> lokey=c3 hikey=b3 pitch_keycenter=c#3 tune=-10 ampeg_attack=0.02\n"
                                    "<region> sample=SOFT HIT.WAV lovel=1 hivel=63 pan=-50 transpose=2 offset=100 end=5999\n"
                                    "<region> sample=soft hit.wav lovel=64 volume=3 ampeg_sustain=50 ampeg_decay=1 pitch_keytrack=0\n"
                                    "<group> key=72 amp_veltrack=0\n"
                                    "<region> sample=Soft Hit.wav\n");
    ASSERT_EQ (instrument.groupCount(), 1);
    ASSERT_EQ (group (0).zoneCount(), 3);
    EXPECT_EQ (group (0).name, "Regions");
    EXPECT_TRUE (instrument.isGroupActive (&group (0)));
    const auto& soft = zone (0, 0);
    EXPECT_EQ (std::tuple (soft.keyLow, soft.keyHigh, soft.rootKey, soft.velocityLow, soft.velocityHigh), std::tuple (48, 59, 49, 1, 63));
    EXPECT_FLOAT_EQ (soft.fineTune, 190.0f);
    // Equal power at pan -50: the sides are cos and sin of an eighth turn; the model keeps the
    // louder side at the zone's gain.
    EXPECT_NEAR (soft.zoneVolume, -6.0f + 20.0f * std::log10 (std::cos (std::numbers::pi_v<float> / 8.0f)), 1e-4f);
    EXPECT_NEAR (soft.zonePan, std::tan (std::numbers::pi_v<float> / 8.0f) - 1.0f, 1e-5f);
    EXPECT_EQ (std::tuple (soft.sampleStart, soft.sampleEnd, soft.loopMode), std::tuple (100u, 5999u, NLoopMode::noLoop));
    // The engine's attack rises steeply first: a time constant longer than SFZ's time (the
    // level over time: SfzCurves).
    EXPECT_GT (soft.attackTime, 20.0f);
    EXPECT_LT (soft.attackTime, 1.5f * 20.0f);
    // Shorter than SFZ's release time: the engine's curve falls slowly first, then steeply
    // (the level over time: SfzCurves).
    EXPECT_GT (soft.releaseTime, 0.3f * 500.0f);
    EXPECT_LT (soft.releaseTime, 0.5f * 500.0f);
    EXPECT_FLOAT_EQ (soft.sustainLevel, 0.0f);
    EXPECT_EQ (std::tuple (soft.fixedPitch, soft.ignoreVelocity), std::tuple (0, 0));

    const auto& loud = zone (0, 1);
    EXPECT_EQ (std::tuple (loud.velocityLow, loud.velocityHigh, loud.sampleEnd, loud.fixedPitch), std::tuple (64, 127, 7999u, 1));
    EXPECT_NEAR (loud.zoneVolume, 3.0f - 3.0103f, 1e-3f);   // centred: 3 dB down on each side
    EXPECT_FLOAT_EQ (loud.zonePan, 0.0f);
    EXPECT_NEAR (loud.sustainLevel, -6.02f, 0.01f);
    EXPECT_GT (loud.decayTime, 0.0f);

    const auto& single = zone (0, 2);
    EXPECT_EQ (std::tuple (single.keyLow, single.keyHigh, single.rootKey, single.ignoreVelocity), std::tuple (72, 72, 72, 1));
    EXPECT_FLOAT_EQ (single.fineTune, 0.0f);
    // amp_veltrack 50 of the first group: SFZ's gain 0.5 + 0.5 (velocity / 127)^2 falls to
    // -6 dB, nearest the straight curve over 7 dB.
    EXPECT_EQ (std::tuple (instrument.settings.velocityCurve, instrument.settings.velocityRangeLow), std::tuple (2, -7));
    EXPECT_THAT (result.notes, ElementsAre ("played differently: ampeg_release, as the engine's release: 20 dB down up to 1.34 times later, 40 dB down up to 1.34 times sooner than SFZ's (3 regions)"));
}

TEST_F (SfzImport, TheMostCommonVelocityTrackingSetsTheInstrumentsRangeAndOthersAreNoted)
{
    const auto result = importText ("<region> sample=a.wav amp_veltrack=25 <region> sample=a.wav amp_veltrack=-25\n"
                                    "<region> sample=a.wav amp_veltrack=100 <region> sample=a.wav amp_veltrack=0\n");
    EXPECT_EQ (std::tuple (instrument.settings.velocityCurve, instrument.settings.velocityRangeLow, instrument.settings.velocityRangeHigh),
               std::tuple (2, -3, 0));
    EXPECT_EQ (zone (0, 3).ignoreVelocity, 1);
    EXPECT_THAT (result.notes, ElementsAre ("played differently: amp_veltrack below 0, played as above 0 (1 region)",
                                            "played differently: amp_veltrack other than the instrument's 25 (played with it) (1 region)"));
}

TEST_F (SfzImport, KeysMoveByTheOffsetsOfTheControlHeader)
{
    importText ("<control> octave_offset=1 note_offset=-2\n<region> sample=a.wav lokey=c3 hikey=62 pitch_keycenter=c4 sw_last=c1 sw_default=c1");
    const auto& z = zone (0, 0);
    EXPECT_EQ (std::tuple (z.keyLow, z.keyHigh, z.rootKey, group (0).settings.selectNote), std::tuple (58, 72, 70, 34));
}

TEST_F (SfzImport, SelectionPropertiesMakeGroups)
{
    struct Case
    {
        std::string opcodes;
        int groups;         // with the group of the region that always sounds
        std::string name;   // of the first group
        int32_t selectMode, channel, note, controller, low, high, active, releaseTrigger;
    };
    const std::vector<Case> cases {
        { "", 1, "Regions", NSelectMode::always, 0, 0, 1, 0, 0, 1, 0 },
        { "sw_lokey=c1 sw_hikey=d1 sw_last=c#1 sw_default=c#1", 2, "Key switch c#1", NSelectMode::note, 0, 25, 1, 0, 0, 1, 0 },
        { "sw_last=26 sw_default=c#1", 2, "Key switch d1", NSelectMode::note, 0, 26, 1, 0, 0, 0, 0 },
        { "lochan=2 hichan=3 group_label=Bowed", 3, "Bowed (channel 2)", NSelectMode::channel, 1, 0, 1, 0, 0, 0, 0 },
        { "locc64=64 hicc64=127", 2, "Cc64 64-127", NSelectMode::controller, 0, 0, 64, 64, 127, 0, 0 },
        { "locc1=0 hicc1=127 locc11=0 hicc11=20", 2, "Cc11 0-20", NSelectMode::controller, 0, 0, 11, 0, 20, 0, 0 },
        { "trigger=release", 2, "Release", NSelectMode::always, 0, 0, 1, 0, 0, 1, 1 },
    };
    for (const auto& c : cases)
    {
        importText ("<region> sample=a.wav " + c.opcodes + "\n<region> sample=a.wav key=0");
        ASSERT_EQ (instrument.groupCount(), c.groups) << c.opcodes;
        const auto& s = group (0).settings;
        EXPECT_EQ (group (0).name, c.name) << c.opcodes;
        EXPECT_EQ (std::vector ({ s.selectMode, s.selectChannel, s.selectNote, s.selectController, s.selectValueLow,
                                  s.selectValueHigh, s.active, s.releaseTrigger }),
                   std::vector ({ c.selectMode, c.channel, c.note, c.controller, c.low, c.high, c.active, c.releaseTrigger }))
            << c.opcodes;
        if (c.selectMode == NSelectMode::channel)
            EXPECT_EQ (group (1).settings.selectChannel, c.channel + 1);
    }
}

TEST_F (SfzImport, KeySwitchedGroupsComeFirstAndTheDefaultSounds)
{
    importText ("<region> sample=a.wav lokey=40 hikey=50\n"
                "<global> sw_lokey=24 sw_hikey=26 sw_default=25\n"
                "<group> sw_last=24 group_label=Legato <region> sample=a.wav lokey=60 hikey=70\n"
                "<group> sw_last=25 group_label=Staccato <region> sample=a.wav lokey=60 hikey=70 pitch_keycenter=60\n");
    ASSERT_EQ (instrument.groupCount(), 3);
    EXPECT_EQ (group (0).name, "Legato (key switch c1)");
    EXPECT_EQ (group (1).name, "Staccato (key switch c#1)");
    EXPECT_EQ (group (2).name, "Regions");
    EXPECT_FALSE (instrument.isGroupActive (&group (0)));
    EXPECT_TRUE (instrument.isGroupActive (&group (1)));
    EXPECT_TRUE (instrument.isGroupActive (&group (2)));
}

TEST_F (SfzImport, ReleaseTriggersFadeOverTheTimeTheirDecayTakesToCrossTheVelocityRange)
{
    importText ("<group> trigger=release rt_decay=6 <region> sample=a.wav hivel=63 <region> sample=a.wav lovel=64\n");
    ASSERT_EQ (instrument.groupCount(), 1);
    EXPECT_EQ (group (0).settings.releaseTrigger, 1);
    EXPECT_FLOAT_EQ (group (0).settings.releaseTriggerDecay, 8000.0f);   // 48 dB at 6 dB a second
    EXPECT_EQ (zone (0, 0).velocityLow, 0);   // a faded release still finds the bottom layer
    EXPECT_EQ (zone (0, 1).velocityLow, 64);
}

TEST_F (SfzImport, RoundRobinsPlayTheirFirstPositionFirstAndLayersSplit)
{
    const auto result = importText ("<group> seq_length=3\n"
                                    "<region> sample=a.wav seq_position=2 tune=2\n"
                                    "<region> sample=a.wav seq_position=1 tune=1\n"
                                    "<region> sample=a.wav seq_position=3 tune=3\n"
                                    "<region> sample=a.wav seq_position=1 tune=11\n");   // a second layer over the same keys
    ASSERT_EQ (instrument.groupCount(), 2);
    EXPECT_EQ (group (0).name, "Round robin of 3, layer 1");
    EXPECT_EQ (group (0).settings.layerMode, NLayerMode::roundRobin);
    ASSERT_EQ (group (0).zoneCount(), 3);
    // The model's round robin takes zone 1 first, then 2, then 0.
    EXPECT_EQ (std::vector ({ zone (0, 0).fineTune, zone (0, 1).fineTune, zone (0, 2).fineTune }), std::vector ({ 3.0f, 1.0f, 2.0f }));
    ASSERT_EQ (group (1).zoneCount(), 1);
    EXPECT_EQ (zone (1, 0).fineTune, 11.0f);
    // Once for the library, though its round robin makes two groups.
    EXPECT_THAT (result.notes, ElementsAre ("played differently: seq_length, as a round robin whose turn is counted per group, not per key (4 regions)"));
}

TEST_F (SfzImport, RandomRangesRepeatZonesInProportion)
{
    const auto result = importText ("<group> hikey=90\n"
                                    "<region> sample=a.wav lorand=0 hirand=0.25 tune=1\n"
                                    "<region> sample=a.wav lorand=0.25 hirand=1 tune=2\n"
                                    "<group> lokey=100 hikey=101\n"
                                    "<region> sample=a.wav lorand=0 hirand=0.5\n");   // half silent: left out
    ASSERT_EQ (instrument.groupCount(), 1);
    EXPECT_EQ (group (0).name, "Random");
    EXPECT_EQ (group (0).settings.layerMode, NLayerMode::totalRandom);
    std::vector<float> tunes;
    for (int z = 0; z < group (0).zoneCount(); ++z)
        tunes.push_back (zone (0, z).fineTune);
    EXPECT_THAT (tunes, ElementsAre (1.0f, 2.0f, 2.0f, 2.0f));
    EXPECT_THAT (result.notes, Contains ("not imported: regions whose random ranges leave part of 0 to 1 silent (1 region)"));
}

TEST_F (SfzImport, ChokeGroupsBecomeExclusiveGroups)
{
    const auto result = importText ("<region> sample=a.wav key=40 group=5 off_by=5\n"       // stops itself: exact
                                    "<region> sample=a.wav key=42 group=1 off_by=2\n"       // open hat, stopped by the closed one
                                    "<region> sample=a.wav key=44 group=2\n"                // closed hat
                                    "<region> sample=a.wav key=46 group=3\n");              // stops nothing, stopped by nothing
    ASSERT_EQ (group (0).zoneCount(), 4);
    EXPECT_EQ (std::vector ({ zone (0, 0).exclusiveGroup, zone (0, 1).exclusiveGroup, zone (0, 2).exclusiveGroup, zone (0, 3).exclusiveGroup }),
               std::vector ({ 1, 2, 2, 0 }));
    EXPECT_THAT (result.notes, ElementsAre ("played differently: group/off_by, as an exclusive group whose regions stop each other and themselves "
                                            "(a region struck again cuts itself) (2 regions)",
                                            "played differently: off_mode=fast, as the engine's fade of about 1 ms where SFZ players take 6 ms (2 regions)"));
}

TEST_F (SfzImport, StereoSoundsKeepTheModelsBalanceAndSaySoWhenPanned)
{
    ASSERT_TRUE (sound ("stereo.wav", tone (8000), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2));
    const auto result = importText ("<region> sample=stereo.wav key=60 pan=-40\n<region> sample=stereo.wav key=61\n");
    EXPECT_EQ (std::tuple (zone (0, 0).zonePan, zone (0, 0).zoneVolume, zone (0, 1).zonePan, zone (0, 1).zoneVolume), std::tuple (-0.4f, 0.0f, 0.0f, 0.0f));
    EXPECT_THAT (result.notes, ElementsAre ("played differently: pan of a stereo sound, as the model's balance: one side at full gain, the other "
                                            "lowered in proportion (1 region)"));
}

TEST_F (SfzImport, ReleaseRegionsThatPlayAfterTheAttacksSoundHasEndedAreNoted)
{
    struct Case
    {
        std::string attack, release;
        bool noted;
    };
    const std::vector<Case> cases {
        { "loop_mode=no_loop", "", true },
        { "loop_mode=one_shot", "", true },
        { "loop_mode=loop_continuous", "", false },   // never ends while the key is held
        { "loop_mode=no_loop", "rt_dead=on", false },   // SFZ too plays it after the end
        { "loop_mode=no_loop key=61", "", false },   // no attack on its key
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attack + " " + c.release);
        const auto result = importText ("<region> sample=a.wav key=60 " + c.attack + "\n<region> sample=a.wav key=60 trigger=release " + c.release + "\n");
        EXPECT_EQ (std::count (result.notes.begin(), result.notes.end(),
                               "played differently: trigger=release, played also after the attack's sound has ended (SFZ's rt_dead=off plays nothing then) (1 region)"),
                   c.noted ? 1 : 0);
    }
}

TEST_F (SfzImport, LoopsFromOpcodesAndFromTheSample)
{
    // A WAV whose "smpl" chunk loops frames 1000 to 2999.
    riff::Bytes pcm (8000, 0);
    ASSERT_TRUE (riff::writeFile (path ("looped.wav"), riff::file ({ riff::format (1, 16), riff::sampler (60, { { 1000, 2999 } }), riff::data (pcm) })));
    const auto result = importText ("<region> sample=looped.wav\n"
                                    "<region> sample=looped.wav loop_mode=no_loop\n"
                                    "<region> sample=looped.wav loop_start=200 loop_end=399\n"
                                    "<region> sample=a.wav loop_mode=loop_continuous loopstart=10 loopend=20\n"
                                    "<region> sample=a.wav loop_mode=loop_sustain\n"
                                    "<region> sample=a.wav loop_mode=one_shot\n");
    const auto row = [&] (int z) { return std::tuple (zone (0, z).loopMode, zone (0, z).loopStart, zone (0, z).loopEnd); };
    EXPECT_EQ (row (0), std::tuple (NLoopMode::forwardLoop, 1000u, 3000u));
    EXPECT_EQ (row (1), std::tuple (NLoopMode::noLoop, 0u, 3999u));
    EXPECT_EQ (row (2), std::tuple (NLoopMode::forwardLoop, 200u, 400u));
    EXPECT_EQ (row (3), std::tuple (NLoopMode::forwardLoop, 10u, 21u));
    EXPECT_EQ (row (4), std::tuple (NLoopMode::forwardLoop, 0u, 3999u));
    EXPECT_EQ (std::get<0> (row (5)), NLoopMode::oneShot);
    EXPECT_THAT (result.notes, ElementsAre ("played differently: loop_mode=loop_sustain, played as a loop that goes on in the release (1 region)"));
}

TEST_F (SfzImport, ListsWhatItLeavesOutAndNamesTheRegionsItCannotPlay)
{
    text ("<region> sample=a.wav cutoff=500 fil_type=lpf_2p\n"
          "<region> sample=a.wav cutoff=800\n"
          "<region> sample=absent.wav\n"
          "<region> sample=a.wav sw_last=24 lochan=2 hichan=2\n"
          "<region> sample=a.wav trigger=first\n"
          "<region> sample=a.wav sw_up=30\n"
          "<region> sample=*sine\n"
          "<region> sample=a.wav lokey=-1\n"
          "<effect> type=reverb\n");
    const auto result = import();
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_EQ (result.notes, (std::vector<std::string> {
                                 "warning: Main.sfz:9: unknown header <effect>, skipped with its opcodes",
                                 "Main.sfz:3: missing sample absent.wav",
                                 "not imported: cutoff (2 regions)",
                                 "not imported: fil_type (1 region)",
                                 "not imported: regions of the generated sound *sine (1 region)",
                                 "not imported: regions played only under sw_up (1 region)",
                                 "not imported: regions played only under trigger=first (1 region)",
                                 "not imported: regions selected by more than one of key switch, channel and controller (1 region)",
                                 "not imported: regions whose lokey is no key from 0 to 127 (1 region)",
                             }));
    ASSERT_EQ (instrument.groupCount(), 1);
    EXPECT_EQ (group (0).zoneCount(), 2);
}

TEST_F (SfzImport, RefusesLibrariesWithNothingToPlayOrBadSyntax)
{
    text ("<region> sample=absent.wav");
    auto result = import();
    EXPECT_FALSE (result.written);
    EXPECT_EQ (result.error, "no region could be imported");
    EXPECT_THAT (result.notes, ElementsAre ("Main.sfz:1: missing sample absent.wav"));

    text ("<region> sample=a.wav\n<region> lokey");
    result = import();
    EXPECT_FALSE (result.written);
    EXPECT_EQ (result.error, "Main.sfz:2:10: syntax error: 'lokey' is not followed by '='");
    EXPECT_FALSE (std::filesystem::exists (outPath));
}

TEST_F (SfzImport, SamplesOutsideTheLibraryFolderAreAllowedAndNoted)
{
    ASSERT_TRUE (writeSound (folder.file ("Shared.wav"), tone (100), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto result = importText ("<region> sample=../Shared.wav\n<region> sample=../shared.wav key=2");
    EXPECT_EQ (group (0).zoneCount(), 2);
    EXPECT_THAT (result.notes, ElementsAre ("Main.sfz:1: the sample ../Shared.wav lies outside the library's folder",
                                            "Main.sfz:2: the sample ../shared.wav lies outside the library's folder"));
}

// A file starting with a UTF-8 byte order mark was refused as a syntax error ("unexpected
// '\xEF'"); positions beyond what an integer holds (end=1e19) were converted unchecked and
// the release build made a one-frame loop.
TEST_F (SfzImport, AByteOrderMarkIsSkippedAndHugePositionsAreHeldToTheSample)
{
    importText ("\xEF\xBB\xBF<region> sample=a.wav end=1e19 loop_mode=loop_continuous loop_start=-1e30 loop_end=1e300\n"
                "<region> sample=a.wav offset=1e19 end=-1e19\n");
    ASSERT_EQ (group (0).zoneCount(), 2);
    const auto& whole = zone (0, 0);
    EXPECT_EQ (std::tuple (whole.sampleStart, whole.sampleEnd, whole.loopMode, whole.loopStart, whole.loopEnd),
               std::tuple (0u, 3999u, NLoopMode::forwardLoop, 0u, 3999u))
        << "the whole sample, looped whole";
    const auto& inverted = zone (0, 1);
    EXPECT_EQ (inverted.sampleEnd, 3999u) << "held to the last frame";
    EXPECT_LT (inverted.sampleStart, inverted.sampleEnd);
}
