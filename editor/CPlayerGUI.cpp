#include "editor/CPlayerGUI.h"

#include "editor/CBuiltInPictures.h"
#include "editor/CControlNumbers.h"
#include "editor/CKnob.h"
#include "editor/CLayoutFallback.h"
#include "editor/CLayoutKeys.h"
#include "editor/CLayoutLimits.h"
#include "editor/CLayoutReader.h"
#include "editor/CLayoutValues.h"
#include "editor/CPanelActions.h"
#include "editor/CPictureDecoder.h"
#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"
#include "processor/CModelText.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace numbers = controlNumbers;

int numberOr (const juce::Component& control, int absent)
{
    return controlNumbers::numberOf (control.getProperties()).value_or (absent);
}

// A two-state picture: the left half shows the button up, the right half down or on.
void setTwoStatePicture (juce::ImageButton& button, const juce::Image& picture)
{
    const int half = picture.getWidth() / 2;
    const auto normal = picture.getClippedImage ({ 0, 0, half, picture.getHeight() });
    const auto down = picture.getClippedImage ({ half, 0, half, picture.getHeight() });
    const auto none = juce::Colours::transparentBlack;
    button.setImages (false, false, true, normal, 1.0f, none, {}, 1.0f, none, down, 1.0f, none, 0.0f);
}

juce::Font labelFont (const juce::NamedValueSet& properties)
{
    const auto name = properties[layoutKeys::fontName].toString();
    const auto height = static_cast<float> (static_cast<double> (properties[layoutKeys::fontHeight]));
    juce::Font font (height);
    if (name.isNotEmpty())
        font.setTypefaceName (name);
    font.setTypefaceStyle ("Regular");
    return font;
}

const NGroup* firstTarget (const NInstrument& engine, const juce::Component& control)
{
    const auto targets = controlNumbers::targetGroups (engine, control.getProperties());
    return targets.empty() ? nullptr : targets.front();
}

float decibelsOfPeak (float peak)
{
    if (! (peak > 0.0f))
        return CPlayerGUI::silenceDecibels;
    return std::max (CPlayerGUI::silenceDecibels, 20.0f * std::log10 (peak));
}
} // namespace

CPlayerGUI::CPlayerGUI (juce::MidiKeyboardState& state, CPanelActions& listener)
    : keyboardState (state), actions (listener)
{
    setOpaque (true);
    chooseFolderButton.onClick = [this] { actions.chooseInstrumentsFolder(); };
}

CPlayerGUI::~CPlayerGUI()
{
    clearControls();
}

void CPlayerGUI::clearControls()
{
    removeAllChildren();
    controls.clear();
    keyboards.clear();
    labels.clear();
    sliders.clear();
    combos.clear();
    buttons.clear();
    faders.clear();
    meters.clear();
}

void CPlayerGUI::loadLayout (const NInstrument& engine, CLayoutErrorReporter& reporter)
{
    clearControls();
    showInstrumentColour (juce::Colour (loadField (engine.settings.instrumentColour)));

    // The picture comes first, so a layout that cannot be read still shows it.
    const auto& image = engine.panelImage;
    background = image.empty() ? CBuiltInPictures::panelBackground()
                               : CPictureDecoder::decode (image.data(), image.size(), layoutLimits::maximumPicturePixels);

    // A layout that cannot be read must not strand the user on this instrument.
    auto layout = CLayoutReader::readBytes (engine.layoutXml, reporter);
    showsFallback = ! layout.has_value();
    if (showsFallback)
        layout = CLayoutFallback::layout();

    setSize (layout->width, layout->height);
    website = layout->website;

    for (const auto& description : layout->controls)
    {
        auto* control = createControl (description);
        if (control == nullptr)
            continue;
        control->setBounds (description.bounds);
        applyAttributes (*control, description);
        addAndMakeVisible (control);
        controls.add (control);
    }
    if (showsFallback)
    {
        chooseFolderButton.setBounds (CLayoutFallback::chooseFolderBounds());
        addAndMakeVisible (chooseFolderButton);
    }

    if (instrumentColour.getAlpha() != 0)
    {
        auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
        defaultLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, instrumentColour);
        defaultLook.setColour (juce::PopupMenu::highlightedTextColourId, instrumentColour.contrasting (1.0f));
    }
    repaint();
}

