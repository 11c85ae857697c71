#include "editor/CNSPGUI.h"

#include "editor/CControlNumbers.h"
#include "editor/CNoteButtonMessage.h"
#include "instrument/NSettingsField.h"
#include "processor/CNSP.h"
#include "processor/CPluginSettings.h"

namespace
{
constexpr int windowWidth = 600, windowHeight = 250;

// The engine's version number in hundredths, as the box shows it: 284 reads "2.84". The
// player is versioned with its engine.
juce::String versionText()
{
    return juce::String (NInstrument::engineVersionNumber / 100.0, 2);
}

int numberOf (const juce::Component& control)
{
    return controlNumbers::numberOf (control.getProperties()).value_or (-1);
}

// The folder part of an instrument path and that folder's name without extension.
juce::String folderOf (const juce::String& path)
{
    const juce::String separator (juce::File::getSeparatorString());
    if (! path.contains (separator))
        return path;
    const auto folder = path.upToLastOccurrenceOf (separator, false, false);
    return folder.isEmpty() ? separator : folder;
}

juce::String folderTitle (const juce::String& folder)
{
    const auto name = folder.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

constexpr const char* noInstrumentLoadedText = "No instrument loaded";

// Makes the group at index the only active and the current group; nothing outside the list.
void selectGroupOf (NInstrument& engine, int index)
{
    auto* group = engine.groupAt (index);
    if (group == nullptr)
        return;
    engine.deactivateAllGroups();
    engine.activateGroup (group);
    engine.setCurrentGroup (group);
}
} // namespace

CNSPGUI::CNSPGUI (CNSP& p)
    : juce::AudioProcessorEditor (p), processor (p),
      missingSamplesBar (std::make_unique<CMissingSamplesBar> ([this] { processor.locateMissingSamples(); }))
{
    setSize (windowWidth, windowHeight);

    playerPanel = std::make_unique<CPlayerGUI> (processor.keyboardState(), *this);
    // A layout that cannot be read keeps the panel's size: the window's, not none at all.
    playerPanel->setSize (windowWidth, windowHeight);
    addAndMakeVisible (*playerPanel);
    processor.keyboardState().addListener (this);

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
        choose->onClick = [this] { chooseInstrumentsFolder(); };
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
    if (! processor.loadSucceeded.load())
        processor.loadInstrument (-1, loadedPath, {}, false);
}

CNSPGUI::~CNSPGUI()
{
    stopTimer (meterTimer);
    stopTimer (overlayTimer);
    cancelPendingUpdate();
    processor.keyboardState().removeListener (this);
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
        showHostMessageOnKeyboards (message);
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
    pendingReports.showAll (userInterface());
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

CUserInterface& CNSPGUI::userInterface()
{
    return processor.getUserInterface();
}

// Controls

template <class Change>
void CNSPGUI::changeEngine (const juce::Component& control, Change&& change)
{
    const auto number = controlNumbers::numberOf (control.getProperties());
    if (! number)
        return;
    processor.withInstrumentKept ([&] (NInstrument& engine)
    {
        change (engine, controlNumbers::targetGroups (engine, control.getProperties()), *number);
    });
}

void CNSPGUI::sliderValueChanged (juce::Slider* slider)
{
    changeEngine (*slider, [value = slider->getValue()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyControlValue (engine, targets, number, value); });
}

void CNSPGUI::faderValueChanged (RFader* fader, bool)
{
    changeEngine (*fader, [value = fader->getValue()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyControlValue (engine, targets, number, value); });
}

void CNSPGUI::comboBoxChanged (juce::ComboBox* box)
{
    changeEngine (*box, [index = box->getSelectedItemIndex()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyComboIndex (engine, targets, number, index); });
}

void CNSPGUI::buttonClicked (juce::Button* button)
{
    const auto& number = button->getProperties()["2"];
    if (number.isString())
    {
        openControlNumberText (number);
        return;
    }
    switch (numberOf (*button))
    {
        case 1: showInstrumentMenu(); break;
        case 2: showGroupMenu(); break;
        case 3: chooseInstrumentFile(); break;
        case 4: processor.loadInstrument (processor.getLoadedIndex() - 1, {}, {}, false); break;
        case 5: processor.loadInstrument (processor.getLoadedIndex() + 1, {}, {}, false); break;
        case 6: stepGroup (-1); break;
        case 7: stepGroup (1); break;
        case 8: showInfoBox(); break;
        case 9: killVoices(); break;
        case 10: toggleNote (*button); break;
        case 11:
            if (playerPanel->getWebsite().isNotEmpty())
                userInterface().openWebAddress (playerPanel->getWebsite());
            break;
        case 100: case 101: case 102: clickGroupButton (*button); break;
        default: break;
    }
}

void CNSPGUI::openControlNumberText (const juce::var& number)
{
    if (const auto address = number.toString(); address.isNotEmpty())
        userInterface().openWebAddress (address);
}

void CNSPGUI::killVoices()
{
    // The voices belong to the audio thread, so it ends them, at the start of its next
    // block: "all sound off" kills every sounding voice unless the engine is busy.
    constexpr uint8_t allSoundOff = 120;
    processor.postEngineEvent (0xB0, 0, allSoundOff, 0);
}

void CNSPGUI::clickGroupButton (juce::Button& button)
{
    changeEngine (button, [on = button.getToggleState()] (NInstrument& engine, const auto& targets, int number)
    {
        for (auto* group : targets)
        {
            if (number == 100)
                storeField (group->settings.releaseTrigger, on ? 1 : 0);
            else if (number == 101)
                storeField (group->settings.groupDisabled, on ? 1 : 0);
            else if (on)
                engine.activateGroup (group);
            else
                engine.deactivateGroup (group);
        }
    });
}

void CNSPGUI::sendNote (bool on, int note)
{
    processor.postEngineEvent (on ? 0x90 : 0x80, 0, static_cast<uint8_t> (note), on ? 100 : 0);
}

void CNSPGUI::toggleNote (juce::Button& button)
{
    if (! button.getClickingTogglesState())
        return;   // momentary note buttons play on their state changes
    // A note beyond the MIDI range would reach the engine as another key.
    const int note = button.getProperties()["10"];
    if (juce::isPositiveAndBelow (note, 128))
        sendNote (button.getToggleState(), note);
}

void CNSPGUI::buttonStateChanged (juce::Button* button)
{
    if (numberOf (*button) == 10 && ! button->getClickingTogglesState()
        && button->getName() != CPlayerGUI::reflectingName)
        momentaryNote (*button);
}

void CNSPGUI::momentaryNote (juce::Button& button)
{
    const int note = button.getProperties()["10"];
    if (note <= 0 || note >= 128)
        return;

    auto& state = button.getProperties();
    const bool wasDown = state["wasDown"];
    const bool down = button.getState() == juce::Button::buttonDown;
    if (down == wasDown)
        return;

    sendNote (down, note);
    const auto message = down ? juce::MidiMessage (0x90, note, 100) : juce::MidiMessage (0x80, note, 0);
    processor.keyboardState().processNextMidiEvent (message);
    state.set ("wasDown", down);
    postNoteMessage (message);
}

void CNSPGUI::showHostMessageOnKeyboards (const juce::MidiMessage& message)
{
    // The host's notes reach the engine from the processor already; the state's calls
    // back to this listener for them are not posted a second time.
    const juce::ScopedValueSetter<bool> fromHost (showingHostMessage, true);
    processor.keyboardState().processNextMidiEvent (message);
}

void CNSPGUI::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (showingHostMessage)
        return;
    processor.postEngineEvent (0x90, static_cast<uint8_t> (channel - 1), static_cast<uint8_t> (note),
                               static_cast<uint8_t> (velocity * 127.0f));
}

void CNSPGUI::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float)
{
    if (showingHostMessage)
        return;
    processor.postEngineEvent (0x80, static_cast<uint8_t> (channel - 1), static_cast<uint8_t> (note), 0);
}

