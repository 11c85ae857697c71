#include "editor/CLoadingComponent.h"

CLoadingComponent::CLoadingComponent()
{
    setOpaque (false);
    hint.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (progressBar);
    addAndMakeVisible (hint);
    addAndMakeVisible (spinner);
}

void CLoadingComponent::setLoadingColour (juce::Colour c)
{
    colour = c;
    hint.setColour (juce::Label::textColourId, c.contrasting (0.7f));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, c.contrasting (0.5f));
    progressBar.setColour (juce::ProgressBar::backgroundColourId, c);
    repaint();
}

void CLoadingComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

void CLoadingComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    spinner.setBounds ((w - 50) / 2, (h - 125) / 2, 50, 50);
    hint.setBounds (0, spinner.getBottom() + 10, w, 50);
    progressBar.setBounds (50, hint.getBottom() + 10, w - 100, 25);
}