juce::Component* CPlayerGUI::createControl (const CLayoutControl& control)
{
    const auto& attributes = control.properties;
    switch (control.kind)
    {
        case CLayoutControlKind::label:
        {
            auto* label = labels.add (new juce::Label());
            // Clicks on the instrument and group labels open their menus.
            label->addMouseListener (&actions, false);
            return label;
        }
        case CLayoutControlKind::keyboard:
            return keyboards.add (new CPlayerKeyboard (keyboardState));
        case CLayoutControlKind::knob:
        {
            juce::Slider* slider = nullptr;
            if (attributes.contains (layoutKeys::picture))
            {
                auto* knob = new CKnob();
                knob->setFilmStrip (control.picture);
                slider = knob;
            }
            else
            {
                slider = new juce::Slider();
            }
            sliders.add (slider);
            slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider->setRange (0.0, 1.0, 0.0);
            slider->addListener (&actions);
            return slider;
        }
        case CLayoutControlKind::combo:
        {
            auto* box = combos.add (new juce::ComboBox());
            if (const auto number = controlNumbers::numberOf (attributes))
                box->addItemList (controlNumbers::comboItems (*number), 1);
            box->addListener (&actions);
            return box;
        }
        case CLayoutControlKind::button:
            return createButton (control);
        case CLayoutControlKind::fader:
        {
            auto* fader = faders.add (new RFader());
            fader->setVertical (true);
            fader->setValue (1.0f, false, false);
            fader->setThumb (control.picture);
            fader->setDelegate (&actions);
            return fader;
        }
        case CLayoutControlKind::meter:
            return meters.add (new RLevelMeter (control.picture.isValid() ? control.picture : CBuiltInPictures::meter()));
    }
    return nullptr;
}

juce::Button* CPlayerGUI::createButton (const CLayoutControl& control)
{
    juce::Button* button = nullptr;
    if (control.properties.contains (layoutKeys::picture))
    {
        auto* imageButton = new juce::ImageButton ("button");
        setTwoStatePicture (*imageButton, control.picture.isValid() ? control.picture : CBuiltInPictures::button());
        button = imageButton;
    }
    else
    {
        button = new juce::TextButton();
    }
    buttons.add (button);
    button->addListener (&actions);
    return button;
}

void CPlayerGUI::applyAttributes (juce::Component& component, const CLayoutControl& control)
{
    const auto& attributes = control.properties;
    component.getProperties() = attributes;

    auto* label = dynamic_cast<juce::Label*> (&component);
    auto* keyboard = dynamic_cast<CPlayerKeyboard*> (&component);
    auto* button = dynamic_cast<juce::Button*> (&component);
    auto* meter = dynamic_cast<RLevelMeter*> (&component);

    if (label != nullptr)
    {
        if (attributes.contains (layoutKeys::justification))
            label->setJustificationType (juce::Justification (static_cast<int> (attributes[layoutKeys::justification])));
        label->setFont (labelFont (attributes));
    }
    if (keyboard != nullptr && attributes[layoutKeys::keyRange].toString().isNotEmpty())
    {
        const auto range = layoutValues::readKeyRange (attributes[layoutKeys::keyRange].toString());
        keyboard->setAvailableRange (range.low, range.high);
    }
    for (const auto& [colourId, colour] : control.colours)
        component.setColour (colourId, colour);

    const auto text = attributes[layoutKeys::text].toString();
    if (button != nullptr)
        button->setButtonText (text);
    if (label != nullptr)
        label->setText (text, juce::dontSendNotification);

    const bool flag = attributes[layoutKeys::flag];
    if (button != nullptr)
        button->setClickingTogglesState (flag);
    if (keyboard != nullptr)
    {
        keyboard->setShowNoteNames (flag);
        keyboard->setMidiChannel (layoutValues::keyboardChannel (attributes[layoutKeys::number]));
    }
    if (meter != nullptr)
        meter->setLampMode (flag);
}

void CPlayerGUI::showInstrumentColour (juce::Colour colour)
{
    if (colour == instrumentColour)
        return;
    instrumentColour = colour;
    repaint();
}

void CPlayerGUI::paint (juce::Graphics& g)
{
    g.fillAll (instrumentColour);
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    if (showsFallback)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (getLocalBounds().withHeight (CLayoutFallback::stripHeight));
    }
}

void CPlayerGUI::refreshSlider (const NInstrument& engine, juce::Slider& slider)
{
    const int number = numberOr (slider, -1);
    slider.setSkewFactor (controlNumbers::controlSkew (number));
    if (const auto value = controlNumbers::readControlValue (engine, firstTarget (engine, slider), number))
        slider.setValue (*value, juce::dontSendNotification);
    const double reset = controlNumbers::controlDefault (number);
    slider.setDoubleClickReturnValue (reset >= 0.0, std::max (reset, 0.0));
}