void CNSPGUI::handleMessage (const juce::Message& message)
{
    if (const auto* note = dynamic_cast<const CNoteButtonMessage*> (&message))
        playerPanel->reflectMidiMessage (note->message);
}

void CNSPGUI::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr)
        return;
    const int number = numberOf (*event.eventComponent);
    if (number == 1)
        showInstrumentMenu();
    else if (number == 2)
        showGroupMenu();
}

void CNSPGUI::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (event.eventComponent != nullptr && numberOf (*event.eventComponent) == 1)
        openInstrumentFile();
}

// Menus and dialogs

void CNSPGUI::showInstrumentMenu()
{
    const auto list = processor.instrumentList();
    const auto loadedPath = processor.getLoadedPath();

    juce::StringArray folders;
    for (const auto& path : list->files)
        folders.addIfNotAlreadyThere (folderOf (path));

    auto itemsOf = [&] (const juce::String& folder)
    {
        juce::PopupMenu items;
        for (int i = 0; i < list->files.size(); ++i)
            if (const auto& path = list->files[i]; folders.size() == 1 || folderOf (path) == folder)
                items.addItem (i + 1, list->names[i], true, path == loadedPath);
        return items;
    };

    juce::PopupMenu menu;
    if (folders.size() == 1)
        menu = itemsOf (folders[0]);
    else
        for (const auto& folder : folders)
            menu.addSubMenu (folderTitle (folder), itemsOf (folder));

    userInterface().showMenu (menu, [editor = SafePointer<CNSPGUI> (this)] (int result)
    {
        if (editor != nullptr && result > 0)
            editor->processor.loadInstrument (result - 1, {}, {}, false);
    });
}

