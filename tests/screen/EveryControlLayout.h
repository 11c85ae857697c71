#pragma once

// A player layout with one control of every kind, each with its own pictures and colours
// on a plain background, so a screenshot shows at a glance whether a control is where the
// layout puts it and looks as the layout says.
#include "ScreenPictures.h"

namespace screentest::every
{
const juce::Rectangle<int> panel { 0, 0, 440, 300 };
const juce::Colour background { 0xff202838 };

const juce::Rectangle<int> label { 10, 10, 220, 30 };
const juce::Colour labelText { 0xffffff00 };

const juce::Rectangle<int> plainKnob { 10, 50, 60, 60 };   // pan
const juce::Colour knobFill { 0xffff00ff };
const juce::Colour knobOutline { 0xff00ffff };

const juce::Rectangle<int> filmKnob { 80, 50, 40, 40 };    // volume
const std::vector<juce::Colour> filmFrames { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff),
                                             juce::Colour (0xffffffff) };

const juce::Rectangle<int> combo { 140, 55, 130, 24 };     // filter type
const juce::Colour comboBackground { 0xffff8000 };

const juce::Rectangle<int> pictureNote { 290, 55, 40, 20 };   // toggling note button, note 60
const juce::Colour noteOff { 0xff00c000 };
const juce::Colour noteOn { 0xffe00000 };

const juce::Rectangle<int> webButton { 340, 55, 80, 24 };
const juce::Colour webColour { 0xff0000ff };

const juce::Rectangle<int> textNote { 340, 90, 80, 24 };   // momentary note button, note 64
const juce::Colour textNoteColour { 0xff008080 };

const juce::Rectangle<int> fader { 20, 130, 30, 120 };     // reverb
const juce::Colour faderThumb { 0xff80ff00 };

const juce::Rectangle<int> meter { 70, 130, 10, 60 };      // output channel 1
const juce::Colour meterLit { 0xffff4000 };

const juce::Rectangle<int> keyboard { 100, 200, 224, 80 }; // notes 48 to 71, 14 white keys
const juce::Colour whiteKeys { 0xfff0e0d0 };
const juce::Colour blackKeys { 0xff402010 };
const juce::Colour keyDown { 0xff00ff00 };

inline juce::String hex (juce::Colour c)
{
    return juce::String::toHexString (static_cast<int> (c.getARGB()));
}

inline juce::String place (const juce::String& element, juce::Rectangle<int> r, const juce::String& attributes)
{
    return "<" + element + " x=\"" + juce::String (r.getX()) + "\" y=\"" + juce::String (r.getY()) + "\" width=\""
           + juce::String (r.getWidth()) + "\" height=\"" + juce::String (r.getHeight()) + "\" " + attributes + "/>\n";
}

inline juce::String picture (int id, const juce::Image& image)
{
    return "<" + juce::String (id) + ">" + pngBytes (image).toBase64Encoding() + "</" + juce::String (id) + ">\n";
}

inline juce::Image backgroundPicture()
{
    return solid (panel.getWidth(), panel.getHeight(), background);
}

// The layout, whose web button opens website.
inline juce::String layoutText (const juce::String& website)
{
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<player width=\"" << panel.getWidth() << "\" height=\"" << panel.getHeight() << "\" website=\""
         << website.replace ("&", "&amp;").replace ("\"", "&quot;") << "\">\n<images>\n"
         << picture (1, bands (filmKnob.getWidth(), filmKnob.getWidth(), filmFrames))
         << picture (2, bands (pictureNote.getWidth() / 2, pictureNote.getHeight(), { noteOff, noteOn }, true))
         << picture (3, solid (fader.getWidth(), 12, faderThumb))
         << picture (4, solid (meter.getWidth(), meter.getHeight(), meterLit))
         << "</images>\n"
         << place ("label", label, "5=\"33\" 7=\"22\" 8=\"Every control\" 16777957=\"" + hex (labelText) + "\"")
         << place ("knob", plainKnob, "2=\"3\" 16782197=\"" + hex (knobFill) + "\" 16782198=\"" + hex (knobOutline) + "\"")
         << place ("knob", filmKnob, "1=\"1\" 2=\"2\"")
         << place ("combo", combo, "2=\"7\" 16779876=\"ff000000\" 16780132=\"" + hex (comboBackground) + "\"")
         << place ("button", pictureNote, "1=\"2\" 2=\"10\" 10=\"60\" 3=\"1\"")
         << place ("button", webButton, "2=\"11\" 8=\"Web\" 16777572=\"" + hex (webColour) + "\"")
         << place ("button", textNote, "2=\"10\" 10=\"64\" 8=\"Note\" 16777572=\"" + hex (textNoteColour) + "\"")
         << place ("fader", fader, "1=\"3\" 2=\"6\"")
         << place ("meter", meter, "1=\"4\" 2=\"1\"")
         << place ("keyboard", keyboard,
                   "2=\"1\" 3=\"1\" 4=\"48,71\" 16797796=\"" + hex (whiteKeys) + "\" 16797797=\"" + hex (blackKeys)
                       + "\" 16797800=\"" + hex (keyDown) + "\" 16797799=\"0\"")
         << "</player>\n";
    return text;
}
}