void CPlayerGUI::refreshControls (NInstrument& engine)
{
    showInstrumentColour (juce::Colour (loadField (engine.settings.instrumentColour)));

    for (auto* slider : sliders)
        refreshSlider (engine, *slider);

    for (auto* fader : faders)
        if (const auto value = controlNumbers::readControlValue (engine, firstTarget (engine, *fader), numberOr (*fader, -1)))
            fader->setValue (static_cast<float> (juce::jlimit (0.0, 1.0, *value)), false, false);

    for (auto* box : combos)
    {
        const auto index = controlNumbers::readComboIndex (engine, firstTarget (engine, *box), numberOr (*box, -1));
        if (! index)
            continue;
        if (juce::isPositiveAndBelow (*index, box->getNumItems()))
            box->setSelectedItemIndex (*index, juce::dontSendNotification);
        else
            box->setSelectedId (0, juce::dontSendNotification);
    }

    for (auto* button : buttons)
        if (const auto on = controlNumbers::readButtonToggle (engine, firstTarget (engine, *button), numberOr (*button, -1)))
            button->setToggleState (*on, juce::dontSendNotification);

    refreshLabels (engine);
}

void CPlayerGUI::refreshLabels (NInstrument& engine)
{
    for (auto* label : labels)
        if (numberOr (*label, -1) == numbers::label::instrumentName)
            label->setText (CModelText::toJuce (engine.name), juce::dontSendNotification);

    // A group label names a group: without a current one the first takes its place. With
    // no such label the current group is left as it is, so group controls stay idle.
    const bool showsCurrentGroup = std::any_of (labels.begin(), labels.end(),
                                                [] (const juce::Label* label) { return numberOr (*label, -1) == numbers::label::currentGroup; });
    if (showsCurrentGroup && engine.currentGroup() == nullptr && engine.groupCount() > 0)
        engine.setCurrentGroup (engine.groupAt (0));

    juce::String activeNames;
    for (int i = 0; i < engine.groupCount(); ++i)
        if (const auto* group = engine.groupAt (i); engine.isGroupActive (group))
            activeNames << CModelText::toJuce (group->name) << " ";

    for (auto* label : labels)
    {
        const int number = numberOr (*label, -1);
        if (number == numbers::label::currentGroup)
        {
            if (const auto* current = engine.currentGroup())
                label->setText (CModelText::toJuce (current->name), juce::dontSendNotification);
        }
        else if (number == numbers::label::activeGroups)
        {
            label->setText (activeNames, juce::dontSendNotification);
        }
    }
}

void CPlayerGUI::showLevels (const std::array<float, CLevelSlots::count>& peaks)
{
    for (auto* meter : meters)
    {
        const int slot = numberOr (*meter, -1) - numbers::firstMeter;
        const float level = juce::isPositiveAndBelow (slot, CLevelSlots::count) ? decibelsOfPeak (peaks[(size_t) slot])
                                                                                 : silenceDecibels;
        meter->setLevel (level);
    }
}

void CPlayerGUI::reflectMidiMessage (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() < 1)
        return;
    const auto* bytes = message.getRawData();
    const int status = bytes[0];
    const int data1 = message.getRawDataSize() > 1 ? bytes[1] : 0;
    const int data2 = message.getRawDataSize() > 2 ? bytes[2] : 0;

    if (status < 0xA0)
    {
        const bool down = (status & 0xF0) == 0x90 && data2 > 0;
        for (auto* button : buttons)
        {
            if (numberOr (*button, -1) != numbers::button::note || ! button->getProperties().contains (layoutKeys::note)
                || static_cast<int> (button->getProperties()[layoutKeys::note]) != data1)
                continue;
            const juce::ScopedValueSetter<bool> reflecting (reflectingMidi, true);
            button->setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        }
    }

    for (auto* slider : sliders)
    {
        const int number = numberOr (*slider, -1);
        if (number >= numbers::slider::firstController && (status & 0xF0) == 0xB0
            && number == data1 + numbers::slider::firstController)
            slider->setValue (data2 / 127.0, juce::dontSendNotification);
        else if ((status & 0xF0) == 0xE0 && number == numbers::slider::pitchBend)
            slider->setValue ((data2 * 128 + data1) / 16383.0, juce::dontSendNotification);
    }
}
