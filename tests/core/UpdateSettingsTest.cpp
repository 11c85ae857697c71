#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using ::testing::StrictMock;

TEST (UpdateSettings, VolumeGainFallsToZeroBelowOneMillionth)
{
    struct Case
    {
        float volume;
        float gain;
    };
    const Case cases[] = {
        { 0.0f, 1.0f }, { -6.0f, 0.50118723f }, { 6.0f, 1.9952623f },
        { -119.0f, 1.1220185e-6f }, { -121.0f, 0.0f }, { -200.0f, 0.0f },
    };
    NInstrument engine;
    for (const auto& c : cases)
    {
        engine.settings.volume = c.volume;
        engine.updateSettings();
        EXPECT_FLOAT_EQ (engine.getGainTarget(), c.gain) << c.volume << " dB";
    }
}

TEST (UpdateSettings, PanAttenuatesTheOppositeSide)
{
    struct Case
    {
        float pan;
        float left;
        float right;
    };
    const Case cases[] = {
        { -1.0f, 1.0f, 0.0f }, { -0.5f, 1.0f, 0.5f }, { 0.0f, 1.0f, 1.0f },
        { 0.25f, 0.75f, 1.0f }, { 1.0f, 0.0f, 1.0f },
    };
    NInstrument engine;
    for (const auto& c : cases)
    {
        engine.settings.pan = c.pan;
        engine.updateSettings();
        EXPECT_FLOAT_EQ (engine.getPanLeftGain(), c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ (engine.getPanRightGain(), c.right) << "pan " << c.pan;
    }
}

TEST (UpdateSettings, AppliesLfoRateAndShape)
{
    NInstrument engine;
    EXPECT_EQ (engine.getLfo().increment(), static_cast<int32_t> (3.0 * 256.0 / 44100.0 * 16777216.0));

    engine.settings.lfoRate = 5.0f;
    engine.settings.lfoShape = 3;
    engine.updateSettings();
    EXPECT_EQ (engine.getLfo().increment(), 486957);
    EXPECT_EQ (engine.getLfo().tableEntry (0), 1.0f);
    EXPECT_EQ (engine.getLfo().tableEntry (128), -1.0f);
}

TEST (UpdateSettings, DesignsBothFiltersOnlyWhenAFilterIsChosen)
{
    NInstrument engine;
    engine.settings.filterCutoff = 0.5f;
    engine.updateSettings();
    EXPECT_EQ (engine.getLeftFilter().b0, 0.0f);

    struct Case
    {
        int filterType;
        float cutoffSetting;
        int designType;
        double cutoffHz;
    };
    const Case cases[] = { { 1, 0.5f, NBiquad::lowPass, 10010.0 }, { 2, 0.25f, NBiquad::highPass, 5015.0 }, { 1, 0.0f, NBiquad::lowPass, 20.0 } };
    for (const auto& c : cases)
    {
        engine.settings.filterType = c.filterType;
        engine.settings.filterCutoff = c.cutoffSetting;
        engine.updateSettings();

        NBiquad reference;
        reference.design (c.designType, c.cutoffHz, 44100.0, 1.0);
        for (const NBiquad* filter : { &engine.getLeftFilter(), &engine.getRightFilter() })
        {
            EXPECT_EQ (filter->b0, reference.b0) << "filterType " << c.filterType;
            EXPECT_EQ (filter->b1, reference.b1);
            EXPECT_EQ (filter->b2, reference.b2);
            EXPECT_EQ (filter->a1, reference.a1);
            EXPECT_EQ (filter->a2, reference.a2);
        }
    }
}

TEST (UpdateSettings, TellsTheDelegateEveryTime)
{
    NInstrument engine;
    StrictMock<MockDelegate> delegate;
    engine.setDelegate (&delegate);
    EXPECT_CALL (delegate, valuesChanged()).Times (2);
    engine.updateSettings();
    engine.updateSettings();
    engine.setDelegate (nullptr);
    engine.updateSettings();
}
