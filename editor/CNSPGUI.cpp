#include "editor/CNSPGUI.h"

#include "editor/CNoteButtonMessage.h"
#include "processor/CNSP.h"

namespace
{
constexpr int windowWidth = 600, windowHeight = 250;
} // namespace

CNSPGUI::CNSPGUI (CNSP& p)
    : juce::AudioProcessorEditor (p), processor (p),
      actions (std::make_unique<CPanelActions> (p, [this] (const juce::MidiMessage& message) { postNoteMessage (message); })),
      missingSamplesBar (std::make_unique<CMissingSamplesBar> ([this] { processor.locateMissingSamples(); }))
{
    setSize (windowWidth, windowHeight);
    processor.getUserInterface().openOver (this);

    playerPanel = std::make_unique<CPlayerGUI> (processor.keyboardState(), *actions);
    // A layout that cannot be read keeps the panel's size: the window's, not none at all.
    playerPanel->setSize (windowWidth, windowHeight);
    addAndMakeVisible (*playerPanel);

    if (processor.instrumentList()->files.isEmpty())
    {
        noInstrumentsPage = std::make_unique<juce::Component>();
        noInstrumentsPage->setBounds (0, 0, windowWidth, windowHeight);
        auto* text = new juce::Label ({}, noInstrumentsText);
        text->setJustificationType (juce::Justification::centred);
        text->setBounds (0, 0, windowWidth, 190);
        auto* choose = new juce::TextButton (chooseFolderText);
        choose->setSize (150, 30);
        choose->setCentrePosition (noInstrumentsPage->getLocalBounds().getCentre());
        choose->onClick = [this] { actions->chooseInstrumentsFolder(); };
        noInstrumentsPage->addAndMakeVisible (text);
        noInstrumentsPage->addAndMakeVisible (choose);
        addAndMakeVisible (*noInstrumentsPage);
        playerPanel->setVisible (false);
    }

    addChildComponent (*missingSamplesBar);   // above the panel and the page, below the overlay

    loadingOverlay = std::make_unique<CLoadingComponent>();
    if (processor.loadInProgress.load())
    {
        loadingOverlay->setBounds (0, 0, getWidth(), getHeight());
        addAndMakeVisible (*loadingOverlay);
    }

    // Notes, levels and progress are taken from the processor on this timer; it also runs
    // before any panel is built, so a first load's progress shows.
    startTimer (meterTimer, meterIntervalMs);

    // A load that failed while no editor was open is reported once this window is on screen.
    takeLoadFailureReport();

    const auto loadedPath = processor.getLoadedPath();
    if (! processor.loadInProgress.load() && loadedPath.isNotEmpty())
        reloadPanel();
    // Requested once the window is built, not while JUCE builds it under its editor lock:
    // a request holds the processor's request lock while it asks JUCE for the editor.
    if (! processor.loadSucceeded.load())
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<CNSPGUI> (this), loadedPath] {
            if (editor != nullptr)
                editor->processor.loadInstrument (-1, loadedPath, {}, false);
        });
}

CNSPGUI::~CNSPGUI()
{
    stopTimer (meterTimer);
    stopTimer (overlayTimer);
    cancelPendingUpdate();
    processor.setEditorVisible (false);
    loadingOverlay.reset();
    removeAllChildren();
    // The page owns its label and button.
    if (noInstrumentsPage != nullptr)
        noInstrumentsPage->deleteAllChildren();
}

void CNSPGUI::reloadPanel()
{
    // A load queued behind the one that ended may already be replacing the instrument;
    // its own end rebuilds the panel then.
    const int loadsFinished = processor.loadsFinished.load();
    if (! processor.withInstrumentKept ([this] (const NInstrument& engine) { playerPanel->loadLayout (engine, pendingReports); }))
        return;
    panelBuiltAfterLoad = loadsFinished;
    setBounds (0, 0, playerPanel->getWidth(), playerPanel->getHeight());
    refreshControls();
    setResizable (false, false);
    startTimer (meterTimer, meterIntervalMs);
    playerPanel->setVisible (true);
    if (noInstrumentsPage != nullptr)
        noInstrumentsPage->setVisible (false);
}

