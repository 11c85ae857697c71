#pragma once

#include "editor/CLoadingComponent.h"
#include "editor/CMissingSamplesBar.h"
#include "editor/CPendingReports.h"
#include "editor/CPlayerGUI.h"
#include "editor/RFaderDelegate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

class CNSP;
class CUserInterface;

// The plug-in window: the player panel, the loading overlay and, when the instruments
// folder holds no instrument, a page that says so. It listens to every control of the
// panel and turns their changes into engine settings and events, runs the instrument and
// group menus, the instrument file choosers and the information box, and polls what the
// audio and loader threads leave in the processor (notes, levels, progress, refresh
// requests, missing samples, failure reports) on its meter timer. Reports wait until the
// window is on screen. Message thread only, except where noted.
class CNSPGUI : public juce::AudioProcessorEditor,
                public juce::MidiKeyboardState::Listener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::AsyncUpdater,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer
{
public:
    static constexpr int meterTimer = 1;
    static constexpr int overlayTimer = 2;
    static constexpr int meterIntervalMs = 50;
    static constexpr int overlayDelayMs = 1000;

    static constexpr const char* noInstrumentsText = "Cannot find any instruments.";
    static constexpr const char* chooseFolderText = "Choose folder...";

    // Message thread. Builds the panel when an instrument is loaded, and asks for the last
    // requested instrument again when its load failed.
    explicit CNSPGUI (CNSP& processor);
    ~CNSPGUI() override;

    // Message thread. The panel reads the engine's layout again and the window takes its size.
    void reloadPanel();
    // Message thread. Every control brought up to the engine's values.
    void refreshControls();
    // Message thread. The overlay's progress, 0 to 1.
    void setLoadingProgress (double fraction);
    // Message thread. The overlay takes the colour of the instrument being loaded.
    void setLoadingColour (juce::Colour colour);
    // Any thread; allocates. Has handleMessage show this MIDI message on the panel.
    void postNoteMessage (const juce::MidiMessage& message);

    // Message thread, from the processor: a load started (the overlay is coloured and
    // shown if the load still runs after a second) or ended (the overlay goes and, on
    // success, the panel is rebuilt).
    void loadStarted (juce::Colour colour);
    void loadFinished (bool succeeded);

    // Message thread. The menus, choosers and boxes the panel's buttons and labels open;
    // each answer arrives later, and cancelling one changes nothing.
    void showInstrumentMenu();
    void showGroupMenu();
    void selectGroup (int index);
    // The group step places after the current one (before it when negative).
    void stepGroup (int step);
    void chooseInstrumentFile();
    void openInstrumentFile();
    void chooseInstrumentsFolder();
    void showInfoBox();

    // What the information box shows: its text and the instrument's colour, opaque. None
    // while a load replaces the instrument.
    struct InfoBox
    {
        juce::String text;
        juce::Colour colour;
    };
    std::optional<InfoBox> infoBox();

    CPlayerGUI& getPlayerPanel() noexcept { return *playerPanel; }
    CLoadingComponent& getLoadingOverlay() noexcept { return *loadingOverlay; }
    CMissingSamplesBar& getMissingSamplesBar() noexcept { return *missingSamplesBar; }
    juce::Component* getNoInstrumentsPage() noexcept { return noInstrumentsPage.get(); }

    // juce::Component
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // juce::MidiKeyboardState::Listener: message thread. Keys played on the panel and its
    // note buttons reach the engine; the host's notes, which reach it from the processor,
    // do not.
    void handleNoteOn (juce::MidiKeyboardState* state, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* state, int channel, int note, float velocity) override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void handleAsyncUpdate() override;
    void faderValueChanged (RFader* fader, bool flag) override;
    void handleMessage (const juce::Message& message) override;
    void timerCallback (int timerId) override;

private:
    // Runs change with the control's number and target groups, unless its number is not a
    // number or a load is replacing the instrument.
    template <class Change>
    void changeEngine (const juce::Component& control, Change&& change);
    void showLoadingOverlay();
    void updateMeters();
    void takeProcessorNews();
    void showPendingReports();
    void takeLoadFailureReport();
    // Shows a message the host played on the on-screen keyboards.
    void showHostMessageOnKeyboards (const juce::MidiMessage& message);
    void momentaryNote (juce::Button& button);
    void toggleNote (juce::Button& button);
    void clickGroupButton (juce::Button& button);
    void killVoices();
    void sendNote (bool on, int note);
    void openControlNumberText (const juce::var& number);
    void reportVisibility();
    CUserInterface& userInterface();

    CNSP& processor;
    std::unique_ptr<CPlayerGUI> playerPanel;
    std::unique_ptr<CLoadingComponent> loadingOverlay;
    std::unique_ptr<juce::Component> noInstrumentsPage;
    std::unique_ptr<CMissingSamplesBar> missingSamplesBar;
    CPendingReports pendingReports;
    bool showingHostMessage = false;   // the keyboard state is being fed a host message
    int panelBuiltAfterLoad = -1;   // the processor's count of finished loads when the panel was last built

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CNSPGUI)
};
