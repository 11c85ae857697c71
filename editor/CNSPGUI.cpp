#include "editor/CNSPGUI.h"

#include "processor/CNSP.h"

CNSPGUI::CNSPGUI (CNSP& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (600, 250);
}

CNSPGUI::~CNSPGUI()
{
    processor.setEditorVisible (false);
}

void CNSPGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFD3D3D3));
}

void CNSPGUI::visibilityChanged() { reportVisibility(); }
void CNSPGUI::parentHierarchyChanged() { reportVisibility(); }

void CNSPGUI::reportVisibility()
{
    processor.setEditorVisible (isShowing());
}
