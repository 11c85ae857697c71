// The picture level meter and the driver that lets every meter fall.
#include "ControlTestSupport.h"

#include "editor/CBuiltInPictures.h"
#include "editor/RLevelMeter.h"
#include "editor/RLevelMeterDriver.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int meterHeight = 30;

juce::Image solidMeterPicture()
{
    juce::Image picture (juce::Image::ARGB, 4, meterHeight, false);
    picture.clear (picture.getBounds(), juce::Colours::white);
    return picture;
}

// The number of rows of the rendered meter that show anything.
int litRows (RLevelMeter& meter)
{
    const auto image = controlTest::render (meter);
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        rows += image.getPixelAt (1, y).getAlpha() > 0 ? 1 : 0;
    return rows;
}

void tick (int times)
{
    for (int i = 0; i < times; ++i)
        RLevelMeterDriver::instance().timerCallback();
}
}

TEST (LevelMeter, StartsAtZeroDecibelsSizedToItsPictureAndRisesOnlyUpwards)
{
    RLevelMeter meter (solidMeterPicture());
    EXPECT_EQ (meter.getLevel(), 0.0f);
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (4, meterHeight));
    EXPECT_FALSE (meter.isOpaque());

    tick (10);
    EXPECT_EQ (meter.getLevel(), -10.0f);
    meter.setLevel (-20.0f);
    EXPECT_EQ (meter.getLevel(), -10.0f);
    meter.setLevel (-3.0f);
    EXPECT_EQ (meter.getLevel(), -3.0f);
    meter.setLevel (std::numeric_limits<float>::quiet_NaN());
    meter.setLevel (std::numeric_limits<float>::infinity());
    EXPECT_EQ (meter.getLevel(), -3.0f);
}

TEST (LevelMeter, AfterAPeakTheLitPartShrinksOverOneAndAHalfSecondsAndStaysEmpty)
{
    RLevelMeter meter (solidMeterPicture());
    meter.setLevel (0.0f);
    EXPECT_EQ (litRows (meter), meterHeight);

    // One tick per 50 ms, 1 dB each; the lit part is (1 - dB / -30) of the height.
    int previous = meterHeight;
    for (int elapsed = 1; elapsed <= 30; ++elapsed)
    {
        tick (1);
        const int rows = litRows (meter);
        EXPECT_NEAR (rows, meterHeight - elapsed, 1) << elapsed * 50 << " ms";
        EXPECT_LE (rows, previous);
        previous = rows;
    }
    EXPECT_EQ (litRows (meter), 0);

    tick (40);
    EXPECT_EQ (litRows (meter), 0);
    EXPECT_EQ (meter.getLevel(), -31.0f);   // stops just below the floor
}

TEST (LevelMeter, TheBuiltInPictureLightsFromTheBottomInSteps)
{
    RLevelMeter meter (CBuiltInPictures::meter());
    meter.setLevel (0.0f);
    tick (15);   // half way: rows 7 to 13 drawn
    const auto image = controlTest::render (meter);
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ (image.getPixelAt (0, y).getAlpha(), 0) << y;
    EXPECT_EQ (image.getPixelAt (0, 7).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (0, 8).getAlpha(), 32);
    EXPECT_EQ (image.getPixelAt (0, 13).getAlpha(), 255);
}

TEST (LevelMeter, LampModeLightsTheWholePictureWithTheLevel)
{
    const struct
    {
        int ticks;
        int alpha;
    } cases[] { { 0, 255 }, { 15, 128 }, { 30, 0 }, { 6, 204 } };

    for (const auto& c : cases)
    {
        RLevelMeter meter (solidMeterPicture());
        meter.setLampMode (true);
        tick (c.ticks);
        const auto image = controlTest::render (meter);
        EXPECT_NEAR (image.getPixelAt (1, 0).getAlpha(), c.alpha, 1) << -c.ticks << " dB";
        EXPECT_NEAR (image.getPixelAt (2, meterHeight - 1).getAlpha(), c.alpha, 1) << -c.ticks << " dB";
    }
}

// The distance from full scale was taken as a magnitude, so levels above 0 dB dimmed the meter.
TEST (LevelMeter, LevelsAboveFullScaleShowAFullMeter)
{
    RLevelMeter meter (solidMeterPicture());
    meter.setLevel (6.0f);
    EXPECT_EQ (meter.darkness(), 0.0f);
    EXPECT_EQ (litRows (meter), meterHeight);

    meter.setLampMode (true);
    EXPECT_EQ (controlTest::render (meter).getPixelAt (1, 1).getAlpha(), 255);
}

TEST (LevelMeterDriver, RunsItsTimerWhileMetersExist)
{
    auto& driver = RLevelMeterDriver::instance();
    EXPECT_EQ (&driver, &RLevelMeterDriver::instance());
    ASSERT_EQ (driver.meterCount(), 0);
    EXPECT_FALSE (driver.isTimerRunning());

    auto first = std::make_unique<RLevelMeter> (solidMeterPicture());
    EXPECT_TRUE (driver.isTimerRunning());
    EXPECT_EQ (driver.getTimerInterval(), 50);
    {
        RLevelMeter second (solidMeterPicture());
        EXPECT_EQ (driver.meterCount(), 2);
    }
    EXPECT_EQ (driver.meterCount(), 1);
    EXPECT_TRUE (driver.isTimerRunning());

    first.reset();
    EXPECT_EQ (driver.meterCount(), 0);
    EXPECT_FALSE (driver.isTimerRunning());
}

TEST (LevelMeterDriver, ItsTimerLowersMetersByOneDecibelEveryFiftyMilliseconds)
{
    RLevelMeter meter (solidMeterPicture());
    controlTest::runMessages (520);
    // About ten ticks; a loaded machine may run late, never early.
    EXPECT_LE (meter.getLevel(), -5.0f);
    EXPECT_GE (meter.getLevel(), -11.0f);
}