void CNSPGUI::refreshControls()
{
    processor.withInstrumentKept ([this] (NInstrument& engine) { playerPanel->refreshControls (engine); });
}

void CNSPGUI::handleAsyncUpdate()
{
    if (! processor.loadInProgress.load())
        refreshControls();
}

void CNSPGUI::setLoadingProgress (double fraction)
{
    loadingOverlay->setProgress (fraction);
}

void CNSPGUI::setLoadingColour (juce::Colour colour)
{
    loadingOverlay->setLoadingColour (colour);
}

void CNSPGUI::postNoteMessage (const juce::MidiMessage& message)
{
    postMessage (new CNoteButtonMessage (message));
}

void CNSPGUI::loadStarted (juce::Colour colour)
{
    setLoadingColour (colour);
    stopTimer (overlayTimer);
    startTimer (overlayTimer, overlayDelayMs);
}

void CNSPGUI::loadFinished (bool succeeded)
{
    loadingOverlay->setVisible (false);
    stopTimer (overlayTimer);
    // A window opened after the load ended but before its report arrived has built the
    // panel of that load already; building it twice would report its layout errors twice.
    if (succeeded && panelBuiltAfterLoad != processor.loadsFinished.load())
        reloadPanel();
}

void CNSPGUI::showLoadingOverlay()
{
    if (processor.loadInProgress.load())
    {
        addAndMakeVisible (*loadingOverlay);
        loadingOverlay->toFront (false);
        loadingOverlay->setBounds (0, 0, getWidth(), getHeight());
    }
    stopTimer (overlayTimer);
}

void CNSPGUI::timerCallback (int timerId)
{
    if (timerId == overlayTimer)
    {
        showLoadingOverlay();
        return;
    }
    takeProcessorNews();
    updateMeters();
}

void CNSPGUI::takeProcessorNews()
{
    missingSamplesBar->showCount (processor.missingSampleCount());
    showPendingReports();

    NoteMessageFifo::Message note;
    while (processor.noteMessages().pop (note))
    {
        const juce::MidiMessage message (note.bytes, note.size, note.samplePosition);
        actions->showHostMessage (message);
        playerPanel->reflectMidiMessage (message);
    }

    if (processor.loadInProgress.load())
        setLoadingProgress (processor.loadingProgress());

    if (processor.takePanelRefreshRequest())
        triggerAsyncUpdate();
}

void CNSPGUI::showPendingReports()
{
    // Only a window on screen has a user to read a box, and by then the host has made the
    // thread running this timer the plug-in's message thread.
    if (! isShowing())
        return;
    takeLoadFailureReport();
    pendingReports.showAll (processor.getUserInterface());
}

void CNSPGUI::takeLoadFailureReport()
{
    if (const auto failure = processor.takeLoadFailureReport(); failure.isNotEmpty())
        pendingReports.addMessage (processor.pluginName, failure);
}

void CNSPGUI::updateMeters()
{
    std::array<float, CLevelSlots::count> peaks {};
    for (int slot = 0; slot < CLevelSlots::count; ++slot)
        peaks[(size_t) slot] = processor.readAndResetLevel (slot);
    playerPanel->showLevels (peaks);
}

void CNSPGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFD3D3D3));
}

void CNSPGUI::resized()
{
    missingSamplesBar->setBounds (0, getHeight() - CMissingSamplesBar::height, getWidth(), CMissingSamplesBar::height);
}

void CNSPGUI::visibilityChanged() { reportVisibility(); }
void CNSPGUI::parentHierarchyChanged() { reportVisibility(); }

void CNSPGUI::reportVisibility()
{
    processor.setEditorVisible (isShowing());
}

void CNSPGUI::handleMessage (const juce::Message& message)
{
    if (const auto* note = dynamic_cast<const CNoteButtonMessage*> (&message))
        playerPanel->reflectMidiMessage (note->message);
}
