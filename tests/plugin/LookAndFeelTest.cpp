// The plug-in's look and feel: its colours, menu font, bar backgrounds and combo boxes.
#include "ControlTestSupport.h"

#include "editor/CLookAndFeel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr int boxWidth = 120, boxHeight = 24;
const juce::Rectangle<int> button (96, 0, 24, 24);

// A combo box drawn on its own into a transparent picture, with only the colours asked for.
juce::Image drawBox (CLookAndFeel& lookAndFeel, juce::ComboBox& box, bool buttonDown = false)
{
    box.setSize (boxWidth, boxHeight);
    juce::Image image (juce::Image::ARGB, boxWidth, boxHeight, true);
    juce::Graphics g (image);
    lookAndFeel.drawComboBox (g, boxWidth, boxHeight, buttonDown, button.getX(), button.getY(),
                              button.getWidth(), button.getHeight(), box);
    return image;
}

void colourBox (juce::ComboBox& box, juce::Colour buttonColour)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colours::yellow);
    box.setColour (juce::ComboBox::buttonColourId, buttonColour);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
}

// Inside the upper arrow, and inside the button between the arrows.
const juce::Point<int> arrowPoint (button.getX() + 12, button.getY() + 9);
const juce::Point<int> lozengePoint (button.getX() + 6, button.getY() + 12);

juce::Colour at (const juce::Image& image, juce::Point<int> point)
{
    return image.getPixelAt (point.x, point.y);
}
}

TEST (LookAndFeel, SetsItsOwnColours)
{
    CLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFFFFAFA));
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xFFD3D3D3));
    EXPECT_EQ (lookAndFeel.findColour (juce::ProgressBar::backgroundColourId), juce::Colour (0xFF00FFFF));
    EXPECT_EQ (lookAndFeel.findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0xFF87CEEB));
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V3*> (&lookAndFeel), nullptr);
}

TEST (LookAndFeel, PopupMenusUseAPlainFifteenPointFont)
{
    CLookAndFeel lookAndFeel;
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (font.getHeight(), 15.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FALSE (font.isItalic());
}

TEST (LookAndFeel, MenuBarIsLightGreyAndToolbarsDrawNothing)
{
    CLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 50, 20, true);
    {
        juce::Graphics g (image);
        juce::MenuBarComponent menuBar;
        lookAndFeel.drawMenuBarBackground (g, 40, 20, true, menuBar);
    }
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFFD3D3D3));
    EXPECT_EQ (image.getPixelAt (39, 19), juce::Colour (0xFFD3D3D3));
    EXPECT_TRUE (image.getPixelAt (45, 10).isTransparent());

    juce::Image toolbarImage (juce::Image::ARGB, 50, 20, true);
    {
        juce::Graphics g (toolbarImage);
        juce::Toolbar toolbar;
        lookAndFeel.paintToolbarBackground (g, 50, 20, toolbar);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_TRUE (toolbarImage.getPixelAt (x, y).isTransparent()) << x << "," << y;
}

TEST (LookAndFeel, ComboBoxWithATransparentButtonColourShowsArrowsButNoButton)
{
    CLookAndFeel lookAndFeel;
    juce::ComboBox box;
    colourBox (box, juce::Colours::transparentBlack);
    const auto hidden = drawBox (lookAndFeel, box);
    EXPECT_EQ (at (hidden, arrowPoint), juce::Colours::red);
    EXPECT_TRUE (at (hidden, lozengePoint).isTransparent());

    colourBox (box, juce::Colours::blue);
    const auto shown = drawBox (lookAndFeel, box);
    EXPECT_EQ (at (shown, arrowPoint), juce::Colours::red);
    EXPECT_GT (at (shown, lozengePoint).getAlpha(), 200);

    // The outline: one pixel in the outline colour when the box has no focus.
    EXPECT_EQ (hidden.getPixelAt (0, 12), juce::Colours::black);
    EXPECT_TRUE (hidden.getPixelAt (1, 12).isTransparent());
}

TEST (LookAndFeel, DisabledComboBoxShowsAFaintButtonAndNoArrows)
{
    CLookAndFeel lookAndFeel;
    juce::ComboBox box;
    colourBox (box, juce::Colours::blue);
    const auto enabled = drawBox (lookAndFeel, box);
    box.setEnabled (false);
    const auto disabled = drawBox (lookAndFeel, box);

    EXPECT_NE (at (disabled, arrowPoint), juce::Colours::red);
    const float ratio = static_cast<float> (at (disabled, lozengePoint).getAlpha()) / at (enabled, lozengePoint).getAlpha();
    EXPECT_NEAR (ratio, 0.5f, 0.1f);
    EXPECT_EQ (disabled.getPixelAt (0, 12), juce::Colours::black);

    // Disabled through a parent counts as disabled.
    juce::Component parent;
    box.setEnabled (true);
    parent.addChildComponent (box);
    parent.setEnabled (false);
    EXPECT_NE (at (drawBox (lookAndFeel, box), arrowPoint), juce::Colours::red);
}

TEST (LookAndFeel, FocusedComboBoxOutlineKeepsTheOutlineColour)
{
    CLookAndFeel lookAndFeel;
    juce::Component window;
    juce::ComboBox box;
    colourBox (box, juce::Colours::blue);
    window.setSize (200, 100);
    window.addAndMakeVisible (box);
    box.setBounds (10, 10, boxWidth, boxHeight);
    controlTest::showOnDesktop (window);
    for (int attempt = 0; attempt < 20 && ! box.hasKeyboardFocus (false); ++attempt)
    {
        window.toFront (true);
        box.grabKeyboardFocus();
        controlTest::runMessages (100);
    }
    ASSERT_TRUE (box.hasKeyboardFocus (false));

    const auto image = drawBox (lookAndFeel, box);
    EXPECT_EQ (image.getPixelAt (0, 12), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (1, 12), juce::Colours::black);   // two pixels wide
    EXPECT_TRUE (image.getPixelAt (2, 12).isTransparent());
    window.removeFromDesktop();
}

TEST (LookAndFeel, BecomesTheProcessDefaultOnTheMessageThreadWhicheverThreadAsks)
{
    const auto isDefault = [] (const juce::LookAndFeel* lookAndFeel)
    { return &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel; };
    {
        CLookAndFeel lookAndFeel;
        lookAndFeel.makeProcessDefault();
        EXPECT_TRUE (isDefault (&lookAndFeel));
    }
    EXPECT_EQ (dynamic_cast<CLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    {
        CLookAndFeel lookAndFeel;
        std::thread ([&lookAndFeel] { lookAndFeel.makeProcessDefault(); }).join();
        EXPECT_FALSE (isDefault (&lookAndFeel));
        controlTest::runMessages (50);
        EXPECT_TRUE (isDefault (&lookAndFeel));
    }
    {
        // Gone before the message thread gets to it: the default stays as it was.
        auto lookAndFeel = std::make_unique<CLookAndFeel>();
        std::thread ([&lookAndFeel] { lookAndFeel->makeProcessDefault(); }).join();
        lookAndFeel.reset();
        controlTest::runMessages (50);
        EXPECT_EQ (dynamic_cast<CLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}
