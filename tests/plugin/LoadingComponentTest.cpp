// The loading overlay: its children, their layout and its colours.
#include "ControlTestSupport.h"

#include "editor/CLoadingComponent.h"

#include <gtest/gtest.h>

TEST (LoadingComponent, StartsLightGreyWithABusyBarAndAVisibleHint)
{
    CLoadingComponent overlay;
    EXPECT_EQ (overlay.getLoadingColour(), juce::Colour (0xFFD3D3D3));
    EXPECT_FALSE (overlay.isOpaque());
    EXPECT_EQ (overlay.getHint().getName(), "Hint");
    EXPECT_EQ (overlay.getHint().getText(), "Please wait...");
    EXPECT_EQ (overlay.getHint().getJustificationType(), juce::Justification::centred);
    for (auto* child : overlay.getChildren())
        EXPECT_TRUE (child->isVisible());
    EXPECT_EQ (overlay.getNumChildComponents(), 3);

    overlay.setSize (600, 250);
    EXPECT_EQ (controlTest::render (overlay).getPixelAt (3, 3), juce::Colour (0xFFD3D3D3));
}

TEST (LoadingComponent, CentresTheSpinnerWithTheHintAndBarBelowIt)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> spinner, hint, bar;
    } cases[] {
        { 600, 250, { 275, 62, 50, 50 }, { 0, 122, 600, 50 }, { 50, 182, 500, 25 } },
        { 593, 242, { 271, 58, 50, 50 }, { 0, 118, 593, 50 }, { 50, 178, 493, 25 } },
    };
    for (const auto& c : cases)
    {
        CLoadingComponent overlay;
        overlay.setSize (c.width, c.height);
        EXPECT_EQ (overlay.getSpinner().getBounds(), c.spinner);
        EXPECT_EQ (overlay.getHint().getBounds(), c.hint);
        EXPECT_EQ (overlay.getProgressBar().getBounds(), c.bar);
    }
}

TEST (LoadingComponent, LoadingColourPaintsTheOverlayAndContrastsTheHintAndBar)
{
    for (const auto colour : { juce::Colour (0xFF102040), juce::Colour (0xFFF0E8D0) })
    {
        CLoadingComponent overlay;
        overlay.setSize (600, 250);
        overlay.setLoadingColour (colour);

        EXPECT_EQ (overlay.getLoadingColour(), colour);
        EXPECT_EQ (overlay.getHint().findColour (juce::Label::textColourId), colour.contrasting (0.7f));
        EXPECT_EQ (overlay.getProgressBar().findColour (juce::ProgressBar::foregroundColourId), colour.contrasting (0.5f));
        EXPECT_EQ (overlay.getProgressBar().findColour (juce::ProgressBar::backgroundColourId), colour);
        EXPECT_EQ (controlTest::render (overlay).getPixelAt (3, 3), colour);
    }
}

TEST (LoadingComponent, ProgressIsTheBarsValue)
{
    CLoadingComponent overlay;
    overlay.setSize (600, 250);
    overlay.setLoadingColour (juce::Colours::black);
    const auto bar = overlay.getProgressBar().getBounds();

    // Near the bar's right end: the black background while empty, the grey foreground when full.
    for (const double progress : { 0.0, 1.0 })
    {
        overlay.setProgress (progress);
        controlTest::runMessages (150);   // the bar picks its value up on its own timer
        const auto pixel = controlTest::render (overlay).getPixelAt (bar.getRight() - 8, bar.getCentreY());
        if (progress == 0.0)
            EXPECT_LT (pixel.getBrightness(), 0.1f);
        else
            EXPECT_GT (pixel.getBrightness(), 0.3f);
    }
}
