// The film-strip knob: frame arithmetic and what it draws.
#include "ControlTestSupport.h"

#include "editor/CKnob.h"

#include <gtest/gtest.h>

namespace
{
constexpr int frameSide = 4;

// Frame i filled with a colour whose red channel is i, so a rendered pixel names its frame.
juce::Image filmStrip (int frames, bool vertical)
{
    juce::Image image (juce::Image::ARGB, vertical ? frameSide : frameSide * frames, vertical ? frameSide * frames : frameSide, false);
    for (int i = 0; i < frames; ++i)
    {
        const juce::Rectangle<int> frame (vertical ? 0 : i * frameSide, vertical ? i * frameSide : 0, frameSide, frameSide);
        image.clear (frame, juce::Colour (static_cast<juce::uint8> (i), 200, 100));
    }
    return image;
}

int shownFrame (CKnob& knob)
{
    return controlTest::render (knob).getPixelAt (1, 1).getRed();
}
}

TEST (Knob, FilmStripsOfSixtyFourFramesShowTheFrameOfTheValueInBothOrientations)
{
    const struct
    {
        double value;
        int frame;
    } cases[] { { 0.0, 0 }, { 1.0 / 64.0, 0 }, { 1.9 / 64.0, 0 }, { 2.0 / 64.0, 1 }, { 3.0 / 64.0, 2 },
                { 0.5, 31 }, { 63.0 / 64.0, 62 }, { 1.0, 63 } };

    for (const bool vertical : { false, true })
    {
        CKnob knob;
        knob.setRange (0.0, 1.0);
        knob.setTopLeftPosition (7, 9);
        knob.setFilmStrip (filmStrip (64, vertical));
        EXPECT_EQ (knob.getFrameCount(), 64);
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (7, 9, frameSide, frameSide));

        for (const auto& c : cases)
        {
            knob.setValue (c.value, juce::dontSendNotification);
            EXPECT_EQ (knob.currentFrame(), c.frame) << c.value << (vertical ? " vertical" : " horizontal");
            EXPECT_EQ (shownFrame (knob), c.frame) << c.value << (vertical ? " vertical" : " horizontal");
        }
    }
}

TEST (Knob, FramesAreWorkedOutFromTheShortSide)
{
    const struct
    {
        int width, height, frames, side;
    } cases[] { { 8, 8, 1, 8 }, { 100, 30, 3, 30 }, { 30, 100, 3, 30 }, { 10, 9, 1, 9 }, { 1, 500, 500, 1 } };

    for (const auto& c : cases)
    {
        CKnob knob;
        knob.setFilmStrip (juce::Image (juce::Image::ARGB, c.width, c.height, true));
        EXPECT_EQ (knob.getFrameCount(), c.frames) << c.width << "x" << c.height;
        EXPECT_EQ (knob.getWidth(), c.side) << c.width << "x" << c.height;
        EXPECT_EQ (knob.getHeight(), c.side) << c.width << "x" << c.height;
    }
}

TEST (Knob, ASquarePictureIsOneFrameShownForEveryValue)
{
    CKnob knob;
    knob.setRange (0.0, 1.0);
    knob.setFilmStrip (filmStrip (1, false));
    for (const double value : { 0.0, 0.3, 1.0 })
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (knob.currentFrame(), 0);
        EXPECT_EQ (controlTest::render (knob).getPixelAt (2, 2), juce::Colour (0, 200, 100));
    }
}

TEST (Knob, FramesAreDrawnAtTheirOwnSizeAtTheTopLeft)
{
    CKnob knob;
    knob.setRange (0.0, 1.0);
    knob.setFilmStrip (filmStrip (4, false));
    knob.setSize (10, 10);   // the layout's size, larger than a frame
    knob.setValue (1.0, juce::dontSendNotification);

    const auto image = controlTest::render (knob);
    EXPECT_EQ (image.getPixelAt (frameSide - 1, frameSide - 1), juce::Colour (3, 200, 100));
    EXPECT_TRUE (image.getPixelAt (frameSide + 1, frameSide + 1).isTransparent());
}

TEST (Knob, WithoutAFilmStripItIsALightGreyBox)
{
    CKnob knob;
    knob.setFilmStrip (juce::Image());
    knob.setBounds (0, 0, 20, 12);
    EXPECT_EQ (knob.getFrameCount(), 0);
    const auto image = controlTest::render (knob);
    for (const auto& point : { juce::Point<int> (0, 0), juce::Point<int> (19, 11), juce::Point<int> (10, 6) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), juce::Colour (0xFFD3D3D3));
}
