// The busy spinner: its petal ring, the moving lit petal and its timer.
#include "ControlTestSupport.h"

#include "editor/CSpinner.h"
#include "editor/ProgressPetal.h"

#include <gtest/gtest.h>

namespace
{
// A 110 × 110 spinner: petals 10 wide and 110 / 3.8 long stand at the bottom centre and
// are turned about a pivot above them.
constexpr float side = 110.0f;
constexpr float petalLength = side / 3.8f;

juce::AffineTransform rotation (float turns)
{
    return juce::AffineTransform::rotation (turns * juce::MathConstants<float>::twoPi,
                                            side / 2.0f, side - petalLength - petalLength / 1.1f);
}

juce::Point<int> petalCentre (float turns)
{
    return juce::Point<float> (side / 2.0f, side - petalLength / 2.0f).transformedBy (rotation (turns)).roundToInt();
}
}

TEST (Spinner, HasThirteenPositionsFromZeroInTwelfthSteps)
{
    CSpinner spinner;
    const auto& positions = spinner.getPositions();
    ASSERT_EQ (positions.size(), 13u);
    EXPECT_EQ (positions.front(), 0.0f);
    EXPECT_NEAR (positions[1], 0.0833f, 1e-6f);
    EXPECT_NEAR (positions.back(), 0.9996f, 1e-4f);
    EXPECT_NE (spinner.getCachedComponentImage(), nullptr);   // drawn once into an image
}

TEST (Spinner, DrawsTwelveDimPetalsInARing)
{
    CSpinner spinner;
    spinner.setSize (110, 110);
    const auto image = controlTest::render (spinner);

    for (int i = 0; i < 12; ++i)
    {
        const auto centre = petalCentre (spinner.getPositions()[(size_t) i]);
        const auto pixel = image.getPixelAt (centre.x, centre.y);
        EXPECT_EQ (pixel.getAlpha(), 0x4C) << i;
        EXPECT_NEAR (pixel.getRed(), 0x55, 3) << i;
    }
    // Nothing between the petals, nor in the middle.
    const auto between = petalCentre (0.5f / 12.0f);
    EXPECT_EQ (image.getPixelAt (between.x, between.y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (55, 55).getAlpha(), 0);
}

TEST (Spinner, ProgressPetalFillsItsTurnedPathInDarkerGrey)
{
    juce::Path petal;
    petal.addRoundedRectangle (side / 2.0f - 5.0f, side - petalLength, 10.0f, petalLength, side / 40.0f);
    const float turns = 0.25f;
    const auto centre = petalCentre (turns);
    ProgressPetal lit (rotation (turns), petal);
    lit.setSize (110, 110);
    const auto pixel = controlTest::render (lit).getPixelAt (centre.x, centre.y);
    EXPECT_EQ (pixel.getAlpha(), 0xCC);
    EXPECT_NEAR (pixel.getRed(), 0x55, 3);
}

TEST (Spinner, EachTickMovesTheHeadThroughPositionsOneToTwelve)
{
    CSpinner spinner;
    spinner.setSize (110, 110);
    std::vector<int> seen;
    for (int i = 0; i < 14; ++i)
    {
        spinner.timerCallback();
        seen.push_back (spinner.getPosition());
        EXPECT_EQ (spinner.getNumChildComponents(), 0);   // the petal is gone at once
    }
    EXPECT_EQ (seen, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 }));
}

TEST (Spinner, AnimatesOnlyWhileVisibleAndLeavesAFadingPetalOnScreen)
{
    CSpinner spinner;
    spinner.setSize (110, 110);
    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isTimerRunning());
    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isTimerRunning());
    EXPECT_EQ (spinner.getTimerInterval(), 75);

    controlTest::showOnDesktop (spinner);
    ASSERT_TRUE (spinner.isShowing());
    controlTest::render (spinner);
    spinner.timerCallback();
    auto& animator = juce::Desktop::getInstance().getAnimator();
    ASSERT_EQ (spinner.getNumChildComponents(), 1);   // the fading snapshot, not the petal
    EXPECT_EQ (dynamic_cast<ProgressPetal*> (spinner.getChildComponent (0)), nullptr);
    EXPECT_TRUE (animator.isAnimating());

    spinner.stopTimer();
    controlTest::runMessages (700);
    EXPECT_EQ (spinner.getNumChildComponents(), 0);

    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isTimerRunning());
    spinner.removeFromDesktop();
}
