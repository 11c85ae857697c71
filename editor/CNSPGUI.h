#pragma once

#include "editor/CLoadingComponent.h"
#include "editor/CMissingSamplesBar.h"
#include "editor/CPanelActions.h"
#include "editor/CPendingReports.h"
#include "editor/CPlayerGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CNSP;

// The plug-in window: the player panel, the loading overlay, the strip that counts missing
// samples and, when the instruments folder holds no instrument, a page that says so. What
// the panel's controls do is the panel actions' part; the window polls what the audio and
// loader threads leave in the processor (notes, levels, progress, refresh requests,
// missing samples, failure reports) on its meter timer and shows the overlay on the
// other. Reports wait until the window is on screen. Message thread only, except where
// noted.
class CNSPGUI : public juce::AudioProcessorEditor,
                public juce::AsyncUpdater,
                public juce::MessageListener,
                public juce::MultiTimer
{
public:
    static constexpr int meterTimer = 1;
    static constexpr int overlayTimer = 2;
    static constexpr int meterIntervalMs = 50;
    static constexpr int overlayDelayMs = 1000;

    static constexpr const char* noInstrumentsText = "Cannot find any instruments.";
    static constexpr const char* chooseFolderText = CPlayerGUI::chooseFolderText;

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

    CPanelActions& getPanelActions() noexcept { return *actions; }
    CPlayerGUI& getPlayerPanel() noexcept { return *playerPanel; }
    CLoadingComponent& getLoadingOverlay() noexcept { return *loadingOverlay; }
    CMissingSamplesBar& getMissingSamplesBar() noexcept { return *missingSamplesBar; }
    juce::Component* getNoInstrumentsPage() noexcept { return noInstrumentsPage.get(); }

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void handleAsyncUpdate() override;
    void handleMessage (const juce::Message& message) override;
    void timerCallback (int timerId) override;

private:
    void showLoadingOverlay();
    void updateMeters();
    void takeProcessorNews();
    void showPendingReports();
    void takeLoadFailureReport();
    void reportVisibility();

    CNSP& processor;
    std::unique_ptr<CPanelActions> actions;   // before the panel, whose controls it listens to
    std::unique_ptr<CPlayerGUI> playerPanel;
    std::unique_ptr<CLoadingComponent> loadingOverlay;
    std::unique_ptr<juce::Component> noInstrumentsPage;
    std::unique_ptr<CMissingSamplesBar> missingSamplesBar;
    CPendingReports pendingReports;
    int panelBuiltAfterLoad = -1;   // the processor's count of finished loads when the panel was last built

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CNSPGUI)
};
