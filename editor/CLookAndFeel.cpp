#include "editor/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFFFFAFA));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFFD3D3D3));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xFF00FFFF));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xFF87CEEB));
}

CLookAndFeel::~CLookAndFeel()
{
    {
        const std::lock_guard<std::mutex> guard (defaultRequest->lock);
        defaultRequest->target = nullptr;
    }
    if (juce::MessageManager::existsAndIsCurrentThread() && &juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void CLookAndFeel::makeProcessDefault()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (this);
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (defaultRequest->lock);
        defaultRequest->target = this;
    }
    juce::MessageManager::callAsync ([request = defaultRequest]
                                     {
                                         const std::lock_guard<std::mutex> guard (request->lock);
                                         if (request->target != nullptr)
                                             juce::LookAndFeel::setDefaultLookAndFeel (request->target);
                                     });
}

juce::Font CLookAndFeel::getPopupMenuFont()
{
    return juce::Font (15.0f);
}

void CLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (juce::Colour (0xFFD3D3D3));
    g.fillRect (0, 0, width, height);
}

void CLookAndFeel::paintToolbarBackground (juce::Graphics&, int, int, juce::Toolbar&)
{
}

void CLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                 int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();

    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, enabled && box.hasKeyboardFocus (false) ? 2 : 1);

    const float outline = enabled ? (isButtonDown ? 1.2f : 0.5f) : 0.3f;
    const auto buttonColour = box.findColour (juce::ComboBox::buttonColourId);

    if (! buttonColour.isTransparent())
    {
        auto base = buttonColour.withMultipliedSaturation (box.hasKeyboardFocus (true) ? 1.3f : 0.9f);
        if (isButtonDown)
            base = base.contrasting (0.2f);
        base = base.withMultipliedAlpha (enabled ? 1.0f : 0.5f);

        drawGlassLozenge (g, (float) buttonX + outline, (float) buttonY + outline,
                          (float) buttonW - outline * 2.0f, (float) buttonH - outline * 2.0f,
                          base, outline, -1.0f, true, true, true, true);
    }

    if (enabled)
    {
        const auto x = (float) buttonX;
        const auto y = (float) buttonY;
        const auto w = (float) buttonW;
        const auto h = (float) buttonH;

        juce::Path arrows;
        arrows.addTriangle (x + w * 0.5f, y + h * 0.25f, x + w * 0.7f, y + h * 0.45f, x + w * 0.3f, y + h * 0.45f);
        arrows.addTriangle (x + w * 0.5f, y + h * 0.75f, x + w * 0.7f, y + h * 0.55f, x + w * 0.3f, y + h * 0.55f);
        g.setColour (box.findColour (juce::ComboBox::arrowColourId));
        g.fillPath (arrows);
    }
}
