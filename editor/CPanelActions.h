#pragma once

#include "editor/RFaderDelegate.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class CNSP;
class CUserInterface;

// What the player panel's controls do. It listens to every control of the panel, to the
// clicks on its labels and to the on-screen keyboard's state, and turns them into engine
// settings and events, each change under the processor's guard; it runs the instrument
// and group menus, the instrument file choosers and the information box. Message thread.
class CPanelActions final : public juce::MouseListener,
                            public juce::MidiKeyboardState::Listener,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener,
                            public RFaderDelegate
{
public:
    // Message thread. Listens to the processor's keyboard state from now on; showLater has
    // the window show a message on the panel once the control that sent it is done.
    CPanelActions (CNSP& processor, std::function<void (const juce::MidiMessage&)> showLater);
    ~CPanelActions() override;

    // A message the host played, shown on the on-screen keyboards. It reaches the engine
    // from the processor already, so the keyboard state's calls back here for it post
    // nothing.
    void showHostMessage (const juce::MidiMessage& message);

    // The menus, choosers and boxes the panel's buttons and labels open; each answer
    // arrives later, and cancelling one changes nothing.
    void showInstrumentMenu();
    void showGroupMenu();
    void chooseInstrumentFile();
    void openInstrumentFile();
    void chooseInstrumentsFolder();
    void showInfoBox();

    // Makes the group at index the only active and the current group; nothing outside the
    // group list, or while a load replaces the instrument.
    void selectGroup (int index);
    // The same for the group step places after the current one (before it when negative).
    void stepGroup (int step);

    // What the information box shows: its text and the instrument's colour, opaque. None
    // while a load replaces the instrument.
    struct InfoBox
    {
        juce::String text;
        juce::Colour colour;
    };
    std::optional<InfoBox> infoBox();

    // juce::MouseListener: the panel's labels forward their clicks here.
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    // juce::MidiKeyboardState::Listener. Keys played on the panel and its note buttons
    // reach the engine; the host's notes, which reach it from the processor, do not.
    void handleNoteOn (juce::MidiKeyboardState* state, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* state, int channel, int note, float velocity) override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void faderValueChanged (RFader* fader, bool flag) override;

private:
    // Runs change with the control's number and target groups, unless its number is not a
    // number or a load is replacing the instrument.
    template <class Change>
    void changeEngine (const juce::Component& control, Change&& change);
    void momentaryNote (juce::Button& button);
    void toggleNote (juce::Button& button);
    void clickGroupButton (juce::Button& button);
    void killVoices();
    void sendNote (bool on, int note);
    void openWebsite (const juce::Button& button);
    void openControlNumberText (const juce::var& number);
    CUserInterface& userInterface();

    CNSP& processor;
    const std::function<void (const juce::MidiMessage&)> showLater;
    bool showingHostMessage = false;   // the keyboard state is being fed a host message

    JUCE_DECLARE_WEAK_REFERENCEABLE (CPanelActions)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPanelActions)
};
