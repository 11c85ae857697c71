// The picture fader: mouse arithmetic with synthesised events, notification and drawing.
#include "ControlTestSupport.h"

#include "editor/RFader.h"
#include "editor/RFaderDelegate.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct RecordingDelegate final : RFaderDelegate
{
    void faderValueChanged (RFader* fader, bool flag) override { calls.emplace_back (fader->getValue(), flag); }
    std::vector<std::pair<float, bool>> calls;
};

// A 100-pixel fader (along its axis) with a 20-pixel thumb: 80 pixels of travel.
class FaderTest : public ::testing::Test
{
protected:
    void makeFader (bool vertical)
    {
        fader.setVertical (vertical);
        fader.setThumb (thumbPicture (vertical ? 10 : 20, vertical ? 20 : 10));
        fader.setSize (vertical ? 10 : 100, vertical ? 100 : 10);
        fader.setDelegate (&delegate);
    }

    static juce::Image thumbPicture (int width, int height)
    {
        juce::Image thumb (juce::Image::ARGB, width, height, false);
        thumb.clear (thumb.getBounds(), juce::Colours::red);
        return thumb;
    }

    juce::Point<float> along (float distance) const
    {
        return vertical() ? juce::Point<float> (5.0f, distance) : juce::Point<float> (distance, 5.0f);
    }

    bool vertical() const { return fader.getHeight() > fader.getWidth(); }

    void click (float at)
    {
        fader.mouseDown (controlTest::mouseEvent (fader, along (at)));
        fader.mouseUp (controlTest::mouseEvent (fader, along (at)));
    }

    void drag (float from, float to)
    {
        fader.mouseDown (controlTest::mouseEvent (fader, along (from)));
        fader.mouseDrag (controlTest::mouseEvent (fader, along (to), along (from)));
        fader.mouseUp (controlTest::mouseEvent (fader, along (to), along (from)));
    }

    RFader fader;
    RecordingDelegate delegate;
};
}

TEST_F (FaderTest, AClickBelowTheThumbJumpsThereAndNotifies)
{
    makeFader (true);
    ASSERT_EQ (fader.getValue(), 1.0f);

    click (80.0f);
    EXPECT_EQ (fader.getValue(), 0.0f);
    ASSERT_EQ (delegate.calls.size(), 1u);
    EXPECT_EQ (delegate.calls[0], std::make_pair (0.0f, true));

    click (40.0f);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.5f);
    click (95.0f);   // beyond the travel: held at 0
    EXPECT_EQ (fader.getValue(), 0.0f);
    EXPECT_EQ (delegate.calls.size(), 3u);
}

TEST_F (FaderTest, ADragThatStartsOnTheThumbMovesItByTheMouseDistance)
{
    for (const bool isVertical : { true, false })
    {
        makeFader (isVertical);
        fader.setValue (isVertical ? 1.0f : 0.0f, false, false);   // thumb at 0..20
        delegate.calls.clear();

        drag (10.0f, 30.0f);   // grip in the middle of the thumb, 20 pixels along
        EXPECT_FLOAT_EQ (fader.getValue(), isVertical ? 0.75f : 0.25f);
        ASSERT_EQ (delegate.calls.size(), 1u);
        EXPECT_FALSE (delegate.calls[0].second);   // dragged, not jumped

        drag (25.0f, 20.6f);   // from 20..40, back 4.4 rounded to 4 pixels
        EXPECT_FLOAT_EQ (fader.getValue(), isVertical ? 0.8f : 0.2f);
    }
}

TEST_F (FaderTest, APressOnTheThumbWithoutMovingDoesNotJump)
{
    makeFader (true);
    click (19.0f);
    EXPECT_EQ (fader.getValue(), 1.0f);
    EXPECT_TRUE (delegate.calls.empty());
}

TEST_F (FaderTest, DoubleClickReturnsToTheTopAndTheWheelNudges)
{
    makeFader (true);
    fader.setValue (0.25f, false, false);

    fader.mouseDoubleClick (controlTest::mouseEvent (fader, along (50.0f)));
    EXPECT_EQ (fader.getValue(), 1.0f);
    ASSERT_EQ (delegate.calls.size(), 1u);
    EXPECT_TRUE (delegate.calls[0].second);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.25f;
    wheel.deltaX = 0.5f;
    fader.mouseWheelMove (controlTest::mouseEvent (fader, along (50.0f)), wheel);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.75f);

    makeFader (false);
    fader.mouseWheelMove (controlTest::mouseEvent (fader, along (50.0f)), wheel);
    EXPECT_FLOAT_EQ (fader.getValue(), 1.0f);   // horizontal: 0.75 + 0.5, held at 1
}

TEST_F (FaderTest, HorizontalFadersRunFromLeftToRight)
{
    makeFader (false);
    click (60.0f);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.75f);
    click (0.0f);
    EXPECT_EQ (fader.getValue(), 0.0f);
}

TEST_F (FaderTest, SetValueHoldsToTheRangeIgnoresNonNumbersAndNotifiesOnlyChanges)
{
    makeFader (true);
    fader.setValue (0.5f, true, false);
    EXPECT_TRUE (delegate.calls.empty());

    fader.setValue (0.5f, true, true);
    EXPECT_TRUE (delegate.calls.empty());

    fader.setValue (std::numeric_limits<float>::quiet_NaN(), true, true);
    EXPECT_EQ (fader.getValue(), 0.5f);
    fader.setValue (std::numeric_limits<float>::infinity(), false, true);
    EXPECT_EQ (fader.getValue(), 1.0f);
    fader.setValue (-3.0f, true, true);
    EXPECT_EQ (fader.getValue(), 0.0f);
    EXPECT_EQ (delegate.calls, (std::vector<std::pair<float, bool>> { { 1.0f, false }, { 0.0f, true } }));
}

// A thumb as long as the fader leaves no travel; the mouse mapping would divide by zero.
TEST_F (FaderTest, ThumbAsTallAsTheFaderLeavesTheValueAlone)
{
    for (const int length : { 20, 10 })
    {
        makeFader (true);
        fader.setSize (10, length);   // thumb of 20: no travel, or less than none
        fader.setValue (0.5f, false, false);
        delegate.calls.clear();

        click (5.0f);
        drag (5.0f, 50.0f);
        click (60.0f);
        EXPECT_EQ (fader.getValue(), 0.5f) << length;
        EXPECT_TRUE (delegate.calls.empty()) << length;
    }
}

TEST_F (FaderTest, TheThumbIsDrawnAtItsPositionOnlyWhileEnabled)
{
    makeFader (true);
    fader.setValue (0.5f, false, false);   // top at 40
    auto image = controlTest::render (fader);
    EXPECT_TRUE (image.getPixelAt (5, 39).isTransparent());
    EXPECT_EQ (image.getPixelAt (5, 40), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (5, 59), juce::Colours::red);
    EXPECT_TRUE (image.getPixelAt (5, 60).isTransparent());

    fader.setValue (0.26f, false, false);   // top at 59.2, truncated to 59
    image = controlTest::render (fader);
    EXPECT_TRUE (image.getPixelAt (5, 58).isTransparent());
    EXPECT_EQ (image.getPixelAt (5, 59), juce::Colours::red);
    EXPECT_TRUE (image.getPixelAt (5, 79).isTransparent());

    fader.setEnabled (false);
    image = controlTest::render (fader);
    EXPECT_TRUE (image.getPixelAt (5, 60).isTransparent());
}
