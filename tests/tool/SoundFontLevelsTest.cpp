// The level and pan of imported zones as SoundFont players give them: initialAttenuation at
// 0.4 of its value, mono zones panned with equal power, stereo pairs whole.
#include "SoundFontImportFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace sf2test;

// A centred mono zone played 1.0 on each side where SoundFont players play 0.707, and
// attenuation counted in full put presets up to 12 dB apart.
TEST_F (SoundFontImport, MonoZonesPanWithEqualPowerAndAttenuateByFourTenths)
{
    for (const int attenuation : { 0, 250 })
        for (const int pan : { -500, -250, -100, 0, 100, 250, 500 })
        {
            SCOPED_TRACE ("pan " + std::to_string (pan) + ", attenuation " + std::to_string (attenuation));
            ASSERT_TRUE (import (singleZoneFont ({ gen (sf2::pan, pan), gen (sf2::initialAttenuation, attenuation) })).written);
            const auto& z = zone (0, 0);
            // The engine's balance (Part of the zone): the louder side at the zone's gain,
            // the other lowered by |pan|.
            const double gain = std::pow (10.0, z.zoneVolume / 20.0);
            const double left = gain * (z.zonePan <= 0 ? 1.0 : 1.0 - z.zonePan);
            const double right = gain * (z.zonePan <= 0 ? 1.0 + z.zonePan : 1.0);
            const double turn = (pan + 500) / 1000.0 * std::numbers::pi / 2.0;
            const double attenuated = std::pow (10.0, -0.4 * attenuation / 200.0);
            EXPECT_NEAR (left, attenuated * std::cos (turn), 1e-5);
            EXPECT_NEAR (right, attenuated * std::sin (turn), 1e-5);
        }
}

// FluidSynth lowers a resonant filter's gain by half the resonance's height. With the cutoff
// at the top its peak lies above the sound and only that level is heard: FluidR3's and
// MuseScore's hi-hats (10 dB of resonance) played 4 to 5 dB loud without it. Below the top
// the resonance shapes the sound the engine does not filter, and is listed as not imported.
TEST_F (SoundFontImport, ResonanceAboveTheSoundLowersTheLevelByHalfItsHeight)
{
    struct Case
    {
        int resonanceCentibels, cutoffCents;
        float decibels;   // the zone's volume against a zone without resonance
        std::string note;
    };
    ASSERT_TRUE (import (singleZoneFont ({})).written);
    const float plain = zone (0, 0).zoneVolume;
    for (const Case& c : { Case { 100, 13500, -5.0f, "played differently: initialFilterQ, its resonance left out, the level it takes off (half its height) kept (1 zone)" },
                           Case { 960, 13500, -48.0f, "played differently: initialFilterQ, its resonance left out, the level it takes off (half its height) kept (1 zone)" },
                           Case { 100, 9000, 0.0f, "not imported: initialFilterQ (1 zone)" } })
    {
        SCOPED_TRACE (std::to_string (c.resonanceCentibels) + " cB at " + std::to_string (c.cutoffCents) + " cents");
        const auto result = import (singleZoneFont ({ gen (sf2::initialFilterQ, c.resonanceCentibels), gen (sf2::initialFilterFc, c.cutoffCents) }));
        ASSERT_TRUE (result.written) << result.error;
        EXPECT_NEAR (zone (0, 0).zoneVolume - plain, c.decibels, 1e-4);
        EXPECT_THAT (result.notes, testing::Contains (c.note));
    }
}

// FluidR3's cuica plays one mono sample twice, panned apart, both in one exclusive class:
// as two zones the second choked the first and the note sounded on the left only.
TEST_F (SoundFontImport, OneSamplePannedApartInAnExclusiveClassBecomesOneStereoZone)
{
    Font spec = singleZoneFont ({ gen (sf2::pan, 500), gen (sf2::exclusiveClass, 4) });
    spec.instruments[0].zones.push_back ({ gen (sf2::pan, -500), gen (sf2::exclusiveClass, 4), gen (sf2::sampleID, 0) });
    const auto result = import (spec);
    ASSERT_TRUE (result.written) << result.error;
    ASSERT_EQ (instrument.groupAt (0)->zoneCount(), 1);
    const NZone& both = *instrument.groupAt (0)->zoneAt (0);
    EXPECT_EQ (both.soundFile()->channelCount(), 2);
    EXPECT_EQ (both.settings.exclusiveGroup, 4);
    EXPECT_FLOAT_EQ (both.settings.zonePan, 0.0f);
    EXPECT_FLOAT_EQ (both.settings.zoneVolume, 0.0f);
    float left = 0, right = 0;
    both.readZoneFrame (10, left, right);
    EXPECT_FLOAT_EQ (left, right);
}

TEST_F (SoundFontImport, ZonesOfOneNoteInNoExclusiveClassStayApart)
{
    Font spec = singleZoneFont ({ gen (sf2::pan, 500) });
    spec.instruments[0].zones.push_back ({ gen (sf2::pan, -500), gen (sf2::sampleID, 0) });
    ASSERT_TRUE (import (spec).written);
    EXPECT_EQ (instrument.groupAt (0)->zoneCount(), 2);
}

// The engine stops a class's voices as each zone of it starts: zones of one note that
// cannot become one stereo zone (here samples of other rates) are said to play so.
TEST_F (SoundFontImport, ZonesOfOneNoteInAnExclusiveClassThatStayApartAreListed)
{
    Font spec = singleZoneFont ({ gen (sf2::pan, 500), gen (sf2::exclusiveClass, 4) });
    spec.samples.push_back (spec.samples[0]);
    spec.samples[1].rate = 22050;
    spec.instruments[0].zones.push_back ({ gen (sf2::pan, -500), gen (sf2::exclusiveClass, 4), gen (sf2::sampleID, 1) });
    const auto result = import (spec);
    ASSERT_TRUE (result.written) << result.error;
    EXPECT_EQ (instrument.groupAt (0)->zoneCount(), 2);
    EXPECT_THAT (result.notes, testing::Contains ("played differently: zones of a note in the exclusive class of another of its "
                                                  "zones, which they stop (1 zone)"));
}