void CNSPGUI::showGroupMenu()
{
    juce::PopupMenu menu;
    processor.withInstrumentKept ([&menu] (const NInstrument& engine)
    {
        for (int i = 0; i < engine.groupCount(); ++i)
            menu.addItem (i + 1, utf8 (engine.groupAt (i)->name), true, i == engine.currentGroupIndex());
    });

    userInterface().showMenu (menu, [editor = SafePointer<CNSPGUI> (this)] (int result)
    {
        if (editor != nullptr && result > 0)
            editor->selectGroup (result - 1);
    });
}

void CNSPGUI::selectGroup (int index)
{
    processor.withInstrumentKept ([index] (NInstrument& engine) { selectGroupOf (engine, index); });
}

void CNSPGUI::stepGroup (int step)
{
    // The current group is read under the same guard as the change: a load may replace
    // the groups in between otherwise.
    processor.withInstrumentKept ([step] (NInstrument& engine) { selectGroupOf (engine, engine.currentGroupIndex() + step); });
}

void CNSPGUI::chooseInstrumentFile()
{
    userInterface().chooseFile ("Load Instrument", processor.getModuleHomeFolder(), "*.nse",
                                [editor = SafePointer<CNSPGUI> (this)] (const juce::File& file)
    {
        if (editor != nullptr && file != juce::File())
            editor->processor.loadInstrument (-1, file.getFullPathName(), {}, false);
    });
}

void CNSPGUI::openInstrumentFile()
{
    const auto remembered = processor.getSettingsFile().getValue (CPluginSettings::loadInstrumentKey);
    const juce::File start = juce::File::isAbsolutePath (remembered) && juce::File (remembered).isDirectory()
                                 ? juce::File (remembered)
                                 : processor.getModuleHomeFolder();

    userInterface().chooseFile ("Open Instrument", start, "*.nse", [editor = SafePointer<CNSPGUI> (this)] (const juce::File& file)
    {
        if (editor == nullptr || file == juce::File())
            return;
        editor->processor.loadInstrument (-1, file.getFullPathName(), {}, false);
        editor->processor.getSettingsFile().setValue (CPluginSettings::loadInstrumentKey,
                                                      file.getParentDirectory().getFullPathName());
    });
}

void CNSPGUI::chooseInstrumentsFolder()
{
    userInterface().chooseFolder ("Locate instrument folder", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                  [editor = SafePointer<CNSPGUI> (this)] (const juce::File& folder)
    {
        if (editor != nullptr && folder != juce::File() && folder.exists())
            editor->processor.scanInstrumentsFolder (folder.getFullPathName());
    });
}

std::optional<CNSPGUI::InfoBox> CNSPGUI::infoBox()
{
    // The loaded instrument's own vendor: the processor's vendor text is the last one its
    // folder scan read, which names another instrument as often as not.
    const bool loaded = processor.getLoadedPath().isNotEmpty();
    std::optional<InfoBox> box;
    processor.withInstrumentKept ([&box, loaded] (const NInstrument& engine)
    {
        const auto vendor = loaded ? utf8 (engine.vendor) : juce::String (noInstrumentLoadedText);
        box = InfoBox { "Vendor: " + vendor + "\nEngine Version: " + versionText() + "\nPlayer Version: " + versionText(),
                        juce::Colour (loadField (engine.settings.instrumentColour)).withAlpha ((juce::uint8) 255) };
    });
    return box;
}

void CNSPGUI::showInfoBox()
{
    // A load replacing the instrument has neither its vendor nor its colour yet.
    if (const auto box = infoBox())
        userInterface().showInfoBox (processor.pluginName, box->text, box->colour, box->colour.contrasting (1.0f));
}
