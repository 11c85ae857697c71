// The pictures drawn for instruments that bring none.
#include "editor/CBuiltInPictures.h"
#include "instrument/NDefaultLayout.h"

#include <gtest/gtest.h>

namespace
{
// How far a stretch of the picture departs from its own average colour: captions and
// frames make it uneven, plain background does not.
float unevenness (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0.0f, sumOfSquares = 0.0f;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float brightness = image.getPixelAt (x, y).getPerceivedBrightness();
            sum += brightness;
            sumOfSquares += brightness * brightness;
            ++count;
        }
    const float mean = sum / (float) count;
    return std::sqrt (std::max (0.0f, sumOfSquares / (float) count - mean * mean));
}
}

TEST (BuiltInPictures, HaveTheirSizesAndAreSharedFromTheCache)
{
    const struct
    {
        juce::Image image;
        int width, height;
    } cases[] { { CBuiltInPictures::panelBackground(), 593, 242 },
                { CBuiltInPictures::meter(), 2, 14 },
                { CBuiltInPictures::button(), 34, 17 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.image.getWidth(), c.width);
        EXPECT_EQ (c.image.getHeight(), c.height);
    }
    EXPECT_EQ (CBuiltInPictures::panelBackground().getPixelData(), CBuiltInPictures::panelBackground().getPixelData());
}

TEST (BuiltInPictures, MeterHasFiveLitSegmentsOfTwoRows)
{
    const auto meter = CBuiltInPictures::meter();
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const auto pixel = meter.getPixelAt (x, y);
            if (y % 3 == 2)
                EXPECT_LT (pixel.getAlpha(), 32) << y;
            else
            {
                EXPECT_EQ (pixel.getAlpha(), 255) << y;
                EXPECT_GT (pixel.getPerceivedBrightness(), 0.7f) << y;
            }
        }
}

TEST (BuiltInPictures, ButtonShowsOffOnTheLeftAndOnOnTheRight)
{
    const auto button = CBuiltInPictures::button();
    const auto off = button.getClippedImage ({ 0, 0, 17, 17 });
    const auto on = button.getClippedImage ({ 17, 0, 17, 17 });
    EXPECT_EQ (off.getPixelAt (8, 8).getAlpha(), 255);
    EXPECT_GT (on.getPixelAt (8, 8).getPerceivedBrightness(), off.getPixelAt (8, 8).getPerceivedBrightness() + 0.2f);
}

TEST (BuiltInPictures, BackgroundCarriesCaptionsWhereTheDefaultLayoutPutsItsControls)
{
    const auto background = CBuiltInPictures::panelBackground();
    EXPECT_EQ (background.getPixelAt (300, 20).getAlpha(), 255);

    // Below each of the six knobs, and before each of the two labels.
    const juce::Rectangle<int> captions[] { { 65, 166, 60, 13 },  { 138, 166, 60, 13 }, { 212, 166, 60, 13 },
                                            { 299, 166, 60, 13 }, { 383, 166, 60, 13 }, { 467, 166, 60, 13 },
                                            { 100, 64, 66, 18 },  { 90, 85, 52, 18 } };
    for (const auto& area : captions)
        EXPECT_GT (unevenness (background, area), 0.05f) << area.toString();

    // Plain background between the knob row and the labels' captions.
    EXPECT_LT (unevenness (background, { 20, 110, 40, 40 }), 0.02f);
}
