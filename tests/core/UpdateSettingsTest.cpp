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
    // The gain is 10^(dB/20). At -119 dB that is 1.12e-6, just above the limit, and is kept; at
    // -121 dB it would be 0.89e-6 and becomes exactly zero.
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
    // The side panned towards stays at 1 and the other loses the amount of the pan: 0.25 leaves
    // the left at 1 - 0.25 = 0.75.
    const Case cases[] = {
        { -1.0f, 1.0f, 0.0f }, { -0.5f, 1.0f, 0.5f }, { 0.0f, 1.0f, 1.0f },
        { 0.25f, 0.75f, 1.0f }, { 1.0f, 0.0f, 1.0f },
    };
    NInstrument engine;
    for (const auto& c : cases)
    {
        engine.settings.pan = c.pan;
        engine.updateSettings();
        renderBlock (engine, 1);
        EXPECT_FLOAT_EQ (engine.getPanLeftGain(), c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ (engine.getPanRightGain(), c.right) << "pan " << c.pan;
    }
}

TEST (UpdateSettings, AppliesLfoRateAndShape)
{
    NInstrument engine;
    EXPECT_EQ (engine.getLfo().increment(), static_cast<int32_t> (3.0 * 256.0 / 44100.0 * 16777216.0));

    engine.settings.lfoRate = 5.0f;
    engine.settings.lfoShape = NLfoShape::square;
    engine.updateSettings();
    renderBlock (engine, 1);
    EXPECT_EQ (engine.getLfo().increment(), 486957);
    EXPECT_EQ (engine.getLfo().tableEntry (0), 1.0f);
    EXPECT_EQ (engine.getLfo().tableEntry (128), -1.0f);
}

TEST (UpdateSettings, DesignsBothFiltersOnlyWhenAFilterIsChosen)
{
    NInstrument engine;
    engine.settings.filterCutoff = 0.5f;
    engine.updateSettings();
    renderBlock (engine, 1);
    EXPECT_EQ (engine.getLeftFilter().b0, 0.0f);

    struct Case
    {
        int32_t filterType;
        float cutoffSetting;
        int designType;
        double cutoffHz;
    };
    const Case cases[] = { { NFilterType::lowPass, 0.5f, NBiquad::lowPass, 10010.0 },
                           { NFilterType::highPass, 0.25f, NBiquad::highPass, 5015.0 },
                           { NFilterType::lowPass, 0.0f, NBiquad::lowPass, 20.0 } };
    for (const auto& c : cases)
    {
        engine.settings.filterType = c.filterType;
        engine.settings.filterCutoff = c.cutoffSetting;
        engine.updateSettings();
        renderBlock (engine, 1);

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
    // A strict mock fails on calls beyond the two expected, so the third update shows that a
    // removed delegate is no longer told.
    StrictMock<MockDelegate> delegate;
    engine.setDelegate (&delegate);
    EXPECT_CALL (delegate, valuesChanged()).Times (2);
    engine.updateSettings();
    engine.updateSettings();
    engine.setDelegate (nullptr);
    engine.updateSettings();
}

// The gain is one value and changes at once; balance, LFO and filter change together at
// the start of the next render, as they were when updateSettings ran.
TEST (UpdateSettings, GainAtOnceTheRestWholeAtTheNextRender)
{
    NInstrument engine;
    const float increment = static_cast<float> (engine.getLfo().increment());
    engine.settings.volume = -6.0f;
    engine.settings.pan = 0.5f;
    engine.settings.lfoRate = 6.0f;
    engine.settings.lfoShape = NLfoShape::square;
    engine.settings.filterType = NFilterType::lowPass;
    engine.settings.filterCutoff = 0.25f;
    engine.updateSettings();

    EXPECT_FLOAT_EQ (engine.getGainTarget(), 0.50118723f);
    EXPECT_EQ (engine.getPanLeftGain(), 1.0f);
    EXPECT_EQ (static_cast<float> (engine.getLfo().increment()), increment);
    EXPECT_EQ (engine.getLfo().tableEntry (160), -0.5f);   // still the triangle
    EXPECT_EQ (engine.getLeftFilter().b0, 0.0f);

    // Values read from the record at the call, the sample rate included.
    engine.settings.pan = -1.0f;
    engine.setSampleRate (22050.0f);
    renderBlock (engine, 1);

    NBiquad reference;
    reference.design (NBiquad::lowPass, 5015.0, 44100.0, 1.0);
    EXPECT_EQ (engine.getPanLeftGain(), 0.5f);
    EXPECT_EQ (engine.getPanRightGain(), 1.0f);
    EXPECT_EQ (engine.getLfo().increment(), static_cast<int32_t> (6.0 / 44100.0 * 4294967296.0));
    EXPECT_EQ (engine.getLfo().tableEntry (160), -1.0f);
    for (const NBiquad* filter : { &engine.getLeftFilter(), &engine.getRightFilter() })
    {
        EXPECT_EQ (filter->b0, reference.b0);
        EXPECT_EQ (filter->a1, reference.a1);
        EXPECT_EQ (filter->a2, reference.a2);
    }
}

TEST (UpdateSettings, ControllersExecutedByTheRenderApplyAtTheirSample)
{
    NInstrument engine;
    engine.settings.filterType = NFilterType::lowPass;
    engine.updateSettings();
    engine.postEvent (0xB0, 0, 74, 64, 3);
    engine.postEvent (0xB0, 0, 10, 0, 3);
    engine.processEvents (0, false);
    engine.processEvents (2, false);
    EXPECT_EQ (engine.getPanRightGain(), 1.0f);
    engine.processEvents (3, false);

    NBiquad reference;
    reference.design (NBiquad::lowPass, 669.0, 44100.0, 1.0);   // (64/127)^5 of the range
    EXPECT_EQ (engine.getLeftFilter().b0, reference.b0);
    EXPECT_EQ (engine.getRightFilter().a2, reference.a2);
    EXPECT_EQ (engine.getPanRightGain(), 0.0f);

    // What was published before the controllers read the record is older than what they
    // applied: the next render does not go back to it.
    engine.processEvents (4, true);
    renderBlock (engine, 1);
    EXPECT_EQ (engine.getLeftFilter().b0, reference.b0);
    EXPECT_EQ (engine.getPanRightGain(), 0.0f);
}
